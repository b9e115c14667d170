/*
 * Runs the two libcurl transfers of the online update: a HEAD request that reads the length of the
 * final response, and a GET that streams the body into a file descriptor. Both start from
 * NewRequest, which sets the shared options, and then attach their own callbacks. Each callback
 * gets a small struct through libcurl's user pointer: header lines reach HeadAnswer, body bytes
 * reach DownloadTarget, and progress reaches the caller's Progress function. Failures come back as
 * -1 or as a Result whose error text prefers libcurl's own error buffer.
 */
#include "engine/update/HttpTransfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace quenvar {

namespace {

constexpr long kConnectTimeoutSeconds = 15;
// With a low-speed limit of 1 byte per second, a transfer that receives less than that over this
// many seconds is cut off.
constexpr long kStallTimeoutSeconds = 60;

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// One configured request: the handle, its headers and its error text.
struct Request {
    CurlEasy handle;
    CurlList headers;
    // The handle writes its message here, so the array must keep one address while the handle
    // lives; NewRequest keeps each Request on the heap, so moving the owning pointer does not move
    // it.
    char errorText[CURL_ERROR_SIZE] = {};
};

std::unique_ptr<Request> NewRequest(const std::string& url) {
    static std::once_flag once;
    // curl_global_init must run before the first handle and not alongside other libcurl calls;
    // call_once runs it exactly once even when several threads start requests.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto request = std::make_unique<Request>();
    request->handle.reset(curl_easy_init());
    CURL* curl = request->handle.get();
    if (!curl)
        return nullptr;
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    request->headers.reset(headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, request->errorText);
    // Plain http is allowed for the first request only; the redirect option below limits every
    // further hop to https, so a redirect cannot fall back to http.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quenvar-Update");
    return request;
}

std::string FailureText(CURLcode code, const char* detail) {
    // The error buffer is more specific than the generic text for the code, so it is used when not
    // empty; trailing line ends are stripped so the text fits inside a sentence.
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Keeps the Content-Length of the last response (a redirect starts a new one).
struct HeadAnswer {
    std::optional<int64_t> contentLength;
};

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

size_t ReadHeaderLine(char* buffer, size_t size, size_t count, void* userData) {
    // Called once per header line, including the status line of every redirect hop, so each
    // "HTTP/" line drops the length seen so far. A malformed value such as "12ab" or "-5" is
    // stored as -1 rather than left unset, and HeadContentLength passes that -1 on.
    auto* answer = static_cast<HeadAnswer*>(userData);
    std::string line(buffer, size * count);
    if (StartsWithIgnoringCase(line, "HTTP/")) {
        answer->contentLength.reset();
    } else if (StartsWithIgnoringCase(line, "Content-Length:")) {
        std::string value = line.substr(std::strlen("Content-Length:"));
        size_t first = value.find_first_not_of(" \t");
        size_t last = value.find_last_not_of(" \t\r\n");
        int64_t length = -1;
        if (first != std::string::npos) {
            const char* begin = value.data() + first;
            const char* end = value.data() + last + 1;
            auto [stop, error] = std::from_chars(begin, end, length);
            if (error != std::errc() || stop != end || length < 0)
                length = -1;
        }
        answer->contentLength = length;
    }
    return size * count;
}

struct DownloadTarget {
    int fd;
    bool writeFailed = false;
    int writeError = 0;
};

size_t WriteBody(char* buffer, size_t size, size_t count, void* userData) {
    auto* target = static_cast<DownloadTarget*>(userData);
    size_t total = size * count;
    // write may take fewer bytes than offered, so it loops, and EINTR retries. Returning 0 makes
    // libcurl stop with a write error; the saved errno lets Download report the disk error
    // instead.
    for (size_t done = 0; done < total;) {
        ssize_t written = ::write(target->fd, buffer + done, total - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            target->writeFailed = true;
            target->writeError = errno;
            return 0;
        }
        done += static_cast<size_t>(written);
    }
    return total;
}

int ReportProgress(void* userData, curl_off_t expected, curl_off_t received, curl_off_t,
                   curl_off_t) {
    const auto* progress = static_cast<const HttpTransfer::Progress*>(userData);
    // libcurl passes the total before the amount received; they are swapped into the Progress
    // order. Any nonzero return aborts with CURLE_ABORTED_BY_CALLBACK.
    return (*progress)(received, expected) ? 0 : 1;
}

}  // namespace

int64_t HttpTransfer::HeadContentLength(const std::string& url) {
    auto request = NewRequest(url);
    if (!request)
        return -1;
    CURL* curl = request->handle.get();
    HeadAnswer answer;
    // NOBODY turns this into a HEAD request. FAILONERROR is not set, so error statuses still
    // complete and are rejected by the 200 check below.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    if (curl_easy_perform(curl) != CURLE_OK)
        return -1;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 || !answer.contentLength)
        return -1;
    return *answer.contentLength;
}

HttpTransfer::Result HttpTransfer::Download(const std::string& url, int fd,
                                            const Progress& progress) {
    Result result;
    auto request = NewRequest(url);
    if (!request) {
        result.error = "The transfer could not be prepared.";
        return result;
    }
    CURL* curl = request->handle.get();
    DownloadTarget target{fd};
    // With FAILONERROR, a status of 400 or more ends perform with an error instead of writing the
    // error page into fd.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    CURLcode code = curl_easy_perform(curl);
    result.ok = code == CURLE_OK;
    result.aborted = code == CURLE_ABORTED_BY_CALLBACK;
    // A write failure is reported first, because libcurl only knows it as a generic write error.
    if (target.writeFailed)
        result.error =
            std::string("The file could not be written: ") + std::strerror(target.writeError);
    else if (!result.ok)
        result.error = FailureText(code, request->errorText);
    return result;
}

}  // namespace quenvar
