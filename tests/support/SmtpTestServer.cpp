#include "SmtpTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quenvar::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string MakeMailFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenvar-smtp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("Cannot create " + pattern);
    return name.data();
}

// Reads the first line the server prints (its port); empty when it exits first.
std::string ReadFirstLine(int fd) {
    std::string line;
    char c;
    for (;;) {
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            return line;
        line += c;
    }
}

CapturedMail ParseMessageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    CapturedMail mail;
    size_t position = 0;
    for (;;) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(position, end - position);
        position = end + 1;
        if (line.empty())
            break;
        if (line.rfind("MAIL FROM:", 0) == 0) {
            mail.mail_from = line.substr(10);
        } else if (line.rfind("RCPT TO:", 0) == 0) {
            mail.rcpt_tos.push_back(line.substr(8));
        } else if (line.rfind("AUTH:", 0) == 0 && line.size() > 5) {
            std::string auth = line.substr(5);
            size_t blank = auth.find(' ');
            mail.auth_mechanism = auth.substr(0, blank);
            if (blank != std::string::npos)
                mail.auth_login = auth.substr(blank + 1);
        }
    }
    mail.content = text.substr(position);
    return mail;
}

}  // namespace

SmtpTestServer::SmtpTestServer(std::string acceptedUser, std::string acceptedPassword)
    : folder_(MakeMailFolder()) {
    try {
        Start(acceptedUser, acceptedPassword);
    } catch (...) {
        Stop();
        throw;
    }
}

SmtpTestServer::~SmtpTestServer() {
    Stop();
}

void SmtpTestServer::Start(const std::string& user, const std::string& password) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    std::vector<std::string> arguments = {kPython, "-u", QUENVAR_SMTP_SERVER_SCRIPT, folder_};
    if (!user.empty()) {
        arguments.push_back(user);
        arguments.push_back(password);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    stdinFd_ = input[1];
    if (rc != 0) {
        pid_ = -1;
        ::close(output[0]);
        throw std::runtime_error(std::string("Cannot start ") + kPython);
    }
    std::string line = ReadFirstLine(output[0]);
    ::close(output[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0)
        throw std::runtime_error("The SMTP test server did not start: " + line);
}

void SmtpTestServer::Stop() {
    if (stdinFd_ >= 0)
        ::close(stdinFd_);  // the server also stops when its input closes
    stdinFd_ = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<CapturedMail> SmtpTestServer::Messages() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
        if (entry.path().extension() == ".msg")
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<CapturedMail> mails;
    for (const std::string& name : names)
        mails.push_back(ParseMessageFile(name));
    return mails;
}

bool SmtpTestServer::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Messages().size() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace quenvar::test
