#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quenvar {

// Keeps the desktop program's autostart entry as it was around a load of the options. Loading
// the options writes the entry for the running executable when AutoRun is set (and removes it
// otherwise); from quenvar-monitor that would make the desktop start this command-line program
// instead of itself at the next log-on, without the arguments it needs.
class AutostartKeeper {
public:
    // Remembers the entry (its bytes and mode, or that there is none).
    AutostartKeeper();

    // Puts the entry back as it was when remembered, when it has changed since. Returns an empty
    // text, or why it could not (the entry is then left as the load made it).
    std::string Restore() const;

private:
    std::string path_;
    bool known_ = false;  // the entry's state could be read
    std::optional<std::string> content_;
    mode_t mode_ = 0644;
};

}  // namespace quenvar
