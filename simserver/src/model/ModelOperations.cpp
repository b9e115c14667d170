/*
 * Applies requested changes to the model's process table and looks processes up through Existing,
 * which throws std::invalid_argument when a spid is absent. Checks run before the table is
 * touched, and JSON edits go to a copy, so a rejected request leaves the table as it was. Victims
 * are unblocked by ProcessTable's Remove and RemoveWhere.
 */
#include "model/ModelOperations.h"

#include <stdexcept>

#include "model/ProcessJson.h"

namespace qsim {

Process& ModelOperations::Existing(SimModel& model, int16_t spid) {
    Process* process = model.processes.Find(spid);
    if (process == nullptr) {
        throw std::invalid_argument("no process " + std::to_string(spid));
    }
    return *process;
}

int16_t ModelOperations::AddProcess(SimModel& model, const nlohmann::json& object, SimTime now,
                                    bool replaceExisting) {
    // kpid and both times get their defaults first so that keys in the JSON override them.
    Process process;
    process.kpid = model.NextKpid();
    process.login_time = now;
    process.last_batch = now;
    ProcessJson::Apply(object, process, model.databases, now, true);
    // Apply accepts only spids from 1 up, so 0 here means the JSON named none. The next free spid
    // skips the model's reserved spids.
    if (process.spid == 0) {
        process.spid = model.processes.NextFreeSpid(model.reservedSpids);
        if (process.spid == 0) {
            throw std::invalid_argument("no free spid left");
        }
    } else if (const Process* existing = model.processes.Find(process.spid)) {
        if (!replaceExisting || existing->system || existing->session) {
            throw std::invalid_argument("spid " + std::to_string(process.spid) + " is in use" +
                                        (existing->session ? " by a client session" : ""));
        }
        // Removing the old process unblocks the processes it blocked before the new one takes its
        // spid.
        model.processes.Remove(process.spid);
    }
    model.processes.Insert(process);
    return process.spid;
}

void ModelOperations::SetProcess(SimModel& model, int16_t spid, const nlohmann::json& object,
                                 SimTime now) {
    Process& process = Existing(model, spid);
    // Applying to a copy keeps the stored process unchanged when Apply throws partway through the
    // keys.
    Process changed = process;
    ProcessJson::Apply(object, changed, model.databases, now, false);
    process = changed;
}

uint64_t ModelOperations::RemoveProcess(SimModel& model, int16_t spid) {
    // The token is read before the system check, but nothing is removed until that check has
    // passed.
    const uint64_t session = Existing(model, spid).session ? Existing(model, spid).sessionToken : 0;
    if (Existing(model, spid).system) {
        throw std::invalid_argument("process " + std::to_string(spid) + " is a system process");
    }
    model.processes.Remove(spid);
    return session;
}

void ModelOperations::ClearProcesses(SimModel& model) {
    // RemoveWhere also unblocks surviving system and session processes that waited on any removed
    // process.
    model.processes.RemoveWhere(
        [](const Process& process) { return !process.system && !process.session; });
}

void ModelOperations::Block(SimModel& model, int16_t spid, int16_t blocker) {
    if (spid == blocker) {
        throw std::invalid_argument("a process cannot block itself");
    }
    Process& victim = Existing(model, spid);
    // This only checks that the blocker exists. The blocker's own row is not changed.
    Existing(model, blocker);
    model.processes.Block(victim, blocker);
}

void ModelOperations::Unblock(SimModel& model, int16_t spid) {
    ProcessTable::Unblock(Existing(model, spid));
}

void ModelOperations::NewBatch(SimModel& model, int16_t spid,
                               const std::optional<std::string>& text, SimTime now) {
    Process& process = Existing(model, spid);
    process.last_batch = now;
    // Without text only last_batch moves. With text, the buffer is reported as a plain language
    // event with no parameters.
    if (text) {
        process.inputbuffer = *text;
        process.inputEventType = "Language Event";
        process.inputParameters = 0;
    }
}

}  // namespace qsim
