#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qsim::test {

struct ProcessResult {
    int exitCode = -1;   // -1 when killed after the time-out or by a signal
    std::string output;  // stdout
    std::string errors;  // stderr (kept apart: interleaved, it could split a long value)
    std::string All() const { return output + errors; }
};

// Runs a program with the given stdin text, collecting its output; kills it after the timeout.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace qsim::test

namespace qsim::test {

// A program running in the background with pipes to its stdin, stdout and stderr.
class RunningProcess {
public:
    // stdinFromNull: stdin is /dev/null instead of a pipe.
    RunningProcess(const std::vector<std::string>& argv, bool stdinFromNull);
    ~RunningProcess();  // kills the program if it still runs
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    // The next line on stdout (without "\n"); empty on time-out or end of output.
    std::string ReadLine(std::chrono::seconds timeout = std::chrono::seconds(60));
    void Write(const std::string& text);
    void Signal(int signal);
    // The exit code, or -1 when killed by a signal or still running after the timeout.
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Everything the program wrote on stderr (call after Wait).
    std::string Stderr();

private:
    int pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string pending_;
    bool exited_ = false;
};

}  // namespace qsim::test
