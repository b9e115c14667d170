// Decoding what clients send: text encodings, LOGIN7, RPC requests and their parameters.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tds/ByteReader.h"
#include "tds/ByteWriter.h"
#include "tds/Login7.h"
#include "tds/ParameterDecoder.h"
#include "tds/PreLogin.h"
#include "tds/ProtocolError.h"
#include "tds/RpcRequest.h"
#include "tds/TextCodec.h"

namespace qsim {
namespace {

using Bytes = std::vector<uint8_t>;

// Each case is checked in three directions. Conversion to Windows-1252 turns any character it
// cannot hold into '?', and a four-byte UTF-8 sequence becomes one '?', although it takes two
// UTF-16 units. Conversion back from Windows-1252 is checked separately, because a '?' cannot be
// turned back.
TEST(TextCodecTest, ConvertsBetweenUtf8AndTheWireEncodings) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
        std::string cp1252;
    };
    // The literal is split after \x80 so that the following '5' is not taken into the hex escape.
    const std::vector<Case> cases = {
        {"plain", u"plain", "plain"},
        {"Müller €5", u"Müller €5",
         "M\xFCller \x80"
         "5"},
        {"日本", u"日本", "??"},
        {"a\xF0\x9F\x98\x80z", u"a\U0001F600z", "a?z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCodec::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(TextCodec::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(TextCodec::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(TextCodec::Cp1252ToUtf8("M\xFCller \x80\x99"), "Müller €™");
}

// Each malformed sequence is expected to yield U+FFFD. A cut sequence gives one, the two-byte
// overlong form gives two and the encoded surrogate gives three. A lone high surrogate in UTF-16
// gives one, and an odd trailing byte in UTF-16LE input is dropped.
TEST(TextCodecTest, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(TextCodec::Utf8ToUtf16("a\xC3"), u"a\uFFFD");                    // cut sequence
    EXPECT_EQ(TextCodec::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(TextCodec::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // surrogate
    EXPECT_EQ(TextCodec::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\uFFFDx");
    const Bytes oddLength = {'a', 0, 'b'};
    EXPECT_EQ(TextCodec::Utf16LeBytesToUtf8(oddLength), "a");
}

// A LOGIN7 message as FreeTDS lays it out: fixed part, then the strings.
Bytes MakeLogin7(const std::u16string& user, const std::u16string& password,
                 const std::u16string& host, const std::u16string& database) {
    // Uses the same layout as TdsTestClient::Login, with 94 as the size of the fixed part. It
    // differs in packet size 8192, process id 4242, sixteen zero bytes for the flag and time-zone
    // area and zero offsets for the three trailing empty fields.
    ByteWriter data;
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    uint16_t offset = 94;
    auto add = [&](const std::u16string& text, bool obfuscate) {
        fields.emplace_back(offset, static_cast<uint16_t>(text.size()));
        for (const char16_t unit : text) {
            for (uint8_t b : {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)}) {
                data.U8(obfuscate ? static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5) : b);
            }
        }
        offset = static_cast<uint16_t>(offset + 2 * text.size());
    };
    add(host, false);
    add(user, false);
    add(password, true);
    add(u"tsql", false);
    add(u"127.0.0.1", false);
    fields.emplace_back(0, 0);
    add(u"DB-Library", false);
    fields.emplace_back(0, 0);
    add(database, false);

    ByteWriter login;
    login.U32(static_cast<uint32_t>(94 + data.Size()));
    login.U32(0x74000004);
    login.U32(8192);
    login.U32(0);
    login.U32(4242);
    login.Fill(16, 0);
    for (const auto& [o, l] : fields) {
        login.U16(o);
        login.U16(l);
    }
    login.Fill(6, 0);
    login.Fill(12, 0);
    login.U32(0);
    login.Bytes(data.Data());
    return login.Take();
}

// The password mixes ';', '}' and a non-ASCII character, so undoing the nibble swap and XOR is
// checked over more than plain letters. The pid, packet size and version come from the fixed
// fields MakeLogin7 writes.
TEST(Login7Test, ReadsTheLoginAndUndoesThePasswordObfuscation) {
    const Bytes message = MakeLogin7(u"sa", u"p@ss;}wörd", u"HÖST-1", u"Sales");
    const Login7Request request = Login7::Parse(message);
    EXPECT_EQ(request.login.userName, "sa");
    EXPECT_EQ(request.login.password, "p@ss;}wörd");
    EXPECT_EQ(request.login.hostName, "HÖST-1");
    EXPECT_EQ(request.login.appName, "tsql");
    EXPECT_EQ(request.login.database, "Sales");
    EXPECT_EQ(request.login.clientPid, 4242u);
    EXPECT_EQ(request.packetSize, 8192u);
    EXPECT_EQ(request.tdsVersion, TdsVersion::V7_4);
    EXPECT_FALSE(request.integratedSecurity);
}

// Each message is a valid login changed in one place, and each must throw ProtocolError rather
// than read outside the buffer.
TEST(Login7Test, RejectsMessagesWhoseFieldsLieOutside) {
    const Bytes good = MakeLogin7(u"sa", u"demo", u"host", u"master");
    struct Case {
        const char* what;
        Bytes message;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than the fixed part", Bytes(good.begin(), good.begin() + 60)});
    Bytes badLength = good;
    badLength[0] = 0xFF;
    badLength[1] = 0xFF;
    cases.push_back({"length field beyond the message", badLength});
    Bytes userPastEnd = good;
    // The pairs start at byte 36 and each takes four bytes, so the user name pair is bytes 40 to
    // 43. Byte 42 is its length's low byte, and 255 units (510 bytes) overrun the message.
    userPastEnd[42] = 0xFF;  // user name length
    cases.push_back({"user name runs past the end", userPastEnd});
    Bytes cut = good;
    cut.resize(cut.size() - 4);
    // The total length is rewritten to the shortened size, so only the database field, which now
    // lacks its last two UTF-16 units, lies outside.
    cut[0] = static_cast<uint8_t>(cut.size());
    cut[1] = static_cast<uint8_t>(cut.size() >> 8);
    cases.push_back({"database cut off", cut});
    for (const Case& c : cases) {
        EXPECT_THROW(Login7::Parse(c.message), ProtocolError) << c.what;
    }
}

TEST(PreLoginTest, AnswersEncryptionNotSupportedAndChecksTheOptionTable) {
    // VERSION and ENCRYPTION = ENCRYPT_REQ.
    const Bytes request = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
                           0x01, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    const Bytes reply = PreLogin::Reply(request);
    // Walk the reply's table to the ENCRYPTION option.
    size_t i = 0;
    // Each table entry is five bytes (option byte, two-byte big-endian offset, two-byte length)
    // and 0xFF ends the table. reply.at throws if the walk leaves the buffer.
    while (reply.at(i) != 0xFF && reply.at(i) != 0x01) {
        i += 5;
    }
    ASSERT_EQ(reply.at(i), 0x01);
    const size_t offset = static_cast<size_t>((reply[i + 1] << 8) | reply[i + 2]);
    EXPECT_EQ(reply.at(offset), 0x02);

    const Bytes pastEnd = {0x00, 0x00, 0x0B, 0x00, 0x60, 0xFF};
    // Both short tables must be refused with ProtocolError.
    EXPECT_THROW(PreLogin::Reply(pastEnd), ProtocolError);
    const Bytes unterminated = {0x00, 0x00, 0x05, 0x00, 0x00};
    EXPECT_THROW(PreLogin::Reply(unterminated), ProtocolError);
}

// Each case gives the client's byte, where nullopt means the option is absent, the server setting,
// and the expected reply byte and outcome. A client byte with 0x80 added still counts as on.
// Refused appears only for Required against a client that says not supported.
TEST(PreLoginTest, NegotiatesEncryptionAsMsTdsDescribes) {
    using E = EncryptionOutcome;
    struct Case {
        std::optional<uint8_t> client;
        EncryptionSetting setting;
        uint8_t reply;
        EncryptionOutcome outcome;
    };
    const uint8_t off = PreLogin::kEncryptOff, on = PreLogin::kEncryptOn,
                  notSup = PreLogin::kEncryptNotSupported, req = PreLogin::kEncryptRequired;
    const std::vector<Case> cases = {
        {off, EncryptionSetting::NotSupported, notSup, E::None},
        {req, EncryptionSetting::NotSupported, notSup, E::None},
        {off, EncryptionSetting::Optional, off, E::LoginOnly},
        {std::nullopt, EncryptionSetting::Optional, off, E::LoginOnly},
        {on, EncryptionSetting::Optional, on, E::Full},
        {req, EncryptionSetting::Optional, on, E::Full},
        {static_cast<uint8_t>(on | 0x80), EncryptionSetting::Optional, on, E::Full},
        {notSup, EncryptionSetting::Optional, notSup, E::None},
        {off, EncryptionSetting::Required, req, E::Full},
        {on, EncryptionSetting::Required, on, E::Full},
        {notSup, EncryptionSetting::Required, req, E::Refused},
    };
    for (const Case& c : cases) {
        const auto negotiation = PreLogin::Negotiate(c.client, c.setting);
        EXPECT_EQ(negotiation.reply, c.reply) << int(c.client.value_or(0xFF));
        EXPECT_EQ(negotiation.outcome, c.outcome) << int(c.client.value_or(0xFF));
    }
    // The client's byte is read from its option table.
    const Bytes request = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
                           0x01, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    EXPECT_EQ(PreLogin::Parse(request).encryption, std::optional<uint8_t>(0x03));
}

// Fails the test when the decoder leaves bytes unread, so a value read too short does not pass
// unnoticed.
Value Decode(const Bytes& bytes) {
    ByteReader reader(bytes);
    Value value = ParameterDecoder::Read(reader);
    EXPECT_TRUE(reader.AtEnd()) << "bytes left after the value";
    return value;
}

// Expected values traced from the bytes. Smallint FE FF is -2. Bigint byte 5 set is 2^40. Datetime
// gives days 0x10 = 16 and ticks 0x12C = 300. Smalldatetime gives days 2 and minute 1 as 60 * 300
// ticks. The decimal's sign byte 1 with magnitude 0x04D2 = 1234 at scale 2 gives 12.34. Numeric
// sign 0 with magnitude 7 gives -7. The date's three bytes give day count 693595, expected as
// SqlDateTime{0, 0}.
TEST(ParameterDecoderTest, ConvertsEveryTypeClientsSend) {
    const std::string longText(5000, 'x');
    // The type byte, a four-byte maximum length and five collation bytes; the value follows with a
    // four-byte byte count.
    Bytes ntext = {0x63, 0xFF, 0xFF, 0xFF, 0x7F, 0x09, 0x04, 0xD0, 0x00, 0x34};
    ByteWriter ntextValue;
    ntextValue.U32(static_cast<uint32_t>(longText.size() * 2));
    ntextValue.Utf16(TextCodec::Utf8ToUtf16(longText));
    ntext.insert(ntext.end(), ntextValue.Data().begin(), ntextValue.Data().end());

    struct Case {
        const char* what;
        Bytes bytes;
        Value expected;
    };
    const std::vector<Case> cases = {
        {"int", {0x26, 4, 4, 0x2A, 0, 0, 0}, int64_t{42}},
        {"int null", {0x26, 4, 0}, Value{}},
        {"smallint negative", {0x26, 2, 2, 0xFE, 0xFF}, int64_t{-2}},
        {"tinyint is unsigned", {0x30, 0xFF}, int64_t{255}},
        {"tinyint as INTN(1) is unsigned", {0x26, 1, 1, 0xFF}, int64_t{255}},
        {"tinyint in a sql_variant is unsigned", {0x62, 0x49, 0x1F, 0, 0, 3, 0, 0, 0, 0x30, 0, 200},
         int64_t{200}},
        {"bigint fixed", {0x7F, 0, 0, 0, 0, 0, 1, 0, 0}, int64_t{1} << 40},
        {"bit", {0x68, 1, 1, 1}, int64_t{1}},
        {"float", {0x6D, 8, 8, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 1.5},
        {"datetime", {0x6F, 8, 8, 0x10, 0, 0, 0, 0x2C, 0x01, 0, 0}, SqlDateTime{16, 300}},
        {"smalldatetime", {0x3A, 2, 0, 1, 0}, SqlDateTime{2, 60 * 300}},
        {"nvarchar",
         {0xE7, 0x40, 0x1F, 0x09, 0x04, 0xD0, 0x00, 0x34, 4, 0, 0xE9, 0, 'x', 0},
         std::string("éx")},
        {"nvarchar null", {0xE7, 0x40, 0x1F, 0x09, 0x04, 0xD0, 0x00, 0x34, 0xFF, 0xFF}, Value{}},
        {"nvarchar(max) in two chunks",
         {0xE7, 0xFF, 0xFF, 0x09, 0x04, 0xD0, 0x00, 0x34, 6, 0,   0, 0,   0, 0, 0, 0, 2,
          0,    0,    0,    'a',  0,    4,    0,    0,    0, 'b', 0, 'c', 0, 0, 0, 0, 0},
         std::string("abc")},
        {"varchar in Windows-1252",
         {0xA7, 0x10, 0, 0x09, 0x04, 0xD0, 0x00, 0x34, 2, 0, 0x80, 0xE9},
         std::string("€é")},
        {"ntext of 5000 characters", ntext, longText},
        {"varbinary", {0xA5, 0x10, 0, 2, 0, 0xCA, 0xFE}, std::vector<uint8_t>{0xCA, 0xFE}},
        {"decimal(10,2)", {0x6A, 5, 10, 2, 5, 1, 0xD2, 0x04, 0, 0}, 12.34},
        {"numeric(18,0) negative", {0x6C, 9, 18, 0, 9, 0, 7, 0, 0, 0, 0, 0, 0, 0}, int64_t{-7}},
        {"date", {0x28, 3, 0x5B, 0x95, 0x0A}, SqlDateTime{0, 0}},
        {"uniqueidentifier",
         {0x24, 16, 16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
          0xCC, 0xDD, 0xEE, 0xFF},
         std::string("00112233-4455-6677-8899-AABBCCDDEEFF")},
        {"sql_variant int", {0x62, 0x49, 0x1F, 0, 0, 6, 0, 0, 0, 0x38, 0, 7, 0, 0, 0}, int64_t{7}},
        {"sql_variant null", {0x62, 0x49, 0x1F, 0, 0, 0, 0, 0, 0}, Value{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.expected) << c.what;
    }
}

// Each input must throw ProtocolError. The cases cover a declared length of 8 with one byte
// present, integer size 3, a 255-byte chunk with no data, and a variant whose length of 1 cannot
// even hold its base-type and property bytes.
TEST(ParameterDecoderTest, RejectsMalformedAndUnsupportedParameters) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"table-valued parameter", {0xF3, 0, 0}},
        {"unknown type", {0x99}},
        {"value longer than the message",
         {0xE7, 0x40, 0x1F, 0x09, 0x04, 0xD0, 0x00, 0x34, 8, 0, 'a'}},
        {"bad integer size", {0x26, 4, 3, 1, 2, 3}},
        {"PLP chunk past the end",
         {0xE7, 0xFF, 0xFF, 0x09, 0x04, 0xD0, 0x00, 0x34, 2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0}},
        {"variant shorter than its header", {0x62, 0x49, 0x1F, 0, 0, 1, 0, 0, 0, 0x38}},
    };
    for (const auto& [what, bytes] : cases) {
        ByteReader reader(bytes);
        EXPECT_THROW(ParameterDecoder::Read(reader), ProtocolError) << what;
    }
}

// Two calls in one message: the first by id 15 with an unnamed int parameter 3. After the 0xFF
// separator comes a second call by name with an output text parameter.
TEST(RpcRequestTest, ReadsCallsByIdAndByNameSeparatedByTheBatchFlag) {
    ByteWriter rpc;
    rpc.U32(4);  // empty ALL_HEADERS
    rpc.U16(0xFFFF);
    rpc.U16(15);  // sp_unprepare
    rpc.U16(0);
    rpc.BVarchar("");
    rpc.U8(0);
    const Bytes handle = {0x26, 4, 4, 3, 0, 0, 0};
    rpc.Bytes(handle);
    rpc.U8(0xFF);
    rpc.UsVarchar("master..xp_msver");
    rpc.U16(0);
    rpc.BVarchar("@optname");
    rpc.U8(0x01);
    const Bytes text = {0xE7, 0x40, 0x1F, 0x09, 0x04, 0xD0, 0x00, 0x34, 2, 0, 'P', 0};
    rpc.Bytes(text);

    const std::vector<RpcCall> calls = RpcRequest::Parse(rpc.Data());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].procedure, "sp_unprepare");
    ASSERT_EQ(calls[0].parameters.size(), 1u);
    EXPECT_EQ(calls[0].parameters[0].value, Value{int64_t{3}});
    EXPECT_EQ(calls[1].procedure, "master..xp_msver");
    ASSERT_EQ(calls[1].parameters.size(), 1u);
    EXPECT_EQ(calls[1].parameters[0].name, "@optname");
    EXPECT_TRUE(calls[1].parameters[0].output);
    EXPECT_EQ(calls[1].parameters[0].value, Value{std::string("P")});

    // The header total 0x40 = 64 exceeds the 8-byte message, and procedure id 99 is not one the
    // parser knows; both must throw.
    const Bytes badHeaders = {0x40, 0, 0, 0, 0xFF, 0xFF, 10, 0};
    EXPECT_THROW(RpcRequest::Parse(badHeaders), ProtocolError);
    const Bytes unknownProcId = {4, 0, 0, 0, 0xFF, 0xFF, 99, 0, 0, 0};
    EXPECT_THROW(RpcRequest::Parse(unknownProcId), ProtocolError);
}

}  // namespace
}  // namespace qsim
