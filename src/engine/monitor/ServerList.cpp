/*
 * Owns the registered servers in order and finds them by ID or by server name. Both lookups
 * compare keys that trim characters with codes up to 32 and lower-case ASCII letters. Each removal
 * destroys a server while it is still in the vector, so its threads end before it leaves. PauseAll
 * shares one deadline among all its waits. It asks the monitored servers to pause and waits for
 * each answer, then checks every 20 ms until no connect attempt runs.
 */
#include "engine/monitor/ServerList.h"

#include <thread>

#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"

namespace quenvar {

namespace {

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps bytes from 128 upward from counting as blank.
    return static_cast<unsigned char>(c) <= 32;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// E.g. "  SQL01\Prod " gives "sql01\prod"; letters outside ASCII are kept unchanged.
std::string Key(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    std::string key;
    key.reserve(end - begin);
    for (size_t i = begin; i < end; ++i)
        key += AsciiLower(text[i]);
    return key;
}

}  // namespace

TServerList::TServerList(EngineClock& clock, TServerListener* listener)
    : clock_(clock), listener_(listener) {}

TServerList::TServerList() : TServerList(EngineClock::System()) {}

TServerList::~TServerList() {
    Clear();
}

TServerInfo* TServerList::Add(const std::string& id) {
    auto server = std::make_unique<TServerInfo>(id, this, clock_, listener_);
    servers_.push_back(std::move(server));
    return servers_.back().get();
}

void TServerList::Delete(int index) {
    // index is not checked and must be in range.
    auto position = servers_.begin() + index;
    // Destroyed before it leaves the list, as Clear does: its threads end first.
    position->reset();
    servers_.erase(position);
}

void TServerList::Clear() {
    while (!servers_.empty()) {
        servers_.back().reset();
        servers_.pop_back();
    }
}

TServerInfo* TServerList::FindByServerName(const std::string& name) const {
    const std::string wanted = Key(name);
    for (const auto& server : servers_)
        if (Key(server->Settings.ServerName) == wanted)
            return server.get();
    return nullptr;
}

int TServerList::IndexOfID(const std::string& id) const {
    const std::string wanted = Key(id);
    for (size_t i = 0; i < servers_.size(); ++i)
        if (Key(servers_[i]->ID) == wanted)
            return static_cast<int>(i);
    return -1;
}

TServerFactory TServerList::Factory() {
    return [this](const std::string& id) { return Add(id); };
}

bool TServerList::PauseAll(std::chrono::milliseconds timeout) {
    // Each later wait gets only the time the earlier ones left, and never a negative time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline - std::chrono::steady_clock::now(),
                     std::chrono::steady_clock::duration::zero()));
    };
    // Only monitored servers are asked; the others keep request 0 and are skipped by the wait
    // below.
    for (const auto& server : servers_)
        if (server->Monitoring())
            server->SetPauseRequest(1);
    bool paused = true;
    for (const auto& server : servers_)
        if (server->PauseRequest() == 1 && !server->WaitForPause(remaining()))
            paused = false;
    // Connect attempts are checked every 20 ms until none runs or the deadline passes; any attempt
    // still running makes the result false.
    for (const auto& server : servers_)
        while (server->Refreshing() && remaining().count() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& server : servers_)
        if (server->Refreshing())
            paused = false;
    return paused;
}

}  // namespace quenvar
