/*
 * Turns the registry text into RegistryKeys and back. ParseRegistryText runs a one-shot Parser
 * that reads the text one logical line at a time, with NextLine joining hex data continued over
 * backslash-ended lines. It checks the header, then hands each [key] line to ParseSection and each
 * value line to ParseValue and ParseData, filling keys_ in place. It throws RegistryError with the
 * line number at the first fault. FormatRegistryText writes the same syntax back through Quote,
 * HexBytes and FormatData, using only forms the parser accepts.
 */
#include "platform/registry/RegistryText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "platform/TextTrim.h"
#include "platform/Utf16Text.h"
#include "platform/registry/RegistryError.h"

namespace quenvar {

namespace {

// Compared with the trimmed first line, after any byte order mark has been removed.
const std::string_view kHeader = "Windows Registry Editor Version 5.00";
const std::string_view kRoot = "HKEY_CURRENT_USER";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks and the carriage return of a line written on Windows.
std::string_view Trim(std::string_view s) {
    // Used on whole lines and on parts of lines alike, so a trailing "\r" never reaches a value.
    return TrimCharacters(s, " \t\r");
}

// Compares ASCII case only, byte by byte, so "hkey_current_user\x" matches kRoot.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Returns -1 for anything that is not a hex digit; every caller checks for a negative result
// before using the digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One logical line: hex data may go on over following lines that end in a backslash.
struct Line {
    // The number of the first physical line of the logical line; error messages report this number
    // even when the fault is on a continuation line.
    size_t number;
    std::string text;
};

// Holds only a view of the text, so the text must outlive Parse. Parse moves keys_ out, so each
// Parser is good for one Parse.
class Parser {
public:
    Parser(std::string_view text, const std::string& fileName) : text_(text), file_(fileName) {}

    RegistryKeys Parse() {
        // Skips a UTF-8 byte order mark.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            text_.remove_prefix(3);
        // An empty or blanks-only file is an empty registry and needs no header.
        if (Trim(text_).empty())
            return {};
        std::optional<Line> line = NextLine();
        if (!line || Trim(line->text) != kHeader)
            Fail(1, "the first line is not \"" + std::string(kHeader) + "\"");
        // Points into keys_. Pointers to std::map elements stay valid while other keys are
        // inserted.
        RegistryValues* current = nullptr;
        while ((line = NextLine())) {
            std::string_view content = Trim(line->text);
            if (content.empty() || content.front() == ';')
                continue;
            if (content.front() == '[') {
                // A repeated [key], in any ASCII case, returns to the same map entry, so its
                // values merge, and a later value of the same name replaces the earlier one.
                current = &keys_[ParseSection(content, line->number)];
            } else {
                if (!current)
                    Fail(line->number, "a value before the first [key] line");
                ParseValue(content, line->number, *current);
            }
        }
        return std::move(keys_);
    }

private:
    [[noreturn]] void Fail(size_t line, const std::string& reason) const {
        throw RegistryError("Registry file \"" + file_ + "\", line " + std::to_string(line) + ": " +
                            reason);
    }

    // Returns nullopt only at the end of the text. A line goes on only if it is a hex value line
    // (or already a continuation), ends in a backslash and more text follows. For example,
    // "\"B\"=hex:01,\\" followed by "  02" becomes one line, "\"B\"=hex:01,02".
    std::optional<Line> NextLine() {
        if (position_ >= text_.size())
            return std::nullopt;
        Line line{++lineNumber_, {}};
        for (bool first = true;; first = false) {
            size_t end = text_.find('\n', position_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view part = text_.substr(position_, end - position_);
            // Steps past the newline, but no further than the end, so the next call sees position_
            // at size and stops.
            position_ = std::min(end + 1, text_.size());
            // Continuation lines lose their indentation before they are joined.
            if (!first)
                part = Trim(part);
            std::string_view trimmed = Trim(part);
            bool continues = (!first || IsHexLine(part)) && !trimmed.empty() &&
                             trimmed.back() == '\\' && position_ < text_.size();
            if (!continues) {
                line.text += part;
                return line;
            }
            // Drops the trailing blanks and the backslash.
            line.text += trimmed.substr(0, trimmed.size() - 1);
            // Counts each consumed physical line, so the next logical line gets its true number.
            ++lineNumber_;
        }
    }

    // A value line whose data is hex bytes, the only kind that may go on over several lines.
    static bool IsHexLine(std::string_view line) {
        line = Trim(line);
        size_t i = 0;
        if (line.empty())
            return false;
        if (line.front() == '"') {
            // Skips the character after each backslash, so an escaped quote inside the name does
            // not end it. An unclosed name leaves i past the end, which the "=" check then
            // rejects.
            for (i = 1; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\')
                    ++i;
            ++i;
        } else if (line.front() == '@') {
            i = 1;
        } else {
            return false;
        }
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] != '=')
            return false;
        return StartsWithNoCase(Trim(line.substr(i + 1)), "hex");
    }

