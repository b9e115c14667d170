#pragma once

#include <algorithm>
#include <deque>

namespace quenvar::ui {

// The last 200 values of a server's live chart (the number of processes in blocking at each
// poll), newest first: what the drop zone strip draws for that server.
class TDropZoneSeries {
public:
    static constexpr int kCapacity = 200;

    void Append(double value) {
        values_.push_front(value);
        if (values_.size() > kCapacity)
            values_.pop_back();
    }
    void Clear() { values_.clear(); }
    const std::deque<double>& Values() const { return values_; }
    double Max() const {
        return values_.empty() ? 0.0 : *std::max_element(values_.begin(), values_.end());
    }

private:
    std::deque<double> values_;
};

}  // namespace quenvar::ui
