#pragma once

#include <functional>
#include <thread>

namespace qsim {

// Starts a thread for a connection. Throws std::system_error as std::thread does when the
// system has no thread left.
std::thread StartThread(std::function<void()> body);

namespace test_hooks {
// The next count calls of StartThread fail as on a system without threads left, so tests can
// show that one failed start costs one connection only.
void FailThreadStarts(int count);
}  // namespace test_hooks

}  // namespace qsim
