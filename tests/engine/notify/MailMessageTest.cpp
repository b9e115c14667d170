/*
 * Checks the plain-text mail pieces that are built before any network step. SplitLines breaks text
 * at CR, LF or CRLF, and SplitAddressList and EnvelopeAddress turn a comma-separated recipient
 * field into entries and bare addresses. MailMessage::Compose builds the header block, the CRLF
 * body and the multipart attachments, and IsValidEmail applies its at-sign and dot rule. Compose
 * is driven by filling public fields and calling it once; the tests then cut its output at the
 * first blank line into headers and body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/notify/EmailAddress.h"
#include "engine/notify/MailMessage.h"

using namespace quenvar;

// Each CR, each LF and each CRLF pair counts as one break, so "\r\r" yields an empty line while
// "\r\n" does not. Text after the last break forms the final line, and nothing follows a trailing
// break.
TEST(MailMessage, SplitLinesBreaksAtCrLfAndCrLfPairs) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"head\r\rbody\r", {"head", "", "body"}},  // two CRs give an empty line
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},  // a break at the end adds no empty line
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
}

// Entries are split at commas and trimmed, and entries left empty are dropped. A display-name form
// stays whole as one entry.
TEST(MailMessage, AddressListsAreTrimmedAndEmptyEntriesSkipped) {
    struct Case {
        std::string list;
        std::vector<std::string> entries;
    } cases[] = {
        {"dba@example.com", {"dba@example.com"}},
        {" a@x.com , b@y.org,,c@z.net ,", {"a@x.com", "b@y.org", "c@z.net"}},
        {" , ", {}},
        {"Ops Team <ops@x.com>, b@y.org", {"Ops Team <ops@x.com>", "b@y.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(SplitAddressList(c.list), c.entries);
    }
    // EnvelopeAddress gives the text between < and > when there is one, otherwise the trimmed
    // entry.
    EXPECT_EQ(EnvelopeAddress("Ops Team <ops@x.com>"), "ops@x.com");
    EXPECT_EQ(EnvelopeAddress("  dba@example.com "), "dba@example.com");
}

TEST(MailMessage, ComposeWritesHeadersThenCrLfBodyLines) {
    MailMessage message;
    message.sender = "monitor@example.com";
    message.recipients = {"a@x.com", "b@y.org"};
    message.subject = "Quenvar notification";
    // The body mixes a bare CR, a bare LF and an empty line, and its last line starts with a dot.
    // Each must come out as a CRLF line, with the dot line unchanged and a CRLF added after it.
    message.body = "line 1\rline 2\n\n.dot line";
    message.date = 1709287200;  // 2024-03-01 10:00:00 UTC
    message.messageId = "id-1@example.com";
    std::string text = message.Compose();

    // The +2 keeps the CRLF that ends the last header, so every header can be searched for with
    // its own CRLF; the body starts after the four-byte blank-line marker.
    std::string headers = text.substr(0, text.find("\r\n\r\n") + 2);
    std::string body = text.substr(text.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "line 1\r\nline 2\r\n\r\n.dot line\r\n");
    // "Date: Fri, 01 Mar 2024 11:00:00 +0100": English names whatever the locale.
    size_t date = headers.find("Date: ");
    ASSERT_NE(date, std::string::npos) << headers;
    // The value runs from after "Date: " (6 characters) up to the CRLF that ends that header.
    std::string value = headers.substr(date + 6, headers.find("\r\n", date) - date - 6);
    // 31 is the length of "Fri, 01 Mar 2024 11:00:00 +0100": the day name and comma sit at 0-3,
    // the month with its blanks at 7-11, the year at 12-15 and the offset sign at 26.
    ASSERT_EQ(value.size(), 31u) << value;
    // The local zone can move 10:00 UTC to another day: below -10 h it becomes Thursday 29 Feb,
    // and at +14 h it becomes Saturday 2 Mar at 00:00, so all three day names are accepted.
    EXPECT_NE(std::string("Thu,Fri,Sat,").find(value.substr(0, 4)), std::string::npos) << value;
    // Feb is accepted for the same shift back to 29 Feb.
    EXPECT_NE(std::string(" Feb  Mar ").find(value.substr(7, 5)), std::string::npos) << value;
    EXPECT_EQ(value.substr(12, 4), "2024") << value;
    EXPECT_TRUE(value[26] == '+' || value[26] == '-') << value;
    // Each header must appear as a whole CRLF-terminated line. The Message-ID gains angle
    // brackets, and To joins the recipients with a comma and a blank.
    for (const char* line :
         {"From: monitor@example.com\r\n", "To: a@x.com, b@y.org\r\n",
          "Subject: Quenvar notification\r\n", "Message-ID: <id-1@example.com>\r\n",
          "MIME-Version: 1.0\r\n", "Content-Type: text/plain; charset=UTF-8\r\n"})
        EXPECT_NE(headers.find(line), std::string::npos) << line;
}

TEST(MailMessage, HeaderValuesCannotInjectHeadersAndNonAsciiSubjectsAreEncoded) {
    MailMessage message;
    message.sender = "monitor@example.com\r\nBcc: victim@example.com";
    message.recipients = {"a@x.com"};
    message.subject = "Blocking\r\nBcc: other@example.com";
    std::string text = message.Compose();
    std::string headers = text.substr(0, text.find("\r\n\r\n") + 2);
    // A CRLF in the sender must not open a new header line. The one in the subject becomes a
    // single blank, which keeps the Bcc text inside the Subject value.
    EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Subject: Blocking Bcc: other@example.com\r\n"), std::string::npos);

    // The literal is split so that the hex escape \xBC is not extended by the following "b",
    // itself a hex digit. The UTF-8 bytes make Compose write the subject as a base64 encoded-word.
    message.subject =
        "Blockierung \xC3\xBC"
        "ber 30 s";
    text = message.Compose();
    EXPECT_NE(text.find("Subject: =?UTF-8?B?QmxvY2tpZXJ1bmcgw7xiZXIgMzAgcw==?=\r\n"),
              std::string::npos)
        << text;
}

TEST(MailMessage, AttachmentsMakeAMultipartMessageWithBase64LinesOf76) {
    MailMessage message;
    message.sender = "monitor@example.com";
    message.recipients = {"a@x.com"};
    message.subject = "Report";
    message.body = "See the report.";
    // A fixed boundary lets the test locate the parts; Compose announces it in the multipart/mixed
    // Content-Type.
    message.boundary = "=_b";
    message.attachments = {{"r.pdf", "application/pdf", std::string(1000, '\x01')}};
    std::string text = message.Compose();

    EXPECT_NE(text.find("Content-Type: multipart/mixed; boundary=\"=_b\"\r\n"), std::string::npos);
    size_t part = text.find("--=_b\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\n");
    ASSERT_NE(part, std::string::npos) << text;
    // The attachment data starts after the blank line that ends the part headers and stops before
    // the closing delimiter "--=_b--".
    size_t data = text.find("\r\n\r\n", part) + 4;
    size_t end = text.find("--=_b--\r\n", data);
    ASSERT_NE(end, std::string::npos) << text;
    std::vector<std::string> lines = SplitLines(text.substr(data, end - data));
    // 1000 bytes make 334 groups of three, the last one short, and 334 × 4 = 1336 characters; 17 ×
    // 76 = 1292, which leaves 44 for the last line.
    ASSERT_EQ(lines.size(), 18u);  // 1000 bytes: 1336 base64 characters, 17 full lines and 44
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76u) << i;
    // The last line ends in "==" because 1000 = 3 × 333 + 1 leaves a single byte in the final
    // group.
    EXPECT_EQ(lines.back(), "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ==");
}

TEST(IsValidEmail, NeedsALocalPartAndADomainWithAnInnerDot) {
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        {"dba@example.com", true},
        {"a@b.c", true},
        {"@example.com", false},      // starts with the at sign
        {"dba@localhost", false},     // no dot in the domain part
        {"dba@.example.com", false},  // domain part starts with a dot
        {"dba@example.", false},      // domain part ends with its only dot
        {"dba@", false},
        {"dba", false},
        {"", false},
        {"a@b@c.d", true},                  // a second at sign passes
        {"first last@ex ample.com", true},  // blanks pass
        {"dba@example.com.", true},         // only the first dot is looked at
        {"x@y..z", true},
    };
    // Going by the cases, an address passes when something precedes the first at sign and the
    // first dot after it is neither the first nor the last character of that remainder. Blanks, a
    // second at sign and later dots are not checked.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmail(c.address), c.valid) << c.address;
}
