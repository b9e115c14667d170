#include "tds/ParameterDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tds/ProtocolError.h"
#include "tds/TextCodec.h"

namespace qsim {
namespace {

namespace T {
constexpr uint8_t Null = 0x1F;
constexpr uint8_t Int1 = 0x30;
constexpr uint8_t Bit = 0x32;
constexpr uint8_t Int2 = 0x34;
constexpr uint8_t Int4 = 0x38;
constexpr uint8_t DateTim4 = 0x3A;
constexpr uint8_t Flt4 = 0x3B;
constexpr uint8_t Money = 0x3C;
constexpr uint8_t DateTime = 0x3D;
constexpr uint8_t Flt8 = 0x3E;
constexpr uint8_t Money4 = 0x7A;
constexpr uint8_t Int8 = 0x7F;
constexpr uint8_t Guid = 0x24;
constexpr uint8_t IntN = 0x26;
constexpr uint8_t Decimal = 0x37;
constexpr uint8_t Numeric = 0x3F;
constexpr uint8_t BitN = 0x68;
constexpr uint8_t DecimalN = 0x6A;
constexpr uint8_t NumericN = 0x6C;
constexpr uint8_t FltN = 0x6D;
constexpr uint8_t MoneyN = 0x6E;
constexpr uint8_t DateTimeN = 0x6F;
constexpr uint8_t DateN = 0x28;
constexpr uint8_t TimeN = 0x29;
constexpr uint8_t DateTime2N = 0x2A;
constexpr uint8_t DateTimeOffsetN = 0x2B;
constexpr uint8_t Char = 0x2F;
constexpr uint8_t VarChar = 0x27;
constexpr uint8_t Binary = 0x2D;
constexpr uint8_t VarBinary = 0x25;
constexpr uint8_t BigVarBinary = 0xA5;
constexpr uint8_t BigVarChar = 0xA7;
constexpr uint8_t BigBinary = 0xAD;
constexpr uint8_t BigChar = 0xAF;
constexpr uint8_t NVarChar = 0xE7;
constexpr uint8_t NChar = 0xEF;
constexpr uint8_t Xml = 0xF1;
constexpr uint8_t Udt = 0xF0;
constexpr uint8_t Text = 0x23;
constexpr uint8_t Image = 0x22;
constexpr uint8_t NText = 0x63;
constexpr uint8_t Variant = 0x62;
}  // namespace T

constexpr int32_t kDaysFrom0001To1900 = 693595;
constexpr uint32_t kTicksPerDay = 300u * 86400u;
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
    enum class Length { Fixed, Byte, Short, Long, Plp, Variant } length = Length::Fixed;
    size_t fixedSize = 0;
    uint8_t scale = 0;
};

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
        return static_cast<double>(SignExtend(LittleEndian(data), 4)) / 10000.0;
    }
    if (data.size() == 8) {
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
    const double seconds = static_cast<double>(LittleEndian(data)) / std::pow(10.0, scale);
    const auto ticks = static_cast<uint32_t>(std::llround(seconds * 300.0));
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
    const bool positive = data[0] == 1;
    const auto magnitude = data.subspan(1);
    bool fitsInteger = scale == 0 && magnitude.size() <= 8;
    if (fitsInteger) {
        const uint64_t raw = LittleEndian(magnitude);
        if (raw <= static_cast<uint64_t>(INT64_MAX)) {
            const auto v = static_cast<int64_t>(raw);
            return positive ? v : -v;
        }
    }
    double value = 0;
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
            return IntegerValue(data, type.kind == Kind::Unsigned);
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
            const size_t timeSize = data.size() - 3 - extra;
            SqlDateTime value{DateDays(data.subspan(timeSize, 3)),
                              TimeTicks(data.first(timeSize), type.scale)};
            if (extra) {  // stored as UTC; the offset in minutes gives the local time
                const int64_t offset = SignExtend(LittleEndian(data.subspan(timeSize + 3)), 2);
                int64_t ticks = int64_t{value.ticks} + offset * 60 * 300;
                int64_t days = value.days + ticks / kTicksPerDay;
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
            return TextCodec::Cp1252ToUtf8(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        case Kind::Unicode:
            return TextCodec::Utf16LeBytesToUtf8(data);
        case Kind::Bytes:
            return std::vector<uint8_t>(data.begin(), data.end());
    }
    return {};
}

TypeInfo ReadTypeInfo(ByteReader& reader, uint8_t type) {
    using L = TypeInfo::Length;
    auto fixed = [](Kind kind, size_t size) { return TypeInfo{kind, L::Fixed, size, 0}; };
    auto byteLen = [&reader](Kind kind) {
        reader.U8();  // maximum length
        return TypeInfo{kind, L::Byte, 0, 0};
    };
    auto shortLen = [&reader](Kind kind, bool collation) {
        const uint16_t maxLength = reader.U16();
        if (collation) {
            reader.Skip(5);
        }
        return TypeInfo{kind, maxLength == 0xFFFF ? L::Plp : L::Short, 0, 0};
    };
    switch (type) {
        case T::Null:
            return fixed(Kind::Bytes, 0);
        case T::Int1:
            return fixed(Kind::Unsigned, 1);
        case T::Bit:
            return fixed(Kind::Unsigned, 1);
        case T::Int2:
            return fixed(Kind::Integer, 2);
        case T::Int4:
            return fixed(Kind::Integer, 4);
        case T::Int8:
            return fixed(Kind::Integer, 8);
        case T::Flt4:
            return fixed(Kind::Float, 4);
        case T::Flt8:
            return fixed(Kind::Float, 8);
        case T::Money4:
            return fixed(Kind::Money, 4);
        case T::Money:
            return fixed(Kind::Money, 8);
        case T::DateTim4:
            return fixed(Kind::DateTime, 4);
        case T::DateTime:
            return fixed(Kind::DateTime, 8);
        case T::IntN: {
            TypeInfo info = byteLen(Kind::Integer);
            return info;
        }
        case T::BitN:
            return byteLen(Kind::Unsigned);
        case T::FltN:
            return byteLen(Kind::Float);
        case T::MoneyN:
            return byteLen(Kind::Money);
        case T::DateTimeN:
            return byteLen(Kind::DateTime);
        case T::Guid:
            return byteLen(Kind::Guid);
        case T::Char:
        case T::VarChar:
            return byteLen(Kind::Ansi);
        case T::Binary:
        case T::VarBinary:
            return byteLen(Kind::Bytes);
        case T::Decimal:
        case T::Numeric:
        case T::DecimalN:
        case T::NumericN: {
            reader.U8();  // maximum length
            reader.U8();  // precision
            TypeInfo info{Kind::Decimal, L::Byte, 0, reader.U8()};
            return info;
        }
        case T::DateN:
            return TypeInfo{Kind::Date, L::Byte, 0, 0};
        case T::TimeN:
            return TypeInfo{Kind::Time, L::Byte, 0, reader.U8()};
        case T::DateTime2N:
            return TypeInfo{Kind::DateTime2, L::Byte, 0, reader.U8()};
        case T::DateTimeOffsetN:
            return TypeInfo{Kind::DateTimeOffset, L::Byte, 0, reader.U8()};
        case T::BigVarChar:
        case T::BigChar:
            return shortLen(Kind::Ansi, true);
        case T::NVarChar:
        case T::NChar:
            return shortLen(Kind::Unicode, true);
        case T::BigVarBinary:
        case T::BigBinary:
            return shortLen(Kind::Bytes, false);
        case T::Xml: {
            if (reader.U8() != 0) {  // schema: database, owner, collection
                reader.BVarchar();
                reader.BVarchar();
                reader.UsVarchar();
            }
            return TypeInfo{Kind::Unicode, L::Plp, 0, 0};
        }
        case T::Udt: {
            reader.U16();
            reader.BVarchar();
            reader.BVarchar();
            reader.BVarchar();
            reader.UsVarchar();
            return TypeInfo{Kind::Bytes, L::Plp, 0, 0};
        }
        case T::Text:
        case T::NText: {
            reader.U32();
            reader.Skip(5);
            return TypeInfo{type == T::NText ? Kind::Unicode : Kind::Ansi, L::Long, 0, 0};
        }
        case T::Image:
            reader.U32();
            return TypeInfo{Kind::Bytes, L::Long, 0, 0};
        case T::Variant:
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
    if (total == 0) {
        return {};
    }
    ByteReader instance(reader.Bytes(total));
    const uint8_t baseType = instance.U8();
    const uint8_t propBytes = instance.U8();
    ByteReader properties(instance.Bytes(propBytes));
    TypeInfo type;
    switch (baseType) {
        case T::Int1:
        case T::Bit:
            type.kind = Kind::Unsigned;
            break;
        case T::Int2:
        case T::Int4:
        case T::Int8:
            type.kind = Kind::Integer;
            break;
        case T::Flt4:
        case T::Flt8:
            type.kind = Kind::Float;
            break;
        case T::Money:
        case T::Money4:
            type.kind = Kind::Money;
            break;
        case T::DateTime:
        case T::DateTim4:
            type.kind = Kind::DateTime;
            break;
        case T::Guid:
            type.kind = Kind::Guid;
            break;
        case T::DateN:
            type.kind = Kind::Date;
            break;
        case T::TimeN:
            type.kind = Kind::Time;
            type.scale = properties.U8();
            break;
        case T::DateTime2N:
            type.kind = Kind::DateTime2;
            type.scale = properties.U8();
            break;
        case T::DateTimeOffsetN:
            type.kind = Kind::DateTimeOffset;
            type.scale = properties.U8();
            break;
        case T::DecimalN:
        case T::NumericN:
            type.kind = Kind::Decimal;
            properties.U8();
            type.scale = properties.U8();
            break;
        case T::BigVarChar:
        case T::BigChar:
            type.kind = Kind::Ansi;
            break;
        case T::NVarChar:
        case T::NChar:
            type.kind = Kind::Unicode;
            break;
        case T::BigVarBinary:
        case T::BigBinary:
            type.kind = Kind::Bytes;
            break;
        default:
            throw ProtocolError("unsupported sql_variant base type");
    }
    return Convert(type, instance.Bytes(instance.Remaining()));
}

}  // namespace

Value ParameterDecoder::Read(ByteReader& reader) {
    const uint8_t type = reader.U8();
    const TypeInfo info = ReadTypeInfo(reader, type);
    using L = TypeInfo::Length;
    switch (info.length) {
        case L::Fixed:
            if (info.fixedSize == 0) {
                return {};
            }
            return Convert(info, reader.Bytes(info.fixedSize));
        case L::Byte: {
            const uint8_t size = reader.U8();
            if (size == 0) {
                return {};
            }
            return Convert(info, reader.Bytes(size));
        }
        case L::Short: {
            const uint16_t size = reader.U16();
            if (size == 0xFFFF) {
                return {};
            }
            return Convert(info, reader.Bytes(size));
        }
        case L::Long: {
            const uint32_t size = reader.U32();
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
