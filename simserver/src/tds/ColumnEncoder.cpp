/*
 * Chooses a TDS wire form for each result column and encodes values in it. ForColumn maps integer,
 * bit, float, datetime and sql_variant types to fixed encodings. For character and binary types it
 * scans all rows for the longest value, then picks either a short length-prefixed form of up to
 * 8000 bytes, padded for fixed types, or PLP for longer or unbounded columns. WriteTypeInfo emits
 * the metadata for that choice. WriteValue converts each row value loosely between integers,
 * doubles, text and bytes, and writes NULL when no conversion applies.
 */
#include "tds/ColumnEncoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "tds/TdsTypes.h"
#include "tds/TextCodec.h"
#include "tds/TokenWriter.h"

namespace qsim {
namespace {

// The largest byte length a non-PLP character or binary column may declare.
constexpr uint32_t kMaxShortBytes = 8000;
constexpr uint16_t kPlpMarker = 0xFFFF;
constexpr uint16_t kShortNull = 0xFFFF;
// An all-ones 64-bit length marks a NULL PLP value.
constexpr uint64_t kPlpNull = ~uint64_t{0};
constexpr uint32_t kVariantMaxLength = 8009;

// Doubles are truncated toward zero only when finite and below 9.2e18 in magnitude, which keeps
// the cast within int64. Strings convert only when the whole space-trimmed text is a decimal
// integer: " 42 " gives 42, while "4x" gives nullopt.
std::optional<int64_t> AsInteger(const Value& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) {
            return static_cast<int64_t>(*d);
        }
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view text(*s);
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        int64_t parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (ec == std::errc() && !text.empty() && end == text.data() + text.size()) {
            return parsed;
        }
    }
    return std::nullopt;
}

std::optional<double> AsDouble(const Value& value) {
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        try {
            // stod accepts a numeric prefix and ignores trailing text, so "3.5abc" gives 3.5; text
            // with no number, or one out of range, gives nullopt.
            return std::stod(*s);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string DateTimeText(const SqlDateTime& dt) {
    // Civil date from days since 1900-01-01 (Howard Hinnant's algorithm, shifted to 1970).
    const int64_t z = int64_t{dt.days} - 25567 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Ticks are 1/300 s, so multiplying by 10/3 gives milliseconds and the +1 rounds: 2 ticks
    // (6.67 ms) give 7, and 299 ticks give 997.
    const int64_t ms = (int64_t{dt.ticks} * 10 + 1) / 3;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// Integers print in decimal and doubles with 15 significant digits. Datetimes print as yyyy-mm-dd
// hh:mm:ss.mmm and binary as 0x followed by uppercase hex. NULL gives nullopt.
std::optional<std::string> AsText(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", *d);
        return text;
    }
    if (const auto* dt = std::get_if<SqlDateTime>(&value)) {
        return DateTimeText(*dt);
    }
    if (const auto* b = std::get_if<std::vector<uint8_t>>(&value)) {
        std::string text = "0x";
        char hex[3];
        for (const uint8_t byte : *b) {
            std::snprintf(hex, sizeof hex, "%02X", byte);
            text += hex;
        }
        return text;
    }
    return std::nullopt;
}

// Strings give their UTF-8 bytes and integers their eight bytes big-endian, so 1 becomes 00 00 00
// 00 00 00 00 01; doubles, datetimes and NULL give nullopt.
std::optional<std::vector<uint8_t>> AsBytes(const Value& value) {
    if (const auto* b = std::get_if<std::vector<uint8_t>>(&value)) {
        return *b;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return std::vector<uint8_t>(s->begin(), s->end());
    }
    if (const auto* i = std::get_if<int64_t>(&value)) {
        std::vector<uint8_t> bytes;
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(*i >> shift));
        }
        return bytes;
    }
    return std::nullopt;
}

std::vector<uint8_t> AnsiBytes(const std::string& utf8) {
    // Char and varchar values are sent as code page 1252 bytes, one byte per character.
    const std::string cp1252 = TextCodec::Utf8ToCp1252(utf8);
    return {cp1252.begin(), cp1252.end()};
}

