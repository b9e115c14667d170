#pragma once

#include <cstdint>
#include <vector>

#include "model/SqlValues.h"
#include "tds/ByteWriter.h"

namespace qsim {

// How one column travels: its TYPE_INFO and the encoding of each of its values.
//
// Declared lengths are fitted to the values so that nothing is ever cut: a value longer than
// the declared length widens the column, and character or binary data beyond what the fixed
// types hold (8000 bytes) goes out as (n)varchar(max) / varbinary(max) in PLP chunks. nchar,
// char and binary values are padded to the declared length as SQL Server pads them. A value of
// the wrong kind for its column is converted where SQL Server would convert it, else sent NULL.
class ColumnEncoder {
public:
    static ColumnEncoder ForColumn(const ColumnInfo& column,
                                   const std::vector<std::vector<Value>>& rows, size_t index);
    // The column an output parameter of this value is returned as.
    static ColumnEncoder ForValue(const Value& value);

    void WriteTypeInfo(ByteWriter& out) const;
    void WriteValue(ByteWriter& out, const Value& value) const;

private:
    enum class Wire { IntN, BitN, FltN, DateTimeN, AnsiText, UnicodeText, Binary, Variant };

    ColumnEncoder(Wire wire, uint8_t tdsType, uint32_t maxLength)
        : wire_(wire), tdsType_(tdsType), maxLength_(maxLength) {}

    void WriteVariant(ByteWriter& out, const Value& value) const;
    void WriteShortOrPlp(ByteWriter& out, std::vector<uint8_t> bytes, uint8_t pad) const;

    Wire wire_;
    uint8_t tdsType_;
    uint32_t maxLength_;   // bytes; for IntN/FltN/... the fixed size
    bool plp_ = false;     // (max) types
    bool padded_ = false;  // char, nchar, binary: values padded to maxLength_
};

}  // namespace qsim
