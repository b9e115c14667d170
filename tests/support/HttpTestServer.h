#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quenvar::test {

// A real HTTP server (http_server.py under /usr/bin/python3) on 127.0.0.1 and a free port,
// started by the constructor and stopped by the destructor. It serves the files put into its
// folder; a path prefix makes it fail, cut, stall or leave out Content-Length (see the script).
// Every request it receives is logged, proxy requests for other hosts included.
class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>/" + path.
    std::string Url(const std::string& path) const;
    // Writes a file to serve under name (sub-folders are created).
    void Serve(const std::string& name, const std::string& content) const;
    // The requests received so far: "METHOD target Cache-Control" per line ("-" without it).
    std::vector<std::string> Requests() const;

private:
    void Stop();

    std::string folder_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

}  // namespace quenvar::test
