/*
 * Keeps the shared options behind mutex_, while store_ serializes Load, Save and SaveAs, whose
 * registry work runs on a copy outside mutex_, so Snapshot never waits for it.
 */
#include "engine/options/Options.h"

namespace quenvar {

TOptionStore Options;

TOption TOptionStore::Snapshot() const {
    std::lock_guard lock(mutex_);
    return options_;
}

void TOptionStore::Replace(const TOption& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
}

void TOptionStore::SetDefaults() {
    TOption defaults;
    Replace(defaults);
}

void TOptionStore::Load() {
    std::lock_guard serial(store_);
    TOption loaded;
    try {
        loaded.Load();
    } catch (...) {
        // Values read before the error are published before rethrowing.
        Replace(loaded);
        throw;
    }
    Replace(loaded);
}

void TOptionStore::Save() const {
    std::lock_guard serial(store_);
    Snapshot().Save();
}

void TOptionStore::SaveAs(const TOption& options) {
    std::lock_guard serial(store_);
    Replace(options);
    options.Save();
}

}  // namespace quenvar
