#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvar {

class EngineClock;
class TServerInfo;
class TServerListener;

// Creates the server object of a stored server with the given ID and returns it; the caller's
// server list owns it (the role of TServerList.Add).
using TServerFactory = std::function<TServerInfo*(const std::string& id)>;

// The registered servers, owned, in order. Used from one thread (the UI thread, or the headless
// monitor's main thread); the servers' own threads never touch the list.
class TServerList {
public:
    // Servers created by Add run on clock and report to listener (both must outlive the list).
    explicit TServerList(EngineClock& clock, TServerListener* listener = nullptr);
    // The computer's clock, no listener.
    TServerList();
    ~TServerList();  // Clear
    TServerList(const TServerList&) = delete;
    TServerList& operator=(const TServerList&) = delete;

    // Creates a server with the given ID, appends it and returns it.
    TServerInfo* Add(const std::string& id);
    // Frees the server at index (ending its threads first) and removes it.
    void Delete(int index);
    // Frees every server, from the last to the first.
    void Clear();

    int Count() const { return static_cast<int>(servers_.size()); }
    TServerInfo* Items(int index) const { return servers_.at(static_cast<size_t>(index)).get(); }

    // The first server whose Settings.ServerName equals name, ignoring ASCII case and characters
    // with codes up to 32 around either side; none when there is none.
    TServerInfo* FindByServerName(const std::string& name) const;
    // Index of the first server whose ID equals id, compared the same way; -1 when none.
    int IndexOfID(const std::string& id) const;

    // Add as the server list loader's factory.
    TServerFactory Factory();

    // Asks every monitored server to pause and waits until each has answered and no connect
    // attempt is running (the shutdown wait); false when the time-out passed first.
    bool PauseAll(std::chrono::milliseconds timeout);

private:
    EngineClock& clock_;
    TServerListener* listener_ = nullptr;
    std::vector<std::unique_ptr<TServerInfo>> servers_;
};

}  // namespace quenvar
