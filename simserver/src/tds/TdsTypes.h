/*
 * Names the one-byte TDS type codes that the encoder writes and the decoder reads, so both sides
 * compare against the same constants; the header holds no logic.
 */
#pragma once

#include <cstdint>

namespace qsim {

// TDS data type codes (TYPE_INFO), as the encoder writes them and the decoder reads them.
namespace TdsType {
// The codes are neither contiguous nor ordered, so code that classifies a type has to test each
// constant rather than a numeric range.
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
// The N-suffixed codes are the variable-length forms whose TYPE_INFO carries a length, so one code
// covers several sizes, as IntN does for the integer widths.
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
constexpr uint8_t SsVariant = 0x62;
}  // namespace TdsType

}  // namespace qsim