    // Only called with content starting with "[". "[HKEY_CURRENT_USER\Software\X\]" gives
    // "Software\X", and "[HKEY_CURRENT_USER]" gives "", the root itself. "[HKEY_CURRENT_USERX]" is
    // refused because the character after the root must be a backslash.
    std::string ParseSection(std::string_view content, size_t number) const {
        if (content.back() != ']')
            Fail(number, "a key line must end in \"]\"");
        std::string_view path = content.substr(1, content.size() - 2);
        // A leading "-" is the export syntax for deleting a key.
        if (!path.empty() && path.front() == '-')
            Fail(number, "key deletions are not allowed");
        if (!StartsWithNoCase(path, kRoot) ||
            (path.size() > kRoot.size() && path[kRoot.size()] != '\\'))
            Fail(number, "keys must be below " + std::string(kRoot));
        return NormalizeKeyPath(path.substr(kRoot.size()));
    }

    // Reads a quoted text at s[i] (at the opening quote); i ends after the closing quote.
    std::string ParseQuoted(std::string_view s, size_t& i, size_t number) const {
        std::string out;
        for (++i; i < s.size(); ++i) {
            char c = s[i];
            if (c == '"') {
                ++i;
                return out;
            }
            if (c == '\\') {
                if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                    Fail(number,
                         "a backslash in quotes must be written \\\\ (or \\\" for a quote)");
                c = s[++i];
            }
            out.push_back(c);
        }
        Fail(number, "a closing quote is missing");
    }

    void ParseValue(std::string_view content, size_t number, RegistryValues& values) const {
        size_t i = 0;
        std::string name;
        // The default value "@" is kept under the empty name, the same entry that a quoted "" name
        // reaches.
        if (content.front() == '@') {
            i = 1;
        } else if (content.front() == '"') {
            name = ParseQuoted(content, i, number);
        } else {
            Fail(number, "expected a [key] line or a value line (\"Name\"=...)");
        }
        // Blanks are allowed between the name and "=".
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=')
            Fail(number, "\"=\" is missing after the name");
        std::string_view data = Trim(content.substr(i + 1));
        values[name] = ParseData(data, number);
    }

    RegistryValue ParseData(std::string_view data, size_t number) const {
        RegistryValue value;
        // A quoted text must be the whole data; anything left after the closing quote fails.
        if (!data.empty() && data.front() == '"') {
            size_t i = 0;
            value.type = RegistryValueType::String;
            value.text = ParseQuoted(data, i, number);
            if (!Trim(data.substr(i)).empty())
                Fail(number, "text after the closing quote");
        } else if (StartsWithNoCase(data, "dword:")) {
            value.type = RegistryValueType::Integer;
            // Skips the six characters of "dword:".
            value.integer = ParseDword(data.substr(6), number);
        } else if (StartsWithNoCase(data, "hex(1):") || StartsWithNoCase(data, "hex(2):")) {
            // data[4] is the digit in "hex(1):" or "hex(2):", and substr(7) skips that prefix.
            value.type =
                data[4] == '1' ? RegistryValueType::String : RegistryValueType::ExpandString;
            value.text = Utf16LeToUtf8(WithoutTerminator(ParseHexBytes(data.substr(7), number)),
                                       InvalidUtf8::KeepBytes);
        } else if (StartsWithNoCase(data, "hex:") || StartsWithNoCase(data, "hex(")) {
            size_t colon = data.find(':');
            if (colon == std::string_view::npos)
                Fail(number, "\":\" is missing after hex(...)");
            // Validates the bytes only. Other data keeps its whole text, type tag included,
            // already joined onto one line by NextLine.
            ParseHexBytes(data.substr(colon + 1), number);
            value.type = RegistryValueType::Other;
            value.text = std::string(data);
        } else if (data == "-") {
            // A "-" value is the export syntax for deleting a value.
            Fail(number, "value deletions are not allowed");
        } else {
            Fail(number, "unknown value data (expected \"text\", dword: or hex...:)");
        }
        return value;
    }