std::vector<uint8_t> UnicodeBytes(const std::string& utf8) {
    const std::u16string units = TextCodec::Utf8ToUtf16(utf8);
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// The wire bytes of a character or binary value, nullopt for NULL.
std::optional<std::vector<uint8_t>> WireBytes(ColumnType type, const Value& value) {
    switch (type) {
        case ColumnType::Char:
        case ColumnType::VarChar: {
            auto text = AsText(value);
            return text ? std::optional(AnsiBytes(*text)) : std::nullopt;
        }
        case ColumnType::Binary:
        case ColumnType::VarBinary:
            return AsBytes(value);
        // Every other type reaching here, including nchar, nvarchar and ntext, is sent as UTF-16LE
        // bytes.
        default: {
            auto text = AsText(value);
            return text ? std::optional(UnicodeBytes(*text)) : std::nullopt;
        }
    }
}

// Skips rows too short to have the index and values that give no bytes; returns 0 when every value
// is NULL.
size_t LongestValue(ColumnType type, const std::vector<std::vector<Value>>& rows, size_t index) {
    size_t longest = 0;
    for (const auto& row : rows) {
        if (index < row.size()) {
            if (auto bytes = WireBytes(type, row[index])) {
                longest = std::max(longest, bytes->size());
            }
        }
    }
    return longest;
}

// A PLP value is its total length, one chunk holding all the bytes, and a zero chunk length as
// terminator; an empty value is just the total 0 and the terminator.
void WritePlp(ByteWriter& out, const std::vector<uint8_t>& bytes) {
    out.U64(bytes.size());
    if (!bytes.empty()) {
        out.U32(static_cast<uint32_t>(bytes.size()));
        out.Bytes(bytes);
    }
    out.U32(0);
}

}  // namespace

ColumnEncoder ColumnEncoder::ForColumn(const ColumnInfo& column,
                                       const std::vector<std::vector<Value>>& rows, size_t index) {
    switch (column.type) {
        case ColumnType::Bit:
            return {Wire::BitN, TdsType::BitN, 1};
        case ColumnType::TinyInt: {
            // tinyint is unsigned (0..255): a value outside widens the column, never wraps.
            uint32_t size = 1;
            for (const auto& row : rows) {
                const auto number = index < row.size() ? AsInteger(row[index]) : std::nullopt;
                if (number && (*number < 0 || *number > 255)) {
                    // Picks the narrowest signed width that holds the out-of-range value: 300 or
                    // -1 widen the column to 2 bytes and 70000 to 4. The widest need across all
                    // rows wins.
                    size = std::max<uint32_t>(size, *number >= INT16_MIN && *number <= INT16_MAX ? 2
                                                    : *number >= INT32_MIN && *number <= INT32_MAX
                                                        ? 4
                                                        : 8);
                }
            }
            return {Wire::IntN, TdsType::IntN, size};
        }
        case ColumnType::SmallInt:
            return {Wire::IntN, TdsType::IntN, 2};
        case ColumnType::Int:
            return {Wire::IntN, TdsType::IntN, 4};
        case ColumnType::BigInt:
            return {Wire::IntN, TdsType::IntN, 8};
        case ColumnType::Float:
            return {Wire::FltN, TdsType::FltN, 8};
        case ColumnType::DateTime:
            return {Wire::DateTimeN, TdsType::DateTimeN, 8};
        case ColumnType::SqlVariant:
            return {Wire::Variant, TdsType::SsVariant, kVariantMaxLength};
        default:
            break;
    }

    // Character and binary types share one path: unicode decides the UTF-16 encoding and doubled
    // byte width, and fixed decides padding and the fixed TDS type.
    const bool unicode = column.type == ColumnType::NChar || column.type == ColumnType::NVarChar ||
                         column.type == ColumnType::NText;
    const bool binary = column.type == ColumnType::Binary || column.type == ColumnType::VarBinary;
    const bool fixed = column.type == ColumnType::Char || column.type == ColumnType::NChar ||
                       column.type == ColumnType::Binary;
    const Wire wire = unicode ? Wire::UnicodeText : binary ? Wire::Binary : Wire::AnsiText;
    const uint8_t varType = unicode  ? TdsType::NVarChar
                            : binary ? TdsType::BigVarBinary
                                     : TdsType::BigVarChar;
    const uint8_t fixedType = unicode  ? TdsType::NChar
                              : binary ? TdsType::BigBinary
                                       : TdsType::BigChar;

    // Declared length is in characters and doubled for unicode, so nvarchar(10) declares 20 bytes.
    const uint64_t declared = uint64_t{column.length} * (unicode ? 2 : 1);
    const uint64_t longest = LongestValue(column.type, rows, index);
    const bool unbounded = column.type == ColumnType::NText || (!fixed && declared == 0);
    // A value longer than declared widens the column rather than being cut, so varchar(5) holding
    // a 12-byte value declares 12. The one-character floor keeps a fixed column of length 0 from
    // declaring zero bytes.
    const uint64_t needed = std::max<uint64_t>({declared, longest, unicode ? 2u : 1u});
    // ntext, a variable type declared with length 0, and any need above 8000 bytes switch to PLP,
    // always under the variable type, so char(9000) goes out as big varchar.
    if (unbounded || needed > kMaxShortBytes) {
        ColumnEncoder encoder(wire, varType, kPlpMarker);
        encoder.plp_ = true;
        return encoder;
    }
    ColumnEncoder encoder(wire, fixed ? fixedType : varType, static_cast<uint32_t>(needed));
    encoder.padded_ = fixed;
    return encoder;
}

