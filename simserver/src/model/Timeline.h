#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/SimTime.h"

namespace qsim {

struct SimModel;

// One step of a scenario's timeline: at a second after the scenario started, something happens
// to a process.
struct TimelineStep {
    enum class Action { Appear, Set, Block, Unblock, Batch, End };

    int64_t atMs = 0;
    Action action = Action::Appear;
    int16_t spid = 0;
    int16_t blocker = 0;              // Block
    nlohmann::json process;           // Appear, Set
    std::optional<std::string> text;  // Batch
};

// Plays a scenario's timeline by the server clock, once or repeating with a period. Steps that
// no longer fit the model (an ended process, a spid taken by a client) are skipped.
class Timeline {
public:
    // Steps in any order; periodMs 0 plays them once. The timeline starts at start.
    void Install(std::vector<TimelineStep> steps, int64_t periodMs, SimTime start);
    void Clear();
    bool Empty() const { return steps_.empty(); }
    // Applies every step due at or before now, in order.
    void Advance(SimModel& model, SimTime now);

private:
    // Applies the step as of its due time: new batches and appearing processes get that time.
    static void Apply(SimModel& model, const TimelineStep& step, SimTime due);

    std::vector<TimelineStep> steps_;
    int64_t periodMs_ = 0;
    SimTime cycleStart_ = 0;
    std::size_t next_ = 0;
};

}  // namespace qsim