    // Always eight digits, as written: fewer means the line was cut off, and reading what is left
    // would turn a lost number into a smaller one.
    std::int32_t ParseDword(std::string_view digits, size_t number) const {
        // For example, "ffffffff" builds 0xFFFFFFFF and returns -1 after the cast, and "00000002"
        // returns 2.
        digits = Trim(digits);
        if (digits.size() != 8)
            Fail(number, "dword: needs exactly 8 hex digits");
        std::uint32_t result = 0;
        for (char c : digits) {
            int digit = HexDigit(c);
            if (digit < 0)
                Fail(number, "dword: needs exactly 8 hex digits");
            result = result << 4 | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(result);
    }

    // An empty list gives no bytes. A trailing comma leaves an empty item, which fails. For
    // example, "41, 00" gives the two bytes 'A' and NUL.
    std::string ParseHexBytes(std::string_view list, size_t number) const {
        std::string bytes;
        list = Trim(list);
        if (list.empty())
            return bytes;
        size_t start = 0;
        for (;;) {
            size_t comma = list.find(',', start);
            std::string_view item = Trim(list.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
                Fail(number, "hex data must be two-digit hex bytes separated by commas");
            bytes.push_back(static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1])));
            if (comma == std::string_view::npos)
                return bytes;
            start = comma + 1;
        }
    }

    // Drops one two-byte NUL terminator, then an odd last byte, so UTF-16 decoding sees whole
    // units only. For example, 41,00,00,00 becomes 41,00, which decodes to "A".
    std::string_view WithoutTerminator(std::string_view bytes) const {
        if (bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0)
            bytes.remove_suffix(2);
        if (bytes.size() % 2 != 0)
            bytes.remove_suffix(1);
        return bytes;
    }

    std::string_view text_;
    std::string file_;
    size_t position_ = 0;
    size_t lineNumber_ = 0;
    RegistryKeys keys_;
};

// Escapes only a backslash and a quote, the two escapes ParseQuoted reads. Line breaks cannot be
// written this way, which is why FormatData switches to hex(1) for them.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Writes lowercase two-digit bytes separated by commas, all on one line. pair holds two digits and
// the NUL.
std::string HexBytes(std::string_view bytes) {
    std::string out;
    char pair[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i > 0)
            out.push_back(',');
        out += pair;
    }
    return out;
}

std::string FormatData(const RegistryValue& value) {
    switch (value.type) {
        case RegistryValueType::Integer: {
            char digits[16];
            // -1 is written as dword:ffffffff. digits has room for the 15 characters plus the NUL.
            std::snprintf(digits, sizeof digits, "dword:%08x",
                          static_cast<std::uint32_t>(value.integer));
            return digits;
        }
        case RegistryValueType::String:
            // The view has length 3 so that NUL is searched for too. Text without CR, LF or NUL is
            // written quoted.
            if (value.text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos)
                return Quote(value.text);
            // The appended two NUL bytes are the terminator that WithoutTerminator strips on
            // reading.
            return "hex(1):" + HexBytes(Utf8ToUtf16Le(value.text, InvalidUtf8::KeepBytes) +
                                        std::string(2, '\0'));
        case RegistryValueType::ExpandString:
            // Expandable text is always written as hex(2), whatever it holds.
            return "hex(2):" + HexBytes(Utf8ToUtf16Le(value.text, InvalidUtf8::KeepBytes) +
                                        std::string(2, '\0'));
        case RegistryValueType::Other:
            return value.text;
    }
    // Reached only for a value outside the enum, which gets empty data text.
    return {};
}

}  // namespace

RegistryKeys ParseRegistryText(std::string_view text, const std::string& fileName) {
    return Parser(text, fileName).Parse();
}

std::string FormatRegistryText(const RegistryKeys& keys) {
    // Writes a blank line before each key. The empty path writes the bare root, and keys come in
    // the case-insensitive order of the map, each written even when it has no values.
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [path, values] : keys) {
        out += "\n[" + std::string(kRoot) + (path.empty() ? "" : "\\") + path + "]\n";
        for (const auto& [name, value] : values)
            out += (name.empty() ? std::string("@") : Quote(name)) + "=" + FormatData(value) + "\n";
    }
    return out;
}

// Removes any number of outer backslashes and keeps inner ones, so "\\A\B\" becomes "A\B".
std::string NormalizeKeyPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return std::string(path);
}

}  // namespace quenvar
