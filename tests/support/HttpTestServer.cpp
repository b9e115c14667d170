/*
 * Starts the HTTP test script as a child of /usr/bin/python3 on a fresh temporary folder and
 * learns its port from the first line the script prints. The constructor makes the folder, spawns
 * the child with pipes on its standard input and output, and reads the port. Serve writes files
 * into the folder's root, and Requests rereads the log the script appends to. Stop, run by the
 * destructor or by a failing constructor, closes the child's standard input, terminates and reaps
 * the child, and deletes the folder.
 */
#include "HttpTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace quenvar::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string MakeServerFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the trailing XXXXXX in place,
    // so it needs this writable, NUL-ended copy.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenvar-http-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("Cannot create " + pattern);
    // The script serves root and writes requests.log beside it, so the log lies outside the served
    // tree.
    std::filesystem::create_directories(std::string(name.data()) + "/root");
    return name.data();
}

std::string ReadFirstLine(int fd) {
    std::string line;
    char c;
    for (;;) {
        // Reads one byte at a time and stops at the newline. EINTR retries; end of file or an
        // error returns what was read so far.
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            return line;
        line += c;
    }
}

}  // namespace

HttpTestServer::HttpTestServer() : folder_(MakeServerFolder()) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> arguments = {kPython, "-u", QUENVAR_HTTP_SERVER_SCRIPT,
                                          folder_ + "/root", folder_ + "/requests.log"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // -u keeps Python's output unbuffered, so the port line arrives at once. The parent closes its
    // copies of the child's ends right after, so a child that exits without printing gives end of
    // file instead of a read that never returns.
    int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    stdinFd_ = input[1];
    // A failed spawn yields an empty line, atoi gives 0, and the check below stops and throws.
    // pid_ is reset to -1 first so that Stop sends no signal.
    std::string line = rc == 0 ? ReadFirstLine(output[0]) : std::string();
    ::close(output[0]);
    port_ = std::atoi(line.c_str());
    if (rc != 0)
        pid_ = -1;
    if (port_ <= 0) {
        // A throwing constructor runs no destructor, so Stop is called here to close the pipe,
        // reap the child and remove the folder.
        Stop();
        throw std::runtime_error("The HTTP test server did not start: " + line);
    }
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

void HttpTestServer::Stop() {
    if (stdinFd_ >= 0)
        ::close(stdinFd_);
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

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void HttpTestServer::Serve(const std::string& name, const std::string& content) const {
    std::filesystem::path path = folder_ + "/root/" + name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream writes and closes at the end of this statement, so the file is complete
    // before a request can ask for it.
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> HttpTestServer::Requests() const {
    std::vector<std::string> lines;
    std::ifstream log(folder_ + "/requests.log");
    // Rereads the whole log on every call; a log not yet written gives an empty list.
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace quenvar::test
