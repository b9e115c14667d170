#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quenvar::test {

// A peer script run by /usr/bin/python3 for the life of this object. The script prints the
// loopback port it listens on as its first line and stops when its standard input closes (or on
// SIGTERM, which the destructor sends as well).
class PythonPeer {
public:
    PythonPeer(const std::string& script, const std::vector<std::string>& arguments);
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    int Port() const { return port_; }

private:
    void Start(const std::string& script, const std::vector<std::string>& arguments);
    void Stop();

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

}  // namespace quenvar::test
