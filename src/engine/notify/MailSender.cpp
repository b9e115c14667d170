#include "engine/notify/MailSender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "engine/notify/MailMessage.h"
#include "platform/Guid.h"

namespace quenvar {

namespace {

constexpr int kDefaultSmtpPort = 25;

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    std::string data;
    size_t offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userData) {
    auto* upload = static_cast<Upload*>(userData);
    size_t length = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

std::string SmtpUrl(const std::string& server, int port) {
    if (port <= 0 || port > 65535)
        port = kDefaultSmtpPort;
    std::string host = server;
    bool ipv6Literal = !host.empty() && host.find(':') != std::string::npos && host.front() != '[';
    if (ipv6Literal)
        host = "[" + host + "]";
    return "smtp://" + host + ":" + std::to_string(port);
}

// "<address>" for MAIL FROM and RCPT TO.
std::string Angled(const std::string& mailbox) {
    return "<" + EnvelopeAddress(mailbox) + ">";
}

std::string MessageId(const std::string& sender) {
    std::string guid = NewGuidString();
    std::string address = EnvelopeAddress(sender);
    size_t at = address.rfind('@');
    std::string domain = at == std::string::npos || at + 1 == address.size()
                             ? std::string("quenvar.localhost")
                             : address.substr(at + 1);
    return guid.substr(1, guid.size() - 2) + "@" + domain;
}

// A multipart boundary: "=_" cannot occur in base64, and the GUID keeps it out of any text.
std::string Boundary() {
    std::string guid = NewGuidString();
    return "=_quenvar_" + guid.substr(1, guid.size() - 2);
}

// The library's text for the code, with the detail of its error buffer when that adds to it.
std::string FailureText(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    std::string extra = detail;
    while (!extra.empty() && (extra.back() == '\n' || extra.back() == '\r'))
        extra.pop_back();
    if (extra.empty() || extra == text)
        return text;
    if (extra.find(text) != std::string::npos)
        return extra;
    return text + ": " + extra;
}

}  // namespace

TMailResult SendMail(const TMailSettings& settings, const TMailContent& content) {
    MailMessage message;
    message.sender = settings.Sender;
    message.recipients = SplitAddressList(settings.Recipients);
    message.subject = content.Subject;
    message.body = content.Body;
    message.attachments = content.Attachments;
    message.boundary = Boundary();
    message.date = std::time(nullptr);
    message.messageId = MessageId(settings.Sender);
    if (message.recipients.empty())
        return {false, "No recipient address given"};

    InitialiseCurlOnce();
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return {false, "Cannot start the mail library"};
    CurlList recipients;
    for (const std::string& address : message.recipients) {
        curl_slist* extended = curl_slist_append(recipients.get(), Angled(address).c_str());
        if (!extended)
            return {false, "Out of memory"};
        recipients.release();
        recipients.reset(extended);
    }
    Upload upload{message.Compose(), 0};
    std::string url = SmtpUrl(settings.Host, settings.Port);
    std::string from = Angled(settings.Sender);
    char errorBuffer[CURL_ERROR_SIZE] = "";

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.ConnectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.TotalTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (!settings.Account.empty()) {
        curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings.Account.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.Password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);

    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK)
        return {false, FailureText(code, errorBuffer)};
    return {true, "Successful"};
}

}  // namespace quenvar
