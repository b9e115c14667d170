// Encoding replies: column types and values, DONE flags, messages, and packet framing.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "TdsTestClient.h"
#include "tds/ColumnEncoder.h"
#include "tds/PacketChannel.h"
#include "tds/ProtocolError.h"
#include "tds/ReplyEncoder.h"
#include "tds/TextCodec.h"
#include "tds/TokenWriter.h"

namespace qsim {
namespace {

using test::DecodedReply;
using test::DecodeTokens;

// Encodes a batch reply into bytes and decodes them again with the test client, so tests check
// tokens instead of raw bytes.
DecodedReply EncodeBatch(const BatchReply& reply) {
    ByteWriter out;
    TokenWriter tokens(out, "TESTSERVER");
    ReplyEncoder::WriteBatch(tokens, reply);
    return DecodeTokens(out.Data());
}

// Wraps columns and rows as the statement's result set; its row count, messages and failed flag
// keep their defaults.
StatementResult Select(std::vector<ColumnInfo> columns, std::vector<std::vector<Value>> rows) {
    StatementResult statement;
    statement.resultSet = ResultSet{std::move(columns), std::move(rows)};
    return statement;
}

// Each case is a one-column, one-row batch compared in decoded text form. Char, NChar and Binary
// values are padded to the declared length, for example "sleeping" in NChar(10) gains two blanks,
// and {0x04} in Binary(2) becomes "0400". Longer values are never cut, integers outside the column
// type pass unchanged, and text that is not a number or a datetime becomes NULL.
TEST(ColumnEncoderTest, ValuesTravelWholeAndAsSqlServerShapesThem) {
    // At 5000 characters, longer than the 4000 declared for nvarchar, this shows long values
    // travel whole.
    const std::string longText(5000, 'q');
    struct Case {
        const char* what;
        ColumnInfo column;
        Value value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nchar is blank-padded",
         {"status", ColumnType::NChar, 10, true},
         std::string("sleeping"),
         "sleeping  "},
        {"nchar never cuts a longer value",
         {"c", ColumnType::NChar, 3, true},
         std::string("runnable"),
         "runnable"},
        {"varchar longer than declared",
         {"c", ColumnType::VarChar, 4, true},
         std::string("APPSRV01 (52)"),
         "APPSRV01 (52)"},
        {"varchar in Windows-1252",
         {"c", ColumnType::VarChar, 20, true},
         std::string("Müller €"),
         "Müller €"},
        {"varchar of unknown length", {"c", ColumnType::VarChar, 0, true}, std::string("x"), "x"},
        {"nvarchar beyond 4000 characters",
         {"c", ColumnType::NVarChar, 4000, true},
         longText,
         longText},
        {"ntext", {"EventInfo", ColumnType::NText, 0, true}, longText, longText},
        {"ntext null", {"EventInfo", ColumnType::NText, 0, true}, Value{}, "NULL"},
        {"nvarchar non-Latin", {"c", ColumnType::NVarChar, 10, true}, std::string("日本"), "日本"},
        {"char padded", {"c", ColumnType::Char, 4, true}, std::string("ab"), "ab  "},
        {"binary padded",
         {"waittype", ColumnType::Binary, 2, false},
         std::vector<uint8_t>{0x04},
         "0400"},
        {"varbinary", {"sid", ColumnType::VarBinary, 85, true}, std::vector<uint8_t>{1, 2}, "0102"},
        {"bit", {"c", ColumnType::Bit, 0, true}, int64_t{5}, "1"},
        {"tinyint", {"c", ColumnType::TinyInt, 0, true}, int64_t{255}, "255"},
        {"tinyint never wraps a value above 255",
         {"c", ColumnType::TinyInt, 0, true},
         int64_t{300},
         "300"},
        {"tinyint never wraps a negative value",
         {"c", ColumnType::TinyInt, 0, true},
         int64_t{-1},
         "-1"},
        {"smallint", {"spid", ColumnType::SmallInt, 0, false}, int64_t{-2}, "-2"},
        {"int", {"cpu", ColumnType::Int, 0, true}, int64_t{2147483647}, "2147483647"},
        {"bigint beyond 32 bits",
         {"physical_io", ColumnType::BigInt, 0, true},
         int64_t{5000000000},
         "5000000000"},
        {"float", {"c", ColumnType::Float, 0, true}, 0.25, "0.25"},
        {"datetime",
         {"ct", ColumnType::DateTime, 0, true},
         SqlDateTime{45000, 12345},
         "45000:12345"},
        {"int from numeric text", {"c", ColumnType::Int, 0, true}, std::string(" 12 "), "12"},
        {"int from other text is NULL", {"c", ColumnType::Int, 0, true}, std::string("x"), "NULL"},
        {"datetime from text is NULL",
         {"c", ColumnType::DateTime, 0, true},
         std::string("x"),
         "NULL"},
        {"nvarchar from a number", {"c", ColumnType::NVarChar, 10, true}, int64_t{7}, "7"},
        {"sql_variant int", {"c", ColumnType::SqlVariant, 0, true}, int64_t{3}, "3"},
        {"sql_variant bigint",
         {"c", ColumnType::SqlVariant, 0, true},
         int64_t{1} << 40,
         "1099511627776"},
        {"sql_variant float", {"c", ColumnType::SqlVariant, 0, true}, 2.5, "2.5"},
        {"sql_variant nvarchar",
         {"c", ColumnType::SqlVariant, 0, true},
         std::string("16.0.4125.3"),
         "16.0.4125.3"},
        {"sql_variant datetime", {"c", ColumnType::SqlVariant, 0, true}, SqlDateTime{1, 2}, "1:2"},
        {"sql_variant null", {"c", ColumnType::SqlVariant, 0, true}, Value{}, "NULL"},
    };
    // ASSERT stops the test at the first case that yields no row, and c.what labels each failure.
    for (const Case& c : cases) {
        BatchReply reply;
        reply.statements.push_back(Select({c.column}, {{c.value}}));
        const DecodedReply decoded = EncodeBatch(reply);
        ASSERT_EQ(decoded.rows.size(), 1u) << c.what;
        EXPECT_EQ(decoded.rows[0].at(0), c.expected) << c.what;
        EXPECT_EQ(decoded.columns.at(0), c.column.name) << c.what;
    }
}

// Five statements give four DONE tokens, because the empty SET statement gives none. The two-row
// select reports count 2 with the Count flag, the update reports 3, the failed call has the Error
// flag, and the empty select reports 0. Only the last DONE lacks More.
TEST(ReplyEncoderTest, EveryDoneFollowedByMoreTokensCarriesDoneMore) {
    BatchReply reply;
    StatementResult set;  // SET NOCOUNT ON: nothing to report
    reply.statements.push_back(set);
    reply.statements.push_back(
        Select({{"a", ColumnType::Int, 0, true}}, {{int64_t{1}}, {int64_t{2}}}));
    StatementResult update;
    update.rowCount = 3;
    reply.statements.push_back(update);
    StatementResult failed;
    failed.failed = true;
    failed.messages.push_back({2812, 62, 16, "Could not find stored procedure 'x'.", {}, 1});
    reply.statements.push_back(failed);
    reply.statements.push_back(Select({{"b", ColumnType::Int, 0, true}}, {}));

    const DecodedReply batch = EncodeBatch(reply);
    ASSERT_EQ(batch.dones.size(), 4u);
    for (size_t i = 0; i < batch.dones.size(); ++i) {
        const bool last = i + 1 == batch.dones.size();
        EXPECT_EQ(batch.dones[i].token, Token::Done);
        EXPECT_EQ((batch.dones[i].status & DoneStatus::More) != 0, !last) << i;
    }
    EXPECT_EQ(batch.dones[0].status & DoneStatus::Count, DoneStatus::Count);
    EXPECT_EQ(batch.dones[0].count, 2u);
    EXPECT_EQ(batch.dones[1].count, 3u);
    EXPECT_EQ(batch.dones[2].status & DoneStatus::Error, DoneStatus::Error);
    EXPECT_EQ(batch.dones[3].count, 0u);
    ASSERT_EQ(batch.errors.size(), 1u);
    EXPECT_EQ(batch.errors[0].number, 2812);

    ByteWriter out;
    TokenWriter tokens(out, "TESTSERVER");
    // Two RPC replies share one buffer: four DoneInProc tokens and a DoneProc with More|Error for
    // the first, then a lone DoneProc with Final for the empty second one. The return statuses are
    // 1 and then 0, and the output parameter decodes to "1".
    ReplyEncoder::WriteRpc(tokens, reply, {{0, "@handle", int64_t{1}}});
    ReplyEncoder::WriteRpc(tokens, BatchReply{}, {});
    const DecodedReply rpc = DecodeTokens(out.Data());
    ASSERT_EQ(rpc.dones.size(), 6u);
    EXPECT_EQ(rpc.dones[3].token, Token::DoneInProc);
    EXPECT_EQ(rpc.dones[4].token, Token::DoneProc);
    EXPECT_EQ(rpc.dones[4].status, DoneStatus::More | DoneStatus::Error);
    EXPECT_EQ(rpc.dones[5].token, Token::DoneProc);
    EXPECT_EQ(rpc.dones[5].status, DoneStatus::Final);
    EXPECT_EQ(rpc.returnStatuses, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(rpc.returnValues.size(), 1u);
    EXPECT_EQ(rpc.returnValues[0], (std::pair<std::string, std::string>{"@handle", "1"}));
}

// Severity 0 goes out as an info message and severity 11 as an error, and the error alone sets the
// statement's DONE status.
TEST(ReplyEncoderTest, InformationalMessagesAreInfoAndErrorsAreError) {
    BatchReply reply;
    StatementResult statement;
    statement.messages.push_back({2528, 1, 0, "DBCC execution completed.", {}, 1});
    statement.messages.push_back({50000, 1, 11, "something failed", {}, 1});
    reply.statements.push_back(statement);
    const DecodedReply decoded = EncodeBatch(reply);
    ASSERT_EQ(decoded.infos.size(), 1u);
    EXPECT_EQ(decoded.infos[0].number, 2528);
    ASSERT_EQ(decoded.errors.size(), 1u);
    EXPECT_EQ(decoded.errors[0].severity, 11);
    ASSERT_EQ(decoded.dones.size(), 1u);
    EXPECT_EQ(decoded.dones[0].status, DoneStatus::Error);  // an error is never reported as success
}

// Both ends of a connected socket pair.
struct SocketPair {
    int server = -1;
    int client = -1;
    // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions returning
    // void, which a constructor is not.
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        server = fds[0];
        client = fds[1];
    }
    // Tests that close the client themselves set it to -1, so it is not closed twice.
    ~SocketPair() {
        ::close(server);
        if (client >= 0) {
            ::close(client);
        }
    }
    // A short write fails the test; nothing reads concurrently, so the socket buffer must hold all
    // the bytes.
    void Write(const std::vector<uint8_t>& bytes) const {
        ASSERT_EQ(::write(client, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

// Each 512-byte packet has an 8-byte header and 504 body bytes, so 1200 bytes split as 504 + 504 +
// 192, giving lengths 512, 512 and 200. The header holds the type, the status with 0x01 marking
// the last packet, the big-endian length including the header, and the spid in bytes 4 and 5.
TEST(PacketChannelTest, SplitsRepliesAtThePacketSizeWithTheSpidInEveryHeader) {
    SocketPair pair;
    PacketChannel channel(pair.server);
    channel.SetPacketSize(512);
    channel.SetSpid(53);
    std::vector<uint8_t> payload(1200);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i);
    }
    channel.Send(PacketType::TabularResult, payload);

    std::vector<uint8_t> received;
    std::vector<size_t> lengths;
    for (bool last = false; !last;) {
        uint8_t header[8];
        ASSERT_EQ(::read(pair.client, header, 8), 8);
        EXPECT_EQ(header[0], PacketType::TabularResult);
        EXPECT_EQ((header[4] << 8) | header[5], 53);
        last = header[1] & 0x01;
        const size_t length = static_cast<size_t>((header[2] << 8) | header[3]);
        lengths.push_back(length);
        std::vector<uint8_t> body(length - 8);
        size_t got = 0;
        // A stream read may return fewer bytes than asked, so reads repeat until the body is full.
        while (got < body.size()) {
            got += static_cast<size_t>(::read(pair.client, body.data() + got, body.size() - got));
        }
        received.insert(received.end(), body.begin(), body.end());
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{512, 512, 200}));
    EXPECT_EQ(received, payload);
}

// The length field is written as given, independent of bodySize, so tests can build headers that
// do not match their body; the spid is 0, the packet id is 1, and the body is a filler byte.
std::vector<uint8_t> Packet(uint8_t type, uint8_t status, size_t length, size_t bodySize) {
    std::vector<uint8_t> bytes = {
        type, status, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0, 0, 1, 0};
    bytes.resize(8 + bodySize, 0x41);
    return bytes;
}

// Status 0 and then 1 join two packets into one 150-byte message; a close between messages yields
// no message instead of an exception.
TEST(PacketChannelTest, ReassemblesMessagesAndRejectsBadFraming) {
    {
        SocketPair pair;
        PacketChannel channel(pair.server);
        auto first = Packet(PacketType::SqlBatch, 0, 108, 100);
        auto second = Packet(PacketType::SqlBatch, 1, 58, 50);
        first.insert(first.end(), second.begin(), second.end());
        pair.Write(first);
        const auto message = channel.ReadMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->payload.size(), 150u);
        ::close(pair.client);
        pair.client = -1;
        EXPECT_FALSE(channel.ReadMessage());  // closed between messages
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t negotiated;
    };
    // A non-final SqlBatch packet followed by a final Rpc packet.
    auto typeChange = Packet(PacketType::SqlBatch, 0, 20, 12);
    const auto rpc = Packet(PacketType::Rpc, 1, 20, 12);
    typeChange.insert(typeChange.end(), rpc.begin(), rpc.end());
    // Each case must throw ProtocolError: a length of 4 is below the 8-byte header, and 4097
    // exceeds the negotiated 4096.
    const std::vector<Case> cases = {
        {"length below the header size", Packet(PacketType::SqlBatch, 1, 4, 0), 4096},
        {"packet larger than negotiated", Packet(PacketType::SqlBatch, 1, 4097, 4089), 4096},
        {"packet type changes inside a message", typeChange, 4096},
    };
    for (const Case& c : cases) {
        SocketPair pair;
        PacketChannel channel(pair.server);
        channel.SetPacketSize(c.negotiated);
        pair.Write(c.bytes);
        EXPECT_THROW(channel.ReadMessage(), ProtocolError) << c.what;
    }
    // The header claims 100 bytes but only 10 arrive before the close, so a close in the middle of
    // a message is reported as ConnectionLost.
    SocketPair cut;
    PacketChannel channel(cut.server);
    cut.Write(Packet(PacketType::SqlBatch, 1, 100, 10));
    ::close(cut.client);
    cut.client = -1;
    EXPECT_THROW(channel.ReadMessage(), ConnectionLost);
}

}  // namespace
}  // namespace qsim
