/*
 * Carries out one SMTP exchange through libcurl's easy interface under a fixed deadline. Run turns
 * the settings into an smtp URL, angle-bracketed envelope addresses and options, streams the
 * composed message through ReadUpload, and lets AbortAtDeadline stop the transfer once the
 * deadline passes. The libcurl code is mapped to an outcome kind telling the caller whether a
 * retry without verification or without encryption may help. Each Run builds a fresh handle, so
 * one TSmtpTransfer can run again with the same message and deadline.
 */
#include "engine/notify/SmtpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/notify/MailMessage.h"
#include "engine/notify/MailSender.h"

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

// Global initialisation must happen before any handle is made and must not run twice concurrently;
// call_once runs it once per process even with concurrent senders.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    const std::string& data;
    size_t offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userData) {
    auto* upload = static_cast<Upload*>(userData);
    // Once offset reaches the end, length is 0, which tells libcurl the message is complete.
    size_t length = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

struct DeadlineWatch {
    TSmtpTransfer::Clock::time_point deadline;
    bool passed = false;
};

// Called by libcurl at least once a second, also while it waits for a reply: aborts at the
// deadline.
int AbortAtDeadline(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watch = static_cast<DeadlineWatch*>(userData);
    if (TSmtpTransfer::Clock::now() < watch->deadline)
        return 0;
    // Returning nonzero aborts the transfer; passed lets Run report the deadline instead of
    // libcurl's abort text.
    watch->passed = true;
    return 1;
}

std::string SmtpUrl(const std::string& server, int port) {
    // A port of 0 or 70000, for instance, becomes 25.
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

// "30 s", or "1500 ms" for a bound that is no whole number of seconds.
std::string DurationText(std::chrono::milliseconds duration) {
    // E.g. 30000 ms gives "30 s", and 1500 ms gives "1500 ms".
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// The library's text for the code, with the detail of its error buffer when that adds to it.
std::string FailureText(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    std::string extra = detail;
    // The error buffer may end with a line break, which would spoil both the comparison and the
    // joined text.
    while (!extra.empty() && (extra.back() == '\n' || extra.back() == '\r'))
        extra.pop_back();
    if (extra.empty() || extra == text)
        return text;
    // When the detail already contains the library text it says enough alone; otherwise the two
    // are joined as "<text>: <detail>".
    if (extra.find(text) != std::string::npos)
        return extra;
    return text + ": " + extra;
}

TSmtpOutcome::Kind FailureKind(CURLcode code) {
    switch (code) {
        // These codes come from the certificate check, so the caller may retry with verification
        // off.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return TSmtpOutcome::CertificateNotVerified;
        // A failing handshake leads the caller to retry without STARTTLS.
        case CURLE_SSL_CONNECT_ERROR:
            return TSmtpOutcome::TlsHandshakeFailed;
        default:
            return TSmtpOutcome::Failed;
    }
}

}  // namespace

TSmtpTransfer::TSmtpTransfer(const TMailSettings& settings,
                             std::vector<std::string> envelopeRecipients, std::string messageText,
                             Clock::time_point deadline)
    : settings_(settings),
      recipients_(std::move(envelopeRecipients)),
      messageText_(std::move(messageText)),
      deadline_(deadline) {}

TSmtpOutcome TSmtpTransfer::Run(TStartTls startTls) {
    using std::chrono::milliseconds;
    // Built before the check so the early return and a deadline abort report the same text.
    const std::string deadlineText = "The mail server did not complete the exchange within " +
                                     DurationText(settings_.TotalTimeout);
    // The time left is taken at each Run, so a retry gets only what the earlier attempt left over.
    const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now());
    if (left <= milliseconds::zero())
        return {TSmtpOutcome::Failed, deadlineText};

    InitialiseCurlOnce();
    DeadlineWatch watch{deadline_};
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return {TSmtpOutcome::Failed, "Cannot start the mail library"};
    CurlList recipients;
    for (const std::string& address : recipients_) {
        // The append returns the list head, a new one when the list was empty, or null on failure
        // with the old list still owned; release before reset keeps reset from freeing the list it
        // is handed back.
        curl_slist* extended = curl_slist_append(recipients.get(), Angled(address).c_str());
        if (!extended)
            return {TSmtpOutcome::Failed, "Out of memory"};
        recipients.release();
        recipients.reset(extended);
    }
    Upload upload{messageText_};
    const std::string url = SmtpUrl(settings_.Host, settings_.Port);
    const std::string from = Angled(settings_.Sender);
    // Starts empty so FailureText sees no detail when libcurl writes none.
    char errorBuffer[CURL_ERROR_SIZE] = "";

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Only SMTP is allowed, so the host text cannot switch the handle to another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // The connect bound never exceeds the time left; e.g. 15 s configured with 4 s left gives 4000
    // ms.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(settings_.ConnectTimeout, left).count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    // Progress calls are off by default; turning them on is what makes AbortAtDeadline run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, AbortAtDeadline);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
    // Closing inside the transfer keeps the QUIT exchange under the deadline too; a connection
    // left for reuse would say QUIT at clean-up, where only the library's 120 s bound holds.
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    // CURLUSESSL_TRY uses STARTTLS when the server offers it and carries on in plain text when it
    // does not.
    curl_easy_setopt(
        handle, CURLOPT_USE_SSL,
        static_cast<long>(startTls == TStartTls::Off ? CURLUSESSL_NONE : CURLUSESSL_TRY));
    if (startTls == TStartTls::Unverified) {
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (!settings_.Account.empty()) {
        // Forces AUTH LOGIN rather than letting libcurl pick a mechanism.
        curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings_.Account.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings_.Password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    // Upload mode makes libcurl send the message as the mail data, pulled through ReadUpload.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return {TSmtpOutcome::Delivered, ""};
    // A deadline abort is reported as Failed with the deadline text, so it never leads the caller
    // to a retry.
    if (watch.passed)
        return {TSmtpOutcome::Failed, deadlineText};
    return {FailureKind(code), FailureText(code, errorBuffer)};
}

}  // namespace quenvar
