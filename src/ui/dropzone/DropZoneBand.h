#pragma once

#include <QString>
#include <vector>

namespace quenvar::ui {

// What the drop zone strip shows of one server: its name and its last values (the number of
// processes in blocking at each refresh of its view), newest first. A server that is connecting
// shows its name only.
struct TDropZoneBand {
    QString DisplayName;
    bool Connecting = false;
    std::vector<double> Values;
};

}  // namespace quenvar::ui
