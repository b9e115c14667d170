#pragma once

#include <string>

namespace quenvar {

// A private profile for a benchmark's history files, server list and error log: HOME and the XDG
// folders point into a fresh temporary folder, removed at the end. Create it before any thread.
class ScratchProfile {
public:
    ScratchProfile();
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

// The options of a monitoring benchmark: every server starts at once and polls at the interval;
// alerts are stored but no mail is sent.
void UseMonitoringOptions(int refreshInterval);

}  // namespace quenvar
