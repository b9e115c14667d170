/*
 * Builds the text of a mail as it goes over SMTP, plus helpers used around it: splitting text into
 * lines, splitting address lists, picking envelope addresses, formatting dates and wrapping
 * base64. Compose collects header lines, passes each header value through OneLine so no value can
 * add a line, encodes a non-ASCII subject and attachment names, then appends the body lines,
 * joining everything with CRLF. With attachments, a multipart/mixed header and the first boundary
 * come before the text part's headers, and each attachment follows as its own base64 part, closed
 * by the final boundary.
 */
#include "engine/notify/MailMessage.h"

#include <cctype>
#include <cstdio>

#include "platform/TextTrim.h"

namespace quenvar {

namespace {

// Tab is kept because it may appear inside a header value; every other C0 control and DEL counts.
bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// A header value on one line: line breaks in it would start new headers, and other control
// characters have no place in a header.
std::string OneLine(const std::string& text) {
    std::string line;
    // CRLF is one break in SplitLines, so "a\r\nb" becomes "a b" rather than gaining two spaces.
    for (const std::string& part : SplitLines(text)) {
        if (!line.empty())
            line += ' ';
        line += part;
    }
    // Control characters that are not line breaks, such as a stray NUL, are blanked after the
    // join.
    for (char& c : line)
        if (IsControl(static_cast<unsigned char>(c)))
            c = ' ';
    return line;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::string Base64(const std::string& data) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each full group of three bytes becomes four characters; e.g. "Man" gives v = 0x4D616E,
    // indices 19, 22, 5 and 46, which is "TWFu".
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) |
                     static_cast<unsigned char>(data[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                kAlphabet[v & 63]};
    }
    // One leftover byte yields two characters and "==", two leftover bytes yield three and "=";
    // e.g. "Ma" gives indices 19, 22 and 4, which is "TWE=".
    if (i + 1 == data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == data.size()) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// A subject with letters beyond ASCII is written as an RFC 2047 encoded word.
std::string EncodedSubject(const std::string& subject) {
    std::string line = OneLine(subject);
    if (IsAscii(line))
        return line;
    // The whole flattened subject goes into a single encoded word, however long.
    return "=?UTF-8?B?" + Base64(line) + "?=";
}

// A file name as a header parameter: a quoted string when it is ASCII, otherwise in the
// percent-encoded UTF-8 form of RFC 2231 (parameter name followed by "*").
std::string FileNameParameter(const std::string& parameter, const std::string& fileName) {
    std::string name = OneLine(fileName);
    if (IsAscii(name)) {
        std::string quoted;
        // Escaping keeps a quote in the name from ending the quoted string, so a"b is written as
        // a\"b.
        for (char c : name) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return parameter + "=\"" + quoted + "\"";
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : name) {
        // Letters, digits and ".-_" pass through; any other byte is written as %XX, e.g. a space
        // as %20.
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return parameter + "*=UTF-8''" + encoded;
}

std::vector<std::string> AttachmentPart(const TMailAttachment& attachment) {
    // The type is flattened like every header value; only an empty result falls back to the
    // default.
    std::string type = OneLine(attachment.ContentType);
    if (type.empty())
        type = "application/octet-stream";
    // The trailing empty string becomes the blank line that separates the part's headers from its
    // base64 data.
    return {
        "Content-Type: " + type + "; " + FileNameParameter("name", attachment.FileName),
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; " + FileNameParameter("filename", attachment.FileName),
        "",
    };
}

std::string JoinAddresses(const std::vector<std::string>& addresses) {
    std::string joined;
    for (const std::string& address : addresses) {
        if (!joined.empty())
            joined += ", ";
        // Each address is flattened on its own, so a break inside one entry cannot start a header.
        joined += OneLine(address);
    }
    return joined;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines, not three.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    // Only a non-empty remainder is kept, so "a\n" gives just "a", while "\n" alone gives one
    // empty line.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> SplitAddressList(const std::string& list) {
    std::vector<std::string> entries;
    size_t start = 0;
    // Using <= lets the text after the last comma, or the whole list when it has none, be handled
    // once; "a, ,b" yields "a" and "b".
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string entry(TrimCharacters(list.substr(start, comma - start), " \t"));
        if (!entry.empty())
            entries.push_back(std::move(entry));
        start = comma + 1;
    }
    return entries;
}

std::string EnvelopeAddress(const std::string& mailbox) {
    size_t open = mailbox.find('<');
    // Searching for ">" from the "<" keeps an earlier ">" from counting; without both brackets the
    // whole trimmed text is the address.
    size_t close = mailbox.find('>', open);
    if (open != std::string::npos && close != std::string::npos)
        return std::string(TrimCharacters(mailbox.substr(open + 1, close - open - 1), " \t"));
    return std::string(TrimCharacters(mailbox, " \t"));
}

std::string MailDate(std::time_t time) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff is in seconds east of UTC; e.g. 3600 gives 60 minutes, printed as +0100, and
    // -16200 gives 270, printed as -0430.
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0)
        offset = -offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

std::string Base64Lines(const std::string& data) {
    constexpr size_t kLineLength = 76;
    std::string encoded = Base64(data);
    std::string lines;
    // E.g. 100 bytes encode to 136 characters, written as one line of 76 and one of 60.
    for (size_t start = 0; start < encoded.size(); start += kLineLength)
        lines += encoded.substr(start, kLineLength) + "\r\n";
    return lines;
}

std::string MailMessage::Compose() const {
    std::vector<std::string> lines = {
        "Date: " + MailDate(date),
        "From: " + OneLine(sender),
        "To: " + JoinAddresses(recipients),
        "Subject: " + EncodedSubject(subject),
        "Message-ID: <" + OneLine(messageId) + ">",
        "MIME-Version: 1.0",
    };
    // Without attachments these lines sit among the top-level headers; with attachments they open
    // the first part, after the boundary pushed below.
    const std::string textPart[] = {
        "Content-Type: text/plain; charset=UTF-8",
        std::string("Content-Transfer-Encoding: ") + (IsAscii(body) ? "7bit" : "8bit"),
        "",
    };
    if (!attachments.empty()) {
        lines.push_back("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
        lines.push_back("");
        lines.push_back("--" + boundary);
    }
    lines.insert(lines.end(), std::begin(textPart), std::end(textPart));
    // Body lines are rejoined with CRLF, so any mix of CR, LF and CRLF in the body goes out as
    // CRLF only.
    for (std::string& line : SplitLines(body))
        lines.push_back(std::move(line));
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (attachments.empty())
        return text;
    for (const TMailAttachment& attachment : attachments) {
        text += "--" + boundary + "\r\n";
        for (const std::string& line : AttachmentPart(attachment))
            text += line + "\r\n";
        text += Base64Lines(attachment.Data);
    }
    // The boundary with "--" on both sides is the closing delimiter that ends the multipart body.
    return text + "--" + boundary + "--\r\n";
}

}  // namespace quenvar
