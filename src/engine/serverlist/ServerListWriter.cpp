/*
 * Turns the server tree into server-list XML. StoredNodes picks the group and server nodes in tree
 * order, and each becomes one Server element. XmlLines builds the whole document as UTF-8 text in
 * memory, with indentation and CR LF line ends. Escape makes names and values fit into element
 * text or into double-quoted attributes. The stream gets nothing until the text is complete; then
 * it receives a byte-order mark and the text converted to UTF-16LE.
 */
#include "engine/serverlist/ServerListWriter.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/monitor/ServerInfo.h"
#include "engine/serverlist/PasswordEncoding.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "platform/Utf16Text.h"

namespace quenvar {

namespace {

// The declaration names UTF-16 because WriteServerList converts the finished text to UTF-16LE; the
// text itself is built in UTF-8.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
constexpr std::string_view kLineEnd = "\r\n";

// attribute decides whether '"' becomes &quot;, which is needed only inside the double-quoted
// values that Attribute writes. For example, Escape("a\"<b", true) gives a&quot;&lt;b, while
// element text keeps the quote.
std::string Escape(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\0':
                break;  // no XML document can hold it
            // The cast to unsigned char keeps bytes from 0x80 upwards out of this branch, so
            // multi-byte UTF-8 sequences pass through intact; a tab becomes &#9;.
            default:
                // Control characters as references, so that line ends and tabs survive the
                // reader's normalisation.
                if (static_cast<unsigned char>(c) < 0x20)
                    out += "&#" + std::to_string(static_cast<int>(c)) + ";";
                else
                    out += c;
        }
    }
    return out;
}

// The readable layout: one element per line, indented two blanks per depth.
class XmlLines {
public:
    // Depth 2 prepends four blanks. Every line, the declaration included, ends with CR LF.
    void Line(int depth, std::string_view text) {
        text_.append(static_cast<size_t>(depth) * 2, ' ');
        text_ += text;
        text_ += kLineEnd;
    }

    // An empty value is written self-closing, so ValueElement(2, "Alias", "") gives four blanks
    // and <Alias/>; a reader has to take that as an empty string.
    void ValueElement(int depth, std::string_view name, std::string_view value) {
        std::string tag(name);
        if (value.empty())
            Line(depth, "<" + tag + "/>");
        else
            Line(depth, "<" + tag + ">" + Escape(value, false) + "</" + tag + ">");
    }

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The leading blank lets calls be joined straight after the element name: Attribute("Level", "1")
// gives  Level="1".
std::string Attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + Escape(value, true) + "\"";
}

// Booleans are stored as the words True and False.
std::string Boolean(bool value) {
    return value ? "True" : "False";
}

// A server node without Data still gets a full element, with an empty ID and default settings, so
// every number is written as 0 and every flag as False.
void WriteServerElement(XmlLines& xml, const TTreeNode& node) {
    const TServerInfo* server = node.Data;
    const TConnectionProperties settings = server ? server->Settings : TConnectionProperties{};
    xml.Line(1, "<Server" + Attribute("Name", node.Text) +
                    Attribute("Level", std::to_string(node.Level())) +
                    Attribute("ID", server ? server->ID : std::string()) + ">");
    xml.ValueElement(2, "ServerName", settings.ServerName);
    xml.ValueElement(2, "AuthenticationMode", std::to_string(settings.AuthenticationMode));
    xml.ValueElement(2, "LoginName", settings.LoginName);
    // The password is written, through EncodePassword, only when RememberPassword is set;
    // otherwise the element is written as <Password/>.
    xml.ValueElement(2, "Password",
                     settings.RememberPassword ? EncodePassword(settings.Password) : "");
    xml.ValueElement(2, "RememberPassword", Boolean(settings.RememberPassword));
    xml.ValueElement(2, "Alias", settings.Alias);
    xml.ValueElement(2, "NetworkProtocol", std::to_string(settings.NetworkProtocol));
    xml.ValueElement(2, "NetworkPacketSize", std::to_string(settings.NetworkPacketSize));
    xml.ValueElement(2, "ConectionTimeOut", std::to_string(settings.ConectionTimeOut));
    xml.ValueElement(2, "ExecutionTimeOut", std::to_string(settings.ExecutionTimeOut));
    xml.ValueElement(2, "Encryption", Boolean(settings.Encryption));
    xml.Line(1, "</Server>");
}

// A group is one self-closing element marked Type="Group", with no ID or settings. Its members
// follow as sibling elements, and only their Level values carry the nesting.
void WriteGroupElement(XmlLines& xml, const TTreeNode& node) {
    xml.Line(1, "<Server" + Attribute("Name", node.Text) +
                    Attribute("Level", std::to_string(node.Level())) + Attribute("Type", "Group") +
                    "/>");
}

// Page nodes are never kept. Keeping AllNodes' tree order is what lets a reader rebuild the
// nesting from the sequence of Level values.
std::vector<const TTreeNode*> StoredNodes(const TTreeNodes& nodes, bool groupsOnly) {
    std::vector<const TTreeNode*> stored;
    for (const TTreeNode* node : nodes.AllNodes()) {
        TNodeKind kind = GetNodeKind(node);
        if (kind == TNodeKind::Group || (kind == TNodeKind::Server && !groupsOnly))
            stored.push_back(node);
    }
    return stored;
}

}  // namespace

void WriteServerList(const TTreeNodes& nodes, std::ostream& stream, bool groupsOnly) {
    XmlLines xml;
    xml.Line(0, kDeclaration);
    std::vector<const TTreeNode*> stored = StoredNodes(nodes, groupsOnly);
    // An empty selection still gives a well-formed document with an empty root.
    if (stored.empty()) {
        xml.Line(0, "<ServerList/>");
    } else {
        xml.Line(0, "<ServerList>");
        for (const TTreeNode* node : stored) {
            if (GetNodeKind(node) == TNodeKind::Group)
                WriteGroupElement(xml, *node);
            else
                WriteServerElement(xml, *node);
        }
        xml.Line(0, "</ServerList>");
    }
    stream << "\xFF\xFE" << Utf8ToUtf16Le(xml.Text());
}

}  // namespace quenvar
