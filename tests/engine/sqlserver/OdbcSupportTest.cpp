/*
 * Tests the conversion between UTF-8 text and ODBC's UTF-16 strings, and how ODBC diagnostic
 * records become an OdbcError. The checks cover lossless round trips, replacement characters for
 * malformed input, and which record's message and native code the error carries, with driver tags
 * removed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sqlserver/OdbcDiagnostics.h"
#include "engine/sqlserver/OdbcText.h"

namespace quenvar {
namespace {

TEST(OdbcText, RoundTripsUtf8ThroughUtf16) {
    // The empty string is among the inputs and must round-trip too.
    for (const std::string text : {"", "plain", "Zürich", "日本語", "emoji \xF0\x9F\x98\x80 end"}) {
        SCOPED_TRACE(text);
        OdbcWideString wide = ToOdbcWide(text);
        EXPECT_EQ(FromOdbcWide(wide.data(), wide.size()), text);
    }
    // A character outside the Basic Multilingual Plane takes two UTF-16 units.
    EXPECT_EQ(ToOdbcWide("\xF0\x9F\x98\x80").size(), 2u) << "a surrogate pair";
}

TEST(OdbcText, MalformedInputBecomesReplacementCharacters) {
    // One invalid byte becomes exactly one U+FFFD, and its neighbours are kept.
    EXPECT_EQ(ToOdbcWide("a\xFF"
                         "b"),
              (OdbcWideString{u'a', 0xFFFD, u'b'}));
    // A multi-byte lead byte with its continuation missing.
    EXPECT_EQ(ToOdbcWide("\xC3"), (OdbcWideString{0xFFFD}));  // cut short
    // An unpaired high surrogate decodes to the replacement character in UTF-8, again with its
    // neighbours kept.
    const SQLWCHAR lone[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ(FromOdbcWide(lone, 3), "x\xEF\xBF\xBDy");
}

TEST(OdbcDiagnostics, UsersSeeTheServersMessageWithoutDriverTags) {
    // What FreeTDS reports for a failed login: the server's error and its own summary.
    const std::vector<OdbcDiagnostic> login = {
        {"08001", 0, "[unixODBC][FreeTDS][SQL Server]Unable to connect to data source"},
        {"28000", 18456, "[unixODBC][FreeTDS][SQL Server]Login failed for user 'sa'."},
    };
    // Of the two records, the error carries the server's message and native code 18456, not the
    // driver's generic summary.
    OdbcError error = ErrorFromDiagnostics(login, "connect");
    EXPECT_STREQ(error.what(), "Login failed for user 'sa'.");
    EXPECT_EQ(error.NativeError(), 18456);

    const std::vector<OdbcDiagnostic> timeout = {
        {"HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired"},
        {"HY008", 0, "[FreeTDS][SQL Server]Operation canceled"},
    };
    OdbcError timedOut = ErrorFromDiagnostics(timeout, "execute");
    // SQLSTATE HYT00 marks a timeout; the first record's message is kept.
    EXPECT_TRUE(timedOut.IsTimeout());
    EXPECT_STREQ(timedOut.what(), "Query timeout expired");

    const std::vector<OdbcDiagnostic> lost = {
        {"08S01", 20004, "[FreeTDS][SQL Server]Read from the server failed"}};
    EXPECT_TRUE(ErrorFromDiagnostics(lost, "execute").IsConnectionLost());

    // With no records, the context text itself becomes the message.
    OdbcError bare = ErrorFromDiagnostics({}, "The statement failed.");
    EXPECT_STREQ(bare.what(), "The statement failed.");
    EXPECT_FALSE(bare.IsConnectionLost());
    // Stripping also drops a trailing newline.
    EXPECT_EQ(StripDriverTags("no tags\n"), "no tags");
}

}  // namespace
}  // namespace quenvar
