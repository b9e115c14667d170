#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quenvar {

// HTTP through libcurl for the online update. Every request asks caches to revalidate
// ("Cache-Control: no-cache"); nothing is cached locally. Redirects are followed to https only.
// A transfer gives up when the server has sent nothing for 60 seconds.
class HttpTransfer {
public:
    // Called with the bytes received so far and the expected size (0 while unknown); answering
    // false aborts the transfer. Called at least about once a second, also while nothing arrives.
    using Progress = std::function<bool(int64_t received, int64_t expected)>;

    struct Result {
        bool ok = false;
        bool aborted = false;  // the progress callback asked to stop
        std::string error;     // why it failed, for the user
    };

    // HEAD request: the "Content-Length" of a 200 answer, or -1 for any other status, a missing
    // or non-numeric length, or a failure.
    static int64_t HeadContentLength(const std::string& url);

    // GET into the open file descriptor fd; a status of 400 or more is a failure.
    static Result Download(const std::string& url, int fd, const Progress& progress);
};

}  // namespace quenvar
