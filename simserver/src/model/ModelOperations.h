#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "model/SimModel.h"

namespace qsim {

// The changes the control protocol, scenarios and the demo make to the process table. Each
// throws std::invalid_argument with a reason when the change is not possible, and leaves the
// model unchanged then.
class ModelOperations {
public:
    // Adds a process described by JSON (ProcessJson keys); returns its spid. Without a spid it
    // takes the next free one from 51. replaceExisting lets it take the place of a process with
    // the same spid that is neither a system process nor a client session.
    // Times given as "_ago" count back from now, as do the defaults of the new process.
    static int16_t AddProcess(SimModel& model, const nlohmann::json& object, SimTime now,
                              bool replaceExisting = false);
    static void SetProcess(SimModel& model, int16_t spid, const nlohmann::json& object,
                           SimTime now);
    // The process ends; its victims are unblocked. Returns the session token when it was a
    // client session, else 0.
    static uint64_t RemoveProcess(SimModel& model, int16_t spid);
    // Every process that is neither a system process nor a client session ends.
    static void ClearProcesses(SimModel& model);
    static void Block(SimModel& model, int16_t spid, int16_t blocker);
    static void Unblock(SimModel& model, int16_t spid);
    // A new batch starts: last_batch becomes now, the input buffer the text when there is one.
    static void NewBatch(SimModel& model, int16_t spid, const std::optional<std::string>& text,
                         SimTime now);

private:
    static Process& Existing(SimModel& model, int16_t spid);
};

}  // namespace qsim
