#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace quenvar {

// Measures how long the UI thread's event loop stands still: a timer ticks every 5 ms and each
// tick records how much later than due it came. Start it, run the event loop, stop it.
class StallMeter {
public:
    static constexpr int kTickMs = 5;

    StallMeter() {
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            delays_.push_back(
                std::max(0.0, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6 - kTickMs));
            sinceTick_.restart();
        });
    }

    void Start() {
        sinceTick_.start();
        tick_.start(kTickMs);
    }
    void Stop() { tick_.stop(); }

    // Each tick's delay in milliseconds.
    const std::vector<double>& Delays() const { return delays_; }
    double Max() const {
        return delays_.empty() ? 0.0 : *std::max_element(delays_.begin(), delays_.end());
    }

private:
    QTimer tick_;
    QElapsedTimer sinceTick_;
    std::vector<double> delays_;
};

}  // namespace quenvar
