/*
 * Replays a sorted list of timed steps against the simulation model as the server clock moves.
 * Install sorts the steps and resets the position. Advance, called with the current time, walks
 * the steps from next_ onward within the cycle that starts at cycleStart_; when the period is
 * nonzero, it starts a new cycle after the last step. Apply turns each step into one
 * ModelOperations call and swallows std::invalid_argument, so a step that no longer fits is passed
 * over rather than retried.
 */
#include "model/Timeline.h"

#include <algorithm>
#include <stdexcept>

#include "model/ModelOperations.h"
#include "model/SimModel.h"

namespace qsim {

void Timeline::Install(std::vector<TimelineStep> steps, int64_t periodMs, SimTime start) {
    // The stable sort keeps steps with the same time in the order they were given.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TimelineStep& a, const TimelineStep& b) { return a.atMs < b.atMs; });
    steps_ = std::move(steps);
    // An empty timeline never repeats, so Advance needs no cycle arithmetic for it.
    periodMs_ = steps_.empty() ? 0 : periodMs;
    cycleStart_ = start;
    next_ = 0;
}

void Timeline::Clear() {
    Install({}, 0, 0);
}

void Timeline::Advance(SimModel& model, SimTime now) {
    if (steps_.empty()) {
        return;
    }
    if (periodMs_ > 0 && now - cycleStart_ >= 2 * periodMs_) {
        // After a long jump of the clock, replay only the last whole cycle.
        const int64_t skipped = (now - cycleStart_) / periodMs_ - 1;
        cycleStart_ += skipped * periodMs_;
        next_ = 0;
    }
    while (true) {
        if (next_ == steps_.size()) {
            // A one-shot timeline stops after its last step; a repeating one waits until the next
            // cycle has begun.
            if (periodMs_ == 0 || cycleStart_ + periodMs_ > now) {
                return;
            }
            cycleStart_ += periodMs_;
            next_ = 0;
        }
        const TimelineStep& step = steps_[next_];
        // Steps are sorted, so the first one still in the future ends this call, and the position
        // is kept for the next call.
        if (cycleStart_ + step.atMs > now) {
            return;
        }
        Apply(model, step, cycleStart_ + step.atMs);
        // The position advances even when Apply passed over the step, so a failing step is not
        // tried again in this cycle.
        ++next_;
    }
}

void Timeline::Apply(SimModel& model, const TimelineStep& step, SimTime due) {
    try {
        switch (step.action) {
            case TimelineStep::Action::Appear:
                ModelOperations::AddProcess(model, step.process, due, true);
                break;
            case TimelineStep::Action::Set:
                ModelOperations::SetProcess(model, step.spid, step.process, due);
                break;
            case TimelineStep::Action::Block:
                ModelOperations::Block(model, step.spid, step.blocker);
                break;
            case TimelineStep::Action::Unblock:
                ModelOperations::Unblock(model, step.spid);
                break;
            case TimelineStep::Action::Batch:
                ModelOperations::NewBatch(model, step.spid, step.text, due);
                break;
            case TimelineStep::Action::End: {
                const Process* process = model.processes.Find(step.spid);
                // Only a process that is not a session is removed; a process that is already
                // missing is left alone.
                if (process != nullptr && !process->session) {
                    ModelOperations::RemoveProcess(model, step.spid);
                }
                break;
            }
        }
    } catch (const std::invalid_argument&) {
        // The step does not fit the model as it is now: skipped.
    }
}

}  // namespace qsim
