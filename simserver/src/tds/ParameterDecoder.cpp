/*
 * Decodes one RPC parameter value. Read takes the type byte, and ReadTypeInfo consumes the rest of
 * TYPE_INFO into a TypeInfo that names the value's kind, its length prefix, fixed size and scale.
 * Read then uses the length form to detect NULL and take the value bytes, including PLP chunks,
 * and Convert turns those bytes into a Value by kind. A sql_variant carries its own base type and
 * properties, which ReadVariant maps onto the same TypeInfo before calling Convert.
 */
#include "tds/ParameterDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tds/ProtocolError.h"
#include "tds/TdsTypes.h"
#include "tds/TextCodec.h"

namespace qsim {
namespace {

// Subtracting this from a day count since 0001-01-01 gives days relative to 1900-01-01, the base
// SqlDateTime uses; 693595 itself becomes 0.
constexpr int32_t kDaysFrom0001To1900 = 693595;
// A day has 300 ticks per second, so 25,920,000 ticks.
constexpr uint32_t kTicksPerDay = 300u * 86400u;
// A PLP total of all one bits marks a NULL value.
constexpr uint64_t kPlpNull = ~uint64_t{0};
constexpr uint32_t kPlpTerminator = 0;

enum class Kind {
    Integer,
    Unsigned,
    Float,
    Money,
    DateTime,
    Decimal,
    Date,
    Time,
    DateTime2,
    DateTimeOffset,
    Guid,
    Ansi,
    Unicode,
    Bytes
};

// What TYPE_INFO said: how to interpret the value and how its length is carried.
struct TypeInfo {
    Kind kind = Kind::Bytes;
    // Fixed has no prefix; Byte, Short and Long are 1-, 2- and 4-byte length prefixes; Plp is
    // chunked; Variant is a sql_variant instance.
    enum class Length { Fixed, Byte, Short, Long, Plp, Variant } length = Length::Fixed;
    size_t fixedSize = 0;
    uint8_t scale = 0;
};

// Reads from the last byte back, so {0x34, 0x12} gives 0x1234.
uint64_t LittleEndian(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

int64_t SignExtend(uint64_t value, size_t bytes) {
    if (bytes >= 8) {
        return static_cast<int64_t>(value);
    }
    // Flipping and then subtracting the sign bit extends it. For 1 byte, 0xFF gives (0x7F - 0x80)
    // = -1, and 0x7F gives (0xFF - 0x80) = 127.
    const uint64_t sign = uint64_t{1} << (8 * bytes - 1);
    return static_cast<int64_t>((value ^ sign) - sign);
}

Value IntegerValue(std::span<const uint8_t> data, bool isUnsigned) {
    switch (data.size()) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const uint64_t raw = LittleEndian(data);
            // An unsigned 8-byte value is cast straight to int64_t.
            return isUnsigned ? static_cast<int64_t>(raw) : SignExtend(raw, data.size());
        }
        default:
            throw ProtocolError("bad integer size " + std::to_string(data.size()));
    }
}

Value FloatValue(std::span<const uint8_t> data) {
    if (data.size() == 4) {
        const auto bits = static_cast<uint32_t>(LittleEndian(data));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return static_cast<double>(f);
    }
    if (data.size() == 8) {
        const uint64_t bits = LittleEndian(data);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    throw ProtocolError("bad float size");
}

Value MoneyValue(std::span<const uint8_t> data) {
    if (data.size() == 4) {
        // Money is stored in ten-thousandths, so a raw 100000 gives 10.0.
        return static_cast<double>(SignExtend(LittleEndian(data), 4)) / 10000.0;
    }
    if (data.size() == 8) {
        // 8-byte money puts the high 32 bits first, each half little-endian, so the halves are
        // swapped back before combining.
        const uint64_t high = LittleEndian(data.first(4));
        const uint64_t low = LittleEndian(data.subspan(4));
        return static_cast<double>(static_cast<int64_t>((high << 32) | low)) / 10000.0;
    }
    throw ProtocolError("bad money size");
}

Value DateTimeValue(std::span<const uint8_t> data) {
    if (data.size() == 4) {  // smalldatetime: days and minutes
        const auto days = static_cast<int32_t>(LittleEndian(data.first(2)));
        const auto minutes = static_cast<uint32_t>(LittleEndian(data.subspan(2)));
        // smalldatetime minutes become 1/300 s ticks, for example 90 minutes giving 90 × 60 × 300
        // = 1,620,000.
        return SqlDateTime{days, minutes * 60u * 300u};
    }
    if (data.size() == 8) {
        const auto days = static_cast<int32_t>(LittleEndian(data.first(4)));
        const auto ticks = static_cast<uint32_t>(LittleEndian(data.subspan(4)));
        return SqlDateTime{days, ticks};
    }
    throw ProtocolError("bad datetime size");
}

// time(n): 3 to 5 bytes of 10^-scale seconds since midnight, as 1/300 s ticks.
uint32_t TimeTicks(std::span<const uint8_t> data, uint8_t scale) {
    if (scale > 7 || data.size() < 3 || data.size() > 5) {
        throw ProtocolError("bad time value");
    }
    // With scale 7, a raw 10,000,000 is 1 second, which gives 300 ticks.
    const double seconds = static_cast<double>(LittleEndian(data)) / std::pow(10.0, scale);
    const auto ticks = static_cast<uint32_t>(std::llround(seconds * 300.0));
    // Rounding can reach a full day, so the result is capped at the last tick of the day to avoid
    // rolling into the next date.
    return std::min(ticks, kTicksPerDay - 1);
}

int32_t DateDays(std::span<const uint8_t> data) {
    if (data.size() != 3) {
        throw ProtocolError("bad date value");
    }
    return static_cast<int32_t>(LittleEndian(data)) - kDaysFrom0001To1900;
}

Value DecimalValue(std::span<const uint8_t> data, uint8_t scale) {
    if (data.empty() || data.size() > 17) {
        throw ProtocolError("bad decimal value");
    }
    // The first byte is the sign, with 1 meaning positive; the rest is the magnitude, least
    // significant byte first.
    const bool positive = data[0] == 1;
    const auto magnitude = data.subspan(1);
    // Only scale-0 values of up to 8 bytes that fit int64_t stay integers; anything else becomes a
    // double and may lose precision.
    bool fitsInteger = scale == 0 && magnitude.size() <= 8;
    if (fitsInteger) {
        const uint64_t raw = LittleEndian(magnitude);
        if (raw <= static_cast<uint64_t>(INT64_MAX)) {
            const auto v = static_cast<int64_t>(raw);
            return positive ? v : -v;
        }
    }
    double value = 0;
    // For example, sign 0 with magnitude bytes 0x39 0x30 and scale 2 gives 12345, then 123.45,
    // returned as -123.45.
    for (size_t i = magnitude.size(); i-- > 0;) {
        value = value * 256.0 + magnitude[i];
    }
    value /= std::pow(10.0, scale);
    return positive ? value : -value;
}

Value GuidValue(std::span<const uint8_t> d) {
    if (d.size() != 16) {
        throw ProtocolError("bad uniqueidentifier value");
    }
    char text[37];
    // The first three groups are stored little-endian and are printed byte-reversed; the last two
    // groups are printed in stored order.
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", d[3],
                  d[2], d[1], d[0], d[5], d[4], d[7], d[6], d[8], d[9], d[10], d[11], d[12], d[13],
                  d[14], d[15]);
    return std::string(text);
}

Value Convert(const TypeInfo& type, std::span<const uint8_t> data) {
    switch (type.kind) {
        case Kind::Integer:
        case Kind::Unsigned:
            // tinyint is the one unsigned integer type: 0..255, whatever the type code.
            return IntegerValue(data, type.kind == Kind::Unsigned || data.size() == 1);
        case Kind::Float:
            return FloatValue(data);
        case Kind::Money:
            return MoneyValue(data);
        case Kind::DateTime:
            return DateTimeValue(data);
        case Kind::Decimal:
            return DecimalValue(data, type.scale);
        case Kind::Date:
            return SqlDateTime{DateDays(data), 0};
        case Kind::Time:
            return SqlDateTime{0, TimeTicks(data, type.scale)};
        case Kind::DateTime2:
        case Kind::DateTimeOffset: {
            const size_t extra = type.kind == Kind::DateTimeOffset ? 2 : 0;
            if (data.size() < 3 + 3 + extra) {
                throw ProtocolError("bad datetime2 value");
            }
            // The time comes first with a length set by the scale, followed by 3 date bytes and,
            // for datetimeoffset, a 2-byte offset.
            const size_t timeSize = data.size() - 3 - extra;
            SqlDateTime value{DateDays(data.subspan(timeSize, 3)),
                              TimeTicks(data.first(timeSize), type.scale)};
            if (extra) {  // stored as UTC; the offset in minutes gives the local time
                const int64_t offset = SignExtend(LittleEndian(data.subspan(timeSize + 3)), 2);
                int64_t ticks = int64_t{value.ticks} + offset * 60 * 300;
                int64_t days = value.days + ticks / kTicksPerDay;
                // The offset is added in ticks. For example, UTC 23:00 (24,840,000) plus 120
                // minutes (2,160,000) gives 27,000,000, which becomes the next day at 1,080,000
                // (01:00). C++ % keeps the sign of a negative total, which the branch below moves
                // into the previous day.
                ticks %= kTicksPerDay;
                if (ticks < 0) {
                    ticks += kTicksPerDay;
                    --days;
                }
                value = SqlDateTime{static_cast<int32_t>(days), static_cast<uint32_t>(ticks)};
            }
            return value;
        }
        case Kind::Guid:
            return GuidValue(data);
        case Kind::Ansi:
            // Single-byte text is taken as code page 1252 and converted to UTF-8.
            return TextCodec::Cp1252ToUtf8(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        case Kind::Unicode:
            return TextCodec::Utf16LeBytesToUtf8(data);
        case Kind::Bytes:
            return std::vector<uint8_t>(data.begin(), data.end());
    }
    // A default Value is what Read also returns for NULL.
    return {};
}

TypeInfo ReadTypeInfo(ByteReader& reader, uint8_t type) {
    using L = TypeInfo::Length;
    // Each helper consumes the TYPE_INFO bytes that follow the type code and records how the
    // value's length is carried.
    auto fixed = [](Kind kind, size_t size) { return TypeInfo{kind, L::Fixed, size, 0}; };
    auto byteLen = [&reader](Kind kind) {
        // The declared maximum is read only to advance past it; the actual size comes with the
        // value.
        reader.U8();  // maximum length
        return TypeInfo{kind, L::Byte, 0, 0};
    };
    auto shortLen = [&reader](Kind kind, bool collation) {
        const uint16_t maxLength = reader.U16();
        if (collation) {
            // Character types carry a 5-byte collation, which is skipped, so text is decoded by
            // kind alone.
            reader.Skip(5);
        }
        // A declared maximum of 0xFFFF marks a (max) type, whose value comes as PLP chunks.
        return TypeInfo{kind, maxLength == 0xFFFF ? L::Plp : L::Short, 0, 0};
    };
    switch (type) {
        case TdsType::Null:
            // The NULL type has no value bytes; a fixed size of 0 makes Read return NULL.
            return fixed(Kind::Bytes, 0);
        case TdsType::Int1:
            return fixed(Kind::Unsigned, 1);
        case TdsType::Bit:
            return fixed(Kind::Unsigned, 1);
        case TdsType::Int2:
            return fixed(Kind::Integer, 2);
        case TdsType::Int4:
            return fixed(Kind::Integer, 4);
        case TdsType::Int8:
            return fixed(Kind::Integer, 8);
        case TdsType::Flt4:
            return fixed(Kind::Float, 4);
        case TdsType::Flt8:
            return fixed(Kind::Float, 8);
        case TdsType::Money4:
            return fixed(Kind::Money, 4);
        case TdsType::Money:
            return fixed(Kind::Money, 8);
        case TdsType::DateTim4:
            return fixed(Kind::DateTime, 4);
        case TdsType::DateTime:
            return fixed(Kind::DateTime, 8);
        case TdsType::IntN:
            // A one-byte INTN is a tinyint, which is unsigned (Convert sees the size).
            return byteLen(Kind::Integer);
        case TdsType::BitN:
            return byteLen(Kind::Unsigned);
        case TdsType::FltN:
            return byteLen(Kind::Float);
        case TdsType::MoneyN:
            return byteLen(Kind::Money);
        case TdsType::DateTimeN:
            return byteLen(Kind::DateTime);
        case TdsType::Guid:
            return byteLen(Kind::Guid);
        case TdsType::Char:
        case TdsType::VarChar:
            return byteLen(Kind::Ansi);
        case TdsType::Binary:
        case TdsType::VarBinary:
            return byteLen(Kind::Bytes);
        case TdsType::Decimal:
        case TdsType::Numeric:
        case TdsType::DecimalN:
        case TdsType::NumericN: {
            // Only the scale is kept; the maximum length and precision are read to advance the
            // reader.
            reader.U8();  // maximum length
            reader.U8();  // precision
            TypeInfo info{Kind::Decimal, L::Byte, 0, reader.U8()};
            return info;
        }
        case TdsType::DateN:
            return TypeInfo{Kind::Date, L::Byte, 0, 0};
        case TdsType::TimeN:
            return TypeInfo{Kind::Time, L::Byte, 0, reader.U8()};
        case TdsType::DateTime2N:
            return TypeInfo{Kind::DateTime2, L::Byte, 0, reader.U8()};
        case TdsType::DateTimeOffsetN:
            return TypeInfo{Kind::DateTimeOffset, L::Byte, 0, reader.U8()};
        case TdsType::BigVarChar:
        case TdsType::BigChar:
            return shortLen(Kind::Ansi, true);
        case TdsType::NVarChar:
        case TdsType::NChar:
            return shortLen(Kind::Unicode, true);
        case TdsType::BigVarBinary:
        case TdsType::BigBinary:
            return shortLen(Kind::Bytes, false);
        case TdsType::Xml: {
            // A nonzero byte means three schema names follow; they are read and dropped.
            if (reader.U8() != 0) {  // schema: database, owner, collection
                reader.BVarchar();
                reader.BVarchar();
                reader.UsVarchar();
            }
            return TypeInfo{Kind::Unicode, L::Plp, 0, 0};
        }
        case TdsType::Udt: {
            // The maximum length and four name fields are read and dropped; the value then arrives
            // as PLP.
            reader.U16();
            reader.BVarchar();
            reader.BVarchar();
            reader.BVarchar();
            reader.UsVarchar();
            return TypeInfo{Kind::Bytes, L::Plp, 0, 0};
        }
        case TdsType::Text:
        case TdsType::NText: {
            // The 4-byte maximum length and the 5-byte collation are skipped.
            reader.U32();
            reader.Skip(5);
            return TypeInfo{type == TdsType::NText ? Kind::Unicode : Kind::Ansi, L::Long, 0, 0};
        }
        case TdsType::Image:
            reader.U32();
            return TypeInfo{Kind::Bytes, L::Long, 0, 0};
        case TdsType::SsVariant:
            reader.U32();
            return TypeInfo{Kind::Bytes, L::Variant, 0, 0};
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", type);
            throw ProtocolError(std::string("unsupported parameter type ") + hex);
        }
    }
}

std::vector<uint8_t> ReadPlp(ByteReader& reader, bool& isNull) {
    const uint64_t total = reader.U64();
    isNull = total == kPlpNull;
    std::vector<uint8_t> data;
    if (isNull) {
        return data;
    }
    for (;;) {
        // Chunks are appended until a zero-length chunk. The declared total serves only to mark
        // NULL and is not compared with the data.
        const uint32_t chunk = reader.U32();
        if (chunk == kPlpTerminator) {
            return data;
        }
        const auto bytes = reader.Bytes(chunk);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
}

Value ReadVariant(ByteReader& reader) {
    const uint32_t total = reader.U32();
    // A zero instance length is a NULL sql_variant.
    if (total == 0) {
        return {};
    }
    ByteReader instance(reader.Bytes(total));
    const uint8_t baseType = instance.U8();
    const uint8_t propBytes = instance.U8();
    // The properties get their own reader, so property bytes that are not read, such as a
    // collation, are still skipped before the value.
    ByteReader properties(instance.Bytes(propBytes));
    TypeInfo type;
    switch (baseType) {
        case TdsType::Int1:
        case TdsType::Bit:
            type.kind = Kind::Unsigned;
            break;
        case TdsType::Int2:
        case TdsType::Int4:
        case TdsType::Int8:
            type.kind = Kind::Integer;
            break;
        case TdsType::Flt4:
        case TdsType::Flt8:
            type.kind = Kind::Float;
            break;
        case TdsType::Money:
        case TdsType::Money4:
            type.kind = Kind::Money;
            break;
        case TdsType::DateTime:
        case TdsType::DateTim4:
            type.kind = Kind::DateTime;
            break;
        case TdsType::Guid:
            type.kind = Kind::Guid;
            break;
        case TdsType::DateN:
            type.kind = Kind::Date;
            break;
        case TdsType::TimeN:
            type.kind = Kind::Time;
            type.scale = properties.U8();
            break;
        case TdsType::DateTime2N:
            type.kind = Kind::DateTime2;
            type.scale = properties.U8();
            break;
        case TdsType::DateTimeOffsetN:
            type.kind = Kind::DateTimeOffset;
            type.scale = properties.U8();
            break;
        case TdsType::DecimalN:
        case TdsType::NumericN:
            type.kind = Kind::Decimal;
            // Decimal properties are precision then scale; only the scale is kept.
            properties.U8();
            type.scale = properties.U8();
            break;
        case TdsType::BigVarChar:
        case TdsType::BigChar:
            type.kind = Kind::Ansi;
            break;
        case TdsType::NVarChar:
        case TdsType::NChar:
            type.kind = Kind::Unicode;
            break;
        case TdsType::BigVarBinary:
        case TdsType::BigBinary:
            type.kind = Kind::Bytes;
            break;
        default:
            throw ProtocolError("unsupported sql_variant base type");
    }
    // Whatever follows the properties inside the instance is the value.
    return Convert(type, instance.Bytes(instance.Remaining()));
}

}  // namespace

Value ParameterDecoder::Read(ByteReader& reader) {
    const uint8_t type = reader.U8();
    const TypeInfo info = ReadTypeInfo(reader, type);
    using L = TypeInfo::Length;
    switch (info.length) {
        case L::Fixed:
            // Only the NULL type has fixed size 0.
            if (info.fixedSize == 0) {
                return {};
            }
            return Convert(info, reader.Bytes(info.fixedSize));
        case L::Byte: {
            const uint8_t size = reader.U8();
            // For these byte-prefixed types a length of 0 means NULL.
            if (size == 0) {
                return {};
            }
            return Convert(info, reader.Bytes(size));
        }
        case L::Short: {
            const uint16_t size = reader.U16();
            // 0xFFFF as a 2-byte length means NULL.
            if (size == 0xFFFF) {
                return {};
            }
            return Convert(info, reader.Bytes(size));
        }
        case L::Long: {
            const uint32_t size = reader.U32();
            // 0xFFFFFFFF as a 4-byte length means NULL.
            if (size == 0xFFFFFFFF) {
                return {};
            }
            return Convert(info, reader.Bytes(size));
        }
        case L::Plp: {
            bool isNull = false;
            const std::vector<uint8_t> data = ReadPlp(reader, isNull);
            if (isNull) {
                return {};
            }
            return Convert(info, data);
        }
        case L::Variant:
            return ReadVariant(reader);
    }
    return {};
}

}  // namespace qsim