// Builds a column description from the value's kind and reuses ForColumn with a one-row table, so
// the length comes from the value itself: 5000000000 becomes bigint and "abc" becomes nvarchar of
// 6 bytes. NULL keeps a default ColumnInfo's type.
ColumnEncoder ColumnEncoder::ForValue(const Value& value) {
    ColumnInfo column;
    if (const auto* i = std::get_if<int64_t>(&value)) {
        column.type = (*i >= INT32_MIN && *i <= INT32_MAX) ? ColumnType::Int : ColumnType::BigInt;
    } else if (std::holds_alternative<double>(value)) {
        column.type = ColumnType::Float;
    } else if (std::holds_alternative<SqlDateTime>(value)) {
        column.type = ColumnType::DateTime;
    } else if (std::holds_alternative<std::string>(value)) {
        column.type = ColumnType::NVarChar;
        column.length = 1;
    } else if (std::holds_alternative<std::vector<uint8_t>>(value)) {
        column.type = ColumnType::VarBinary;
        column.length = 1;
    }
    return ForColumn(column, {{value}}, 0);
}

// After the type byte comes its length field: one byte for the integer, bit, float and datetime
// kinds, four for sql_variant, two plus the collation for text, and two for binary. For PLP, the
// two-byte length is the 0xFFFF marker.
void ColumnEncoder::WriteTypeInfo(ByteWriter& out) const {
    out.U8(tdsType_);
    switch (wire_) {
        case Wire::IntN:
        case Wire::BitN:
        case Wire::FltN:
        case Wire::DateTimeN:
            out.U8(static_cast<uint8_t>(maxLength_));
            break;
        case Wire::Variant:
            out.U32(maxLength_);
            break;
        case Wire::AnsiText:
        case Wire::UnicodeText:
            out.U16(static_cast<uint16_t>(maxLength_));
            out.Bytes(kServerCollation);
            break;
        case Wire::Binary:
            out.U16(static_cast<uint16_t>(maxLength_));
            break;
    }
}

void ColumnEncoder::WriteValue(ByteWriter& out, const Value& value) const {
    const bool isNull = std::holds_alternative<std::monostate>(value);
    switch (wire_) {
        case Wire::IntN:
        case Wire::BitN: {
            // NULL and values that do not convert both go out as length 0, the nullable NULL.
            const auto number = isNull ? std::nullopt : AsInteger(value);
            if (!number) {
                out.U8(0);
                return;
            }
            out.U8(static_cast<uint8_t>(maxLength_));
            const uint64_t bits =
                wire_ == Wire::BitN ? (*number != 0 ? 1 : 0) : static_cast<uint64_t>(*number);
            for (uint32_t i = 0; i < maxLength_; ++i) {
                out.U8(static_cast<uint8_t>(bits >> (8 * i)));
            }
            return;
        }
        case Wire::FltN: {
            const auto number = isNull ? std::nullopt : AsDouble(value);
            if (!number) {
                out.U8(0);
                return;
            }
            out.U8(8);
            uint64_t bits = 0;
            std::memcpy(&bits, &*number, sizeof bits);
            out.U64(bits);
            return;
        }
        case Wire::DateTimeN: {
            // Only real datetime values are sent; strings or numbers in a datetime column go out
            // as NULL.
            const auto* dt = std::get_if<SqlDateTime>(&value);
            if (!dt) {
                out.U8(0);
                return;
            }
            out.U8(8);
            out.I32(dt->days);
            out.U32(dt->ticks);
            return;
        }
        case Wire::Variant:
            WriteVariant(out, value);
            return;
        case Wire::AnsiText:
        case Wire::UnicodeText:
        case Wire::Binary: {
            // Bytes are produced through the variable type of the same wire kind, so fixed and
            // variable columns share one conversion.
            const ColumnType type = wire_ == Wire::AnsiText      ? ColumnType::VarChar
                                    : wire_ == Wire::UnicodeText ? ColumnType::NVarChar
                                                                 : ColumnType::VarBinary;
            auto bytes = isNull ? std::nullopt : WireBytes(type, value);
            if (!bytes) {
                if (plp_) {
                    out.U64(kPlpNull);
                } else {
                    out.U16(kShortNull);
                }
                return;
            }
            // Fixed text is padded with spaces and fixed binary with zero bytes.
            WriteShortOrPlp(out, std::move(*bytes), wire_ == Wire::Binary ? 0 : ' ');
            return;
        }
    }
}

