/*
 * Test helpers for the server list tests. TempHome points HOME and the XDG config and data folders
 * at a fresh temporary folder, and restores them when it is destroyed. TestServers owns every
 * TServerInfo that its factory hands to the reader. The string helpers build UTF-8 or BOM-prefixed
 * UTF-16LE XML input, run ReadServerList and WriteServerList on in-memory streams, and print a
 * tree as an indented outline. A test compares that outline text with the outline it expects.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/monitor/ServerInfo.h"
#include "engine/serverlist/ServerListReader.h"
#include "engine/serverlist/ServerListWriter.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "engine/servertree/TreeNodes.h"
#include "platform/Utf16Text.h"
#include "platform/FileUtil.h"

namespace quenvar::test {

// A temporary folder that is HOME and every XDG base folder while it lives.
class TempHome {
public:
    // mkdtemp needs a writable, NUL-terminated buffer because it replaces the XXXXXX in place, so
    // the pattern is copied into a char vector first.
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenvar-registry-XXXXXX");
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = name.data();
        // Each variable's old value, or its absence, is saved before it is overwritten, so the
        // destructor can put back exactly what was there.
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(variable);
            saved_.push_back({variable, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(variable, path_.c_str(), 1);
        }
    }
    ~TempHome() {
        // An unset variable is unset again rather than set to an empty string, so code that checks
        // for existence sees the same environment as before.
        for (const auto& [variable, value] : saved_) {
            if (value)
                setenv(variable.c_str(), value->c_str(), 1);
            else
                unsetenv(variable.c_str());
        }
        // The error_code overload keeps remove_all from throwing inside a destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // Copying is deleted because two copies would both restore the environment and delete the same
    // folder.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    // Pairs of variable name and its earlier value, with nullopt standing for a variable that was
    // not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Owns the servers that a read creates, as the server list will.
class TestServers {
public:
    // The returned lambda captures this, so the TestServers must outlive every factory taken from
    // it. Each server is heap-allocated, so pointers already handed out stay valid when the vector
    // grows.
    TServerFactory Factory() {
        return [this](const std::string& id) {
            servers_.push_back(std::make_unique<TServerInfo>(id));
            return servers_.back().get();
        };
    }

    // Creates the server through the same factory path a read uses, then overwrites its settings.
    TServerInfo* Add(const std::string& id, const TConnectionProperties& settings) {
        TServerInfo* server = Factory()(id);
        server->Settings = settings;
        return server;
    }

    size_t Count() const { return servers_.size(); }
    // Uses at(), so an index past Count() throws std::out_of_range instead of reading past the
    // end.
    TServerInfo& operator[](size_t index) { return *servers_.at(index); }

private:
    std::vector<std::unique_ptr<TServerInfo>> servers_;
};

inline std::string FixtureBytes(const std::string& name) {
    // The folder comes from the QUENVAR_REGISTRY_FIXTURES macro and is joined to name with a
    // slash.
    return ReadWholeFile(std::string(QUENVAR_REGISTRY_FIXTURES) + "/" + name);
}

// UTF-16LE with byte-order mark, as the server list file is stored.
inline std::string Utf16File(const std::string& utf8) {
    // FF FE is the UTF-16LE byte-order mark, prepended to the converted text.
    return "\xFF\xFE" + Utf8ToUtf16Le(utf8);
}

inline TServerListLoad ReadXml(const std::string& bytes, TTreeNodes& nodes, TestServers& servers) {
    std::istringstream stream(bytes);
    // Goes through TestServers::Factory so that every server the reader creates is owned and
    // counted.
    return ReadServerList(servers.Factory(), nodes, stream);
}

inline std::string WriteXml(const TTreeNodes& nodes, bool groupsOnly = false) {
    std::ostringstream stream;
    WriteServerList(nodes, stream, groupsOnly);
    return stream.str();
}

// The tree as one line per node: two blanks per level, the kind ("G", "S" or "P"), the text.
inline std::string Outline(const TTreeNodes& nodes) {
    std::string text;
    // Example: a page under a server, under a group, under a top group has level 3, so it prints
    // six blanks, then "P ", then its text.
    for (const TTreeNode* node : nodes.AllNodes()) {
        // Any kind other than group or server prints "P", so the outline does not tell a page from
        // any other leftover kind.
        const char* kind = GetNodeKind(node) == TNodeKind::Group    ? "G "
                           : GetNodeKind(node) == TNodeKind::Server ? "S "
                                                                    : "P ";
        text += std::string(static_cast<size_t>(node->Level()) * 2, ' ') + kind + node->Text + "\n";
    }
    return text;
}

// A server list XML text in UTF-8 with the given entries inside the root.
inline std::string ListXml(const std::string& entries) {
    return "<?xml version=\"1.0\"?>\n<ServerList>\n" + entries + "</ServerList>\n";
}

inline std::string GroupXml(const std::string& name, int level) {
    return "<Server Name=\"" + name + "\" Level=\"" + std::to_string(level) +
           "\" Type=\"Group\"/>\n";
}

inline std::string ServerXml(const std::string& name, int level, const std::string& id = "",
                             const std::string& children = "") {
    // An empty id leaves out the ID attribute, which lets the reader treat the id as missing. No
    // Type attribute is written, so the element is read as a server. For example, ServerXml("S",
    // 0, "{S}") gives <Server Name="S" Level="0" ID="{S}"></Server>.
    return "<Server Name=\"" + name + "\" Level=\"" + std::to_string(level) + "\"" +
           (id.empty() ? "" : " ID=\"" + id + "\"") + ">" + children + "</Server>\n";
}

}  // namespace quenvar::test
