#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace qsim {

struct SimModel;

// The built-in demo: a busy server with client connections on which blocking chains of two to
// five processes form and resolve every few seconds, now and then a pile-up of 12 to 20
// processes, head blockers idle in an open transaction, latch waits, and some waits that last
// past 30 seconds. It is driven one step per second and seeded, so its course is repeatable.
class DemoScenario {
public:
    explicit DemoScenario(uint32_t seed = 20240611);

    // Replaces the model's databases, logins and processes (client sessions stay) with the
    // demo's idle connections.
    void Start(SimModel& model);
    // One second of the demo.
    void Step(SimModel& model);

private:
    struct Episode {
        std::vector<int16_t> spids;  // head blocker first
        std::size_t targetSize = 0;
        bool fanOut = false;  // victims wait on the head rather than on each other
        int64_t endStep = 0;
    };

    int16_t AddConnection(SimModel& model);
    int16_t TakeIdle(SimModel& model);
    void BeginEpisode(SimModel& model, std::size_t size, bool fanOut, int64_t seconds);
    void GrowEpisode(SimModel& model, Episode& episode);
    void EndEpisode(SimModel& model, const Episode& episode);
    void MakeHead(SimModel& model, int16_t spid);
    void MakeVictim(SimModel& model, int16_t spid, int16_t blocker);
    int64_t Between(int64_t low, int64_t high);
    bool Chance(int percent);

    std::mt19937 random_;
    int64_t step_ = 0;
    int64_t nextChainStep_ = 1;
    int64_t nextPileUpStep_ = 25;
    std::vector<int16_t> idle_;
    std::vector<Episode> episodes_;
};

}  // namespace qsim