void ColumnEncoder::WriteShortOrPlp(ByteWriter& out, std::vector<uint8_t> bytes,
                                    uint8_t pad) const {
    if (plp_) {
        WritePlp(out, bytes);
        return;
    }
    // Padding applies only to fixed types and never shortens a longer value.
    if (padded_ && bytes.size() < maxLength_) {
        if (wire_ == Wire::UnicodeText) {
            // Pads with whole UTF-16 spaces (20 00): "ab" (4 bytes) in an 8-byte nchar gains two
            // spaces.
            while (bytes.size() + 2 <= maxLength_) {
                bytes.push_back(pad);
                bytes.push_back(0);
            }
        } else {
            bytes.resize(maxLength_, pad);
        }
    }
    out.U16(static_cast<uint16_t>(bytes.size()));
    out.Bytes(bytes);
}

// Writes a 32-bit total length, then the instance: base type byte, property byte count,
// properties, data. Integers choose int4 or int8 by range. Strings become nvarchar, with 7
// property bytes covering the collation and a two-byte maximum length. Binary becomes varbinary
// with a two-byte maximum length. Both are cut to 8000 bytes, and their maximum is never below 2
// and 1 bytes. NULL and other kinds leave the instance empty and write a total length of 0.
void ColumnEncoder::WriteVariant(ByteWriter& out, const Value& value) const {
    ByteWriter instance;
    if (const auto* i = std::get_if<int64_t>(&value)) {
        const bool small = *i >= INT32_MIN && *i <= INT32_MAX;
        instance.U8(small ? TdsType::Int4 : TdsType::Int8);
        instance.U8(0);
        if (small) {
            instance.I32(static_cast<int32_t>(*i));
        } else {
            instance.U64(static_cast<uint64_t>(*i));
        }
    } else if (const auto* d = std::get_if<double>(&value)) {
        instance.U8(TdsType::Flt8);
        instance.U8(0);
        uint64_t bits = 0;
        std::memcpy(&bits, d, sizeof bits);
        instance.U64(bits);
    } else if (const auto* dt = std::get_if<SqlDateTime>(&value)) {
        instance.U8(TdsType::DateTime);
        instance.U8(0);
        instance.I32(dt->days);
        instance.U32(dt->ticks);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        std::vector<uint8_t> bytes = UnicodeBytes(*s);
        bytes.resize(std::min<size_t>(bytes.size(), kMaxShortBytes));
        instance.U8(TdsType::NVarChar);
        instance.U8(7);
        instance.Bytes(kServerCollation);
        instance.U16(static_cast<uint16_t>(std::max<size_t>(bytes.size(), 2)));
        instance.Bytes(bytes);
    } else if (const auto* b = std::get_if<std::vector<uint8_t>>(&value)) {
        const size_t size = std::min<size_t>(b->size(), kMaxShortBytes);
        instance.U8(TdsType::BigVarBinary);
        instance.U8(2);
        instance.U16(static_cast<uint16_t>(std::max<size_t>(size, 1)));
        instance.Bytes(std::span(b->data(), size));
    }
    out.U32(static_cast<uint32_t>(instance.Size()));
    out.Bytes(instance.Data());
}

}  // namespace qsim
