#pragma once

#include <mutex>

#include "engine/options/Option.h"

namespace quenvar {

// The one shared set of options, safe to use from every thread.
//
// Worker threads never read fields in place: they take an immutable copy with Snapshot() (the
// poll takes one per poll) and use that copy throughout, so a dialog that replaces the options
// at the same time can never hand them a half-replaced string. The options dialog takes a
// Snapshot(), edits it, then calls Replace(edited) and Save() (or SaveAs(edited) for both in one
// step). Load, Save and Replace all go through the same lock as Snapshot.
class TOptionStore {
public:
    TOptionStore() = default;
    TOptionStore(const TOptionStore&) = delete;
    TOptionStore& operator=(const TOptionStore&) = delete;

    // A copy of the current options.
    TOption Snapshot() const;

    // Makes the given options the current ones (in memory only).
    void Replace(const TOption& options);

    // Resets the current options to the defaults (in memory only).
    void SetDefaults();

    // Reads the options from the registry (TOption::Load). On an error the current options are
    // still those TOption::Load left behind, and the error is rethrown for the caller to show.
    void Load();

    // Writes the current options to the registry (TOption::Save).
    void Save() const;

    // Replace(options), then Save().
    void SaveAs(const TOption& options);

private:
    mutable std::mutex mutex_;  // guards options_
    mutable std::mutex store_;  // keeps one Load or Save at a time; taken before mutex_
    TOption options_;
};

// The single instance; holds the defaults until the first Load.
extern TOptionStore Options;

}  // namespace quenvar
