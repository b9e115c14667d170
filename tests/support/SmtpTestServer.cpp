/*
 * Runs the SMTP test script under a PythonPeer, which stores each message in a fresh temporary
 * folder, and rebuilds the received messages from those files on each query. A message file holds
 * header lines, an empty line and then the DATA. Its attachments lie beside it as <stem>.att.1,
 * .att.2 and so on, each holding the file name, the content type and then the raw bytes.
 * WaitForMessages polls Messages until enough files exist. The destructor stops the peer before it
 * removes the folder.
 */
#include "SmtpTestServer.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "PythonPeer.h"

namespace quenvar::test {

namespace {

std::string MakeMailFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp needs a writable, NUL-ended copy of the
    // pattern.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenvar-smtp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("Cannot create " + pattern);
    return name.data();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Cuts the next "\n"-ended line off text at position; false at the end of the text.
bool NextLine(const std::string& text, size_t& position, std::string& line) {
    // A last line with no "\n" is never returned, and position stays at its start.
    size_t end = text.find('\n', position);
    if (end == std::string::npos)
        return false;
    line = text.substr(position, end - position);
    position = end + 1;
    return true;
}

CapturedAttachment ParseAttachmentFile(const std::string& path) {
    std::string text = ReadFile(path);
    CapturedAttachment attachment;
    size_t position = 0;
    // A file with fewer lines leaves the missing fields empty, and its remainder goes into data
    // unchanged.
    NextLine(text, position, attachment.file_name);
    NextLine(text, position, attachment.content_type);
    attachment.data = text.substr(position);
    return attachment;
}

CapturedMail ParseMessageFile(const std::string& path) {
    std::string text = ReadFile(path);
    CapturedMail mail;
    size_t position = 0;
    std::string line;
    // Header lines end at the first empty line; everything after it, from position on, is the
    // content.
    while (NextLine(text, position, line) && !line.empty()) {
        if (line.rfind("MAIL FROM:", 0) == 0) {
            // Strips the 10 characters of "MAIL FROM:", so "MAIL FROM:a@b" gives "a@b".
            mail.mail_from = line.substr(10);
        } else if (line.rfind("RCPT TO:", 0) == 0) {
            mail.rcpt_tos.push_back(line.substr(8));
        } else if (line.rfind("AUTH:", 0) == 0 && line.size() > 5) {
            std::string auth = line.substr(5);
            size_t blank = auth.find(' ');
            mail.auth_mechanism = auth.substr(0, blank);
            if (blank != std::string::npos)
                mail.auth_login = auth.substr(blank + 1);
        } else if (line == "TLS:yes") {
            mail.encrypted = true;
        }
    }
    mail.content = text.substr(position);
    // "/tmp/d/0001.msg" gives stem "/tmp/d/0001". Attachments are read from .att.1 upwards until
    // the first number with no file.
    std::string stem = path.substr(0, path.size() - std::string(".msg").size());
    for (int number = 1; std::filesystem::exists(stem + ".att." + std::to_string(number)); ++number)
        mail.attachments.push_back(ParseAttachmentFile(stem + ".att." + std::to_string(number)));
    return mail;
}

}  // namespace

SmtpTestServer::SmtpTestServer(std::string acceptedUser, std::string acceptedPassword,
                               SmtpEncryption encryption)
    : folder_(MakeMailFolder()) {
    std::vector<std::string> arguments = {folder_};
    // With no user, no credentials are passed; the password is used only together with a user.
    if (!acceptedUser.empty())
        arguments.insert(arguments.end(), {"--user", acceptedUser, "--password", acceptedPassword});
    if (encryption == SmtpEncryption::StartTlsSelfSigned)
        arguments.push_back("--starttls");
    if (encryption == SmtpEncryption::StartTlsBroken)
        arguments.push_back("--starttls-broken");
    // On a failed start the destructor will not run, so the folder is removed here before
    // rethrowing.
    try {
        peer_ = std::make_unique<PythonPeer>(QUENVAR_SMTP_SERVER_SCRIPT, arguments);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

SmtpTestServer::~SmtpTestServer() {
    // The peer goes first so that the script is stopped before its folder disappears.
    peer_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

int SmtpTestServer::Port() const {
    return peer_->Port();
}

std::vector<CapturedMail> SmtpTestServer::Messages() const {
    std::vector<std::string> names;
    std::error_code ignored;
    // A missing or unreadable folder leaves the list empty instead of throwing. Sorting by path
    // gives a fixed order.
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
        // Polls every 20 ms, each time rereading and parsing every message file. A zero time-out
        // checks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace quenvar::test
