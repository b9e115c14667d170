/*
 * Checks how a TSqlField turns its one stored value into each requested kind. NULL reads as the
 * zero of every kind, and numbers, text and date-times convert into each other as the cases table
 * sets out. Text that does not parse, or an integer too wide for 32 bits, throws OdbcError instead
 * of giving a partial value.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/SqlField.h"
#include "platform/DateTime.h"

namespace quenvar {
namespace {

TEST(SqlField, NullReadsAsZeroEmptyOrFalse) {
    const TSqlField null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.AsInteger(), 0);
    EXPECT_EQ(null.AsInt64(), 0);
    EXPECT_EQ(null.AsString(), "");
    EXPECT_EQ(null.AsDateTime(), 0.0);
    EXPECT_FALSE(null.AsBoolean());
}

TEST(SqlField, ConvertsBetweenKinds) {
    const TDateTime when = EncodeDateTime({2026, 12, 12, 10, 15, 30, 997});
    // Each row names one stored value and what it must read as. Floats and decimal text are
    // truncated for AsInt64, so 2.75 gives 2 and "1.5" gives 1. Text keeps its blanks for
    // AsString, but the blanks do not stop the number parse. Of these rows, only zero reads as
    // false.
    const struct {
        const char* what;
        TSqlField field;
        int64_t asInt64;
        const char* asString;
        bool asBoolean;
    } cases[] = {
        {"integer", TSqlField::FromInteger(42), 42, "42", true},
        {"bigint past 2^31", TSqlField::FromInteger(3000000000LL), 3000000000LL, "3000000000",
         true},
        {"zero", TSqlField::FromInteger(0), 0, "0", false},
        {"text number with blanks", TSqlField::FromText(" 17 "), 17, " 17 ", true},
        {"text decimal", TSqlField::FromText("1.5"), 1, "1.5", true},
        {"float", TSqlField::FromFloat(2.75), 2, "2.75", true},
        {"date-time", TSqlField::FromDateTime(when), 46368, "2026-12-12 10:15:30.997", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.field.AsInt64(), c.asInt64);
        EXPECT_EQ(c.field.AsString(), c.asString);
        EXPECT_EQ(c.field.AsBoolean(), c.asBoolean);
    }
    // Text parses back into a date-time either with its milliseconds or as a bare date. Boolean
    // text is accepted in upper or lower case, as TRUE and false show.
    EXPECT_DOUBLE_EQ(TSqlField::FromText("2026-12-12 10:15:30.997").AsDateTime(), when);
    EXPECT_DOUBLE_EQ(TSqlField::FromText("2026-12-12").AsDateTime(), EncodeDate(2026, 12, 12));
    EXPECT_TRUE(TSqlField::FromText("TRUE").AsBoolean());
    EXPECT_FALSE(TSqlField::FromText("false").AsBoolean());
}

TEST(SqlField, ImpossibleConversionsThrowInsteadOfGuessing) {
    EXPECT_THROW(TSqlField::FromText("abc").AsInteger(), OdbcError);
    EXPECT_THROW(TSqlField::FromText("12abc").AsInt64(), OdbcError);
    EXPECT_THROW(TSqlField::FromText("maybe").AsBoolean(), OdbcError);
    // Month 13 must fail the parse, not roll over into the next year.
    EXPECT_THROW(TSqlField::FromText("2026-13-01").AsDateTime(), OdbcError);
    // A 64-bit value is not silently cut to 32 bits.
    EXPECT_THROW(TSqlField::FromInteger(3000000000LL).AsInteger(), OdbcError);
}

}  // namespace
}  // namespace quenvar
