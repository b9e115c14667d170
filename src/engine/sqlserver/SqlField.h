#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/DateTime.h"

namespace quenvar {

// One value of a result row, read into memory, with the conversions of a data access layer:
// a NULL reads as 0, "" or false; numbers, date-times and text convert into one another.
// A conversion that cannot work (text "abc" as an integer) throws OdbcError.
class TSqlField {
public:
    enum class Kind { Null, Integer, Float, DateTime, Text };

    TSqlField() = default;
    static TSqlField FromInteger(int64_t value);
    static TSqlField FromFloat(double value);
    static TSqlField FromDateTime(TDateTime value);
    static TSqlField FromText(std::string value);

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }

    int32_t AsInteger() const;  // throws OdbcError when the value does not fit 32 bits
    int64_t AsInt64() const;
    double AsFloat() const;
    std::string AsString() const;  // UTF-8; date-times as "YYYY-MM-DD HH:MM:SS.mmm"
    TDateTime AsDateTime() const;  // day number, milliseconds kept
    bool AsBoolean() const;

    bool operator==(const TSqlField&) const = default;

private:
    double AsNumber(bool (*parse)(const std::string&, double&), const char* type) const;

    Kind kind_ = Kind::Null;
    int64_t integer_ = 0;
    double float_ = 0;  // Float and DateTime
    std::string text_;
};

}  // namespace quenvar
