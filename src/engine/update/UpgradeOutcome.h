#pragma once

#include <string>

namespace quenvar {

// How a run of Upgrade ended, with a message for the user unless it finished.
struct TUpgradeOutcome {
    enum class Kind {
        Finished,     // every file downloaded, OnFinish raised
        NoUpdate,     // the manifest offers nothing newer; nothing done
        Busy,         // another operation was running; nothing done
        Refused,      // an address or a local path of the manifest was refused; nothing done
        SizeUnknown,  // a file's size could not be read; nothing downloaded
        Failed,       // a download failed; the run was rolled back
        Stopped,      // Stop was asked for; the run was rolled back
    };
    Kind kind = Kind::NoUpdate;
    std::string message;
};

}  // namespace quenvar
