/*
 * Parses server list XML with pugixml and rebuilds the tree from the root's element children, in
 * file order. Each entry is placed by its Level attribute, not by XML nesting. TreeBuilder
 * compares that level with the last node added to choose a parent or skip the entry, gets a server
 * object from the factory under a unique ID, and fills its settings from child elements. Skipped
 * entries and undecodable passwords become Problems instead of stopping the load. ReadGroupItems
 * reads the same entries as indented captions only.
 */
#include "engine/serverlist/ServerListReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "engine/monitor/ServerInfo.h"
#include "engine/serverlist/PasswordEncoding.h"
#include "engine/serverlist/ServerListError.h"
#include "engine/servertree/TreeImages.h"
#include "platform/Guid.h"

namespace quenvar {

namespace {

void ParseDocument(std::istream& stream, pugi::xml_document& document) {
    // The whole stream is read first so that encoding_auto sees the leading bytes and can choose
    // the encoding.
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        throw TServerListError(std::string("The server list is not readable XML: ") +
                               result.description() + " (near character " +
                               std::to_string(result.offset) + ")");
    }
}

bool SameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string AttributeValue(const pugi::xml_node& element, std::string_view name) {
    // The first attribute whose name matches wins, with names compared by ASCII case only; a
    // missing attribute reads as empty.
    for (const pugi::xml_attribute& attribute : element.attributes())
        if (SameName(attribute.name(), name))
            return attribute.value();
    return {};
}

std::string ChildValue(const pugi::xml_node& element, std::string_view name) {
    for (const pugi::xml_node& child : element.children())
        if (child.type() == pugi::node_element && SameName(child.name(), name))
            return child.text().get();
    return {};
}

std::vector<pugi::xml_node> EntryElements(const pugi::xml_document& document) {
    std::vector<pugi::xml_node> entries;
    // Only direct element children of the root count, so deeper elements are never entries.
    for (const pugi::xml_node& child : document.document_element().children())
        if (child.type() == pugi::node_element)
            entries.push_back(child);
    return entries;
}

// A decimal number, blanks around it allowed; none when the text is not one.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    // std::from_chars rejects a leading '+', so one is dropped here. " +42 " gives 42, while "42x"
    // and values past int64_t give none.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return {};
    return value;
}

int32_t IntegerOrZero(std::string_view text) {
    std::optional<int64_t> value = ParseDecimal(text);
    // Out-of-range text reads as 0; for example, "3000000000" gives 0.
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(*value);
}

int64_t LevelOf(const pugi::xml_node& element) {
    return ParseDecimal(AttributeValue(element, "Level")).value_or(0);
}

// True for "T..." and "Y...", false for anything else.
bool BooleanOf(std::string_view text) {
    // "True" and "yes" give true; "1" and "false" give false.
    if (text.empty())
        return false;
    char first = text.front();
    return first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

// IDs are compared without regard to case and to surrounding blanks.
std::string IdKey(std::string_view id) {
    while (!id.empty() && static_cast<unsigned char>(id.front()) <= ' ')
        id.remove_prefix(1);
    while (!id.empty() && static_cast<unsigned char>(id.back()) <= ' ')
        id.remove_suffix(1);
    std::string key(id);
    // Only ASCII letters are raised, so " ab-1 " and "AB-1" give the same key.
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return key;
}

// Builds the tree from the entry elements, following their levels.
class TreeBuilder {
public:
    TreeBuilder(const TServerFactory& addServer, TTreeNodes& nodes)
        : addServer_(addServer), nodes_(nodes) {}

    void Add(const pugi::xml_node& element) {
        std::string name = AttributeValue(element, "Name");
        int64_t level = LevelOf(element);
        std::optional<TTreeNode*> parent = ChooseParent(level);
        if (!parent) {
            // A skipped entry does not become previous_, so the next entry is placed relative to
            // the last node actually added.
            load_.Problems.push_back(
                "The entry \"" + name + "\" of the server list was skipped: " + "its level " +
                std::to_string(level) + " lies more than one step below the entry before it.");
            return;
        }
        // The Type value is compared case-sensitively, unlike attribute names, and any other value
        // makes a server entry.
        if (AttributeValue(element, "Type") == "Group")
            previous_ = nodes_.AddChild(*parent, name, TreeImage::Group);
        else if (TTreeNode* node = AddServer(element, *parent, name))
            previous_ = node;
    }

    TServerListLoad Result() && { return std::move(load_); }

private:
    // The parent of an element at this level; none when the element is to be skipped. Levels
    // below 0 are treated as smaller than any depth and so give a top-level node.
    std::optional<TTreeNode*> ChooseParent(int64_t level) const {
        // The first entry goes to the top level, whatever its level.
        if (!previous_)
            return nullptr;
        const int64_t depth = previous_->Level();
        if (level == depth)
            return previous_->Parent();
        if (level == depth + 1)
            return previous_;
        if (level > depth + 1)
            return std::nullopt;
        // For a shallower level, walks up to the first ancestor whose level is not above the
        // wanted one and returns that ancestor's parent. With A, B, C at levels 0, 1, 2 and C
        // previous, level 1 gives A, making the entry a sibling of B, and level 0 or below gives
        // null, the top level.
        TTreeNode* reached = previous_->Parent();
        while (reached && level < reached->Level())
            reached = reached->Parent();
        return reached ? reached->Parent() : nullptr;
    }

    TTreeNode* AddServer(const pugi::xml_node& element, TTreeNode* parent,
                         const std::string& name) {
        // Without a factory, or when the factory returns null, no node is made and previous_ stays
        // where it was.
        if (!addServer_)
            return nullptr;
        TServerInfo* server = addServer_(UniqueId(AttributeValue(element, "ID")));
        if (!server)
            return nullptr;
        server->Settings = ReadSettings(element, name);
        TTreeNode* node = nodes_.AddChild(parent, name, TreeImage::None, server);
        // An authentication mode other than 1, or a remembered password, lets the server connect
        // at once.
        bool mustConnect =
            server->Settings.AuthenticationMode != 1 || server->Settings.RememberPassword;
        // Every server passes through Unverified first. One that cannot connect then moves to
        // PasswordNeeded, and the node's text follows each state.
        ShowState(*server, *node, TServerState::Unverified, TreeImage::None);
        if (!mustConnect)
            ShowState(*server, *node, TServerState::PasswordNeeded,
                      TreeImage::ServerPasswordNeeded);
        load_.Servers.push_back({server, node, mustConnect});
        return node;
    }

    static void ShowState(TServerInfo& server, TTreeNode& node, TServerState state, int image) {
        server.SetState(state);
        node.Text = server.DisplayName();
        node.ImageIndex = image;
        node.SelectedIndex = image;
    }

    std::string UniqueId(const std::string& stored) {
        std::string id = stored;
        // A blank or repeated ID gets a fresh GUID. The kept ID's key is recorded, so a later
        // entry carrying that GUID is renewed too.
        if (IdKey(id).empty() || seenIds_.count(IdKey(id)))
            id = NewGuidString();
        seenIds_.insert(IdKey(id));
        return id;
    }

    TConnectionProperties ReadSettings(const pugi::xml_node& element, const std::string& name) {
        TConnectionProperties settings;
        // A missing child element reads as empty text, which IntegerOrZero and BooleanOf turn into
        // 0 or false.
        settings.ServerName = ChildValue(element, "ServerName");
        settings.AuthenticationMode = IntegerOrZero(ChildValue(element, "AuthenticationMode"));
        settings.LoginName = ChildValue(element, "LoginName");
        try {
            // A bad stored password keeps its decoded part and records a problem, and the rest of
            // the entry still loads.
            settings.Password = DecodePassword(ChildValue(element, "Password"));
        } catch (const TPasswordEncodingError& error) {
            settings.Password = error.Decoded();
            load_.Problems.push_back("The stored password of \"" + name +
                                     "\" cannot be decoded: " + error.what());
        }
        settings.RememberPassword = BooleanOf(ChildValue(element, "RememberPassword"));
        settings.Alias = ChildValue(element, "Alias");
        settings.NetworkProtocol = IntegerOrZero(ChildValue(element, "NetworkProtocol"));
        settings.NetworkPacketSize = IntegerOrZero(ChildValue(element, "NetworkPacketSize"));
        settings.ConectionTimeOut = IntegerOrZero(ChildValue(element, "ConectionTimeOut"));
        settings.ExecutionTimeOut = IntegerOrZero(ChildValue(element, "ExecutionTimeOut"));
        settings.Encryption = BooleanOf(ChildValue(element, "Encryption"));
        return settings;
    }

    const TServerFactory& addServer_;
    TTreeNodes& nodes_;
    TTreeNode* previous_ = nullptr;
    std::set<std::string> seenIds_;
    TServerListLoad load_;
};

void ExpandFirstNode(TTreeNodes& nodes) {
    // A tree of one node stays collapsed; otherwise the first node and its whole subtree are
    // expanded.
    if (nodes.Count() <= 1)
        return;
    std::vector<TTreeNode*> subtree;
    nodes.GetFirstNode()->CollectSubtree(subtree);
    for (TTreeNode* node : subtree)
        node->Expanded = true;
}

}  // namespace

std::vector<TServerInfo*> TServerListLoad::ServersToConnect() const {
    std::vector<TServerInfo*> servers;
    for (const TLoadedServer& loaded : Servers)
        if (loaded.MustConnect)
            servers.push_back(loaded.Server);
    return servers;
}

TServerListLoad ReadServerList(const TServerFactory& addServer, TTreeNodes& nodes,
                               std::istream& stream) {
    // The tree is cleared before parsing, so a parse error leaves it empty.
    nodes.Clear();
    pugi::xml_document document;
    ParseDocument(stream, document);
    TreeBuilder builder(addServer, nodes);
    for (const pugi::xml_node& element : EntryElements(document))
        builder.Add(element);
    ExpandFirstNode(nodes);
    return std::move(builder).Result();
}

void ReadGroupItems(TGroupItems& items, std::istream& stream) {
    items.clear();
    pugi::xml_document document;
    ParseDocument(stream, document);
    for (const pugi::xml_node& element : EntryElements(document)) {
        // The level is clamped so that 2 * level - 1 fits an int; levels 0, 1 and 3 give indents
        // -1, 1 and 5. No parent check applies here, so entries the tree would skip still appear.
        int64_t indent = 2 * std::clamp<int64_t>(LevelOf(element), -1000000, 1000000) - 1;
        items.push_back({AttributeValue(element, "Name"), static_cast<int>(indent)});
    }
}

}  // namespace quenvar
