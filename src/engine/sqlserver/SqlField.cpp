/*
 * Holds one value of a result row as a kind tag plus one storage slot: integer_, float_ (shared by
 * Float and DateTime) or text_, and converts it on demand. The From factories set the kind and its
 * slot; the As readers switch on the kind, parse text with the local helpers, and throw OdbcError
 * through ThrowConversion when text cannot be read as the wanted type. AsFloat and AsDateTime
 * share AsNumber and differ only in the text parser they pass in. A Null reads as 0, an empty
 * string or false.
 */
#include "engine/sqlserver/SqlField.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/sqlserver/OdbcError.h"
#include "platform/TextTrim.h"

namespace quenvar {

namespace {

// Trims blanks, skips one leading '+' (which from_chars rejects) and demands that the whole rest
// is consumed: "  +42 " gives 42, while "12abc", "" and an out-of-range value fail.
bool ParseInteger(const std::string& text, int64_t& value) {
    std::string t(TrimCharacters(text, kBlanksAndLineBreaks));
    const char* first = t.data();
    if (!t.empty() && t.front() == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty();
}

// Same rules as ParseInteger, for a double: " +2.5" gives 2.5, "2.5x" fails.
bool ParseFloat(const std::string& text, double& value) {
    std::string t(TrimCharacters(text, kBlanksAndLineBreaks));
    const char* first = t.data();
    if (!t.empty() && t.front() == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty();
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" or with ".f" to ".fffffff".
bool ParseDateTime(const std::string& text, TDateTime& value) {
    std::string t(TrimCharacters(text, kBlanksAndLineBreaks));
    DateTimeParts parts;
    char fraction[16] = {};
    int consumed = 0;
    // %n stores how many characters the date part used without counting toward the return value,
    // so fields must be exactly 3.
    int fields =
        std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &parts.year, &parts.month, &parts.day, &consumed);
    if (fields != 3)
        return false;
    size_t pos = static_cast<size_t>(consumed);
    if (pos < t.size()) {
        // The date and the time may be separated by a space or by 'T'.
        if (t[pos] != ' ' && t[pos] != 'T')
            return false;
        int timeConsumed = 0;
        fields = std::sscanf(t.c_str() + pos + 1, "%2d:%2d%n", &parts.hour, &parts.minute,
                             &timeConsumed);
        if (fields != 2)
            return false;
        pos += 1 + static_cast<size_t>(timeConsumed);
        // Seconds are optional; the fraction is read only after seconds.
        if (pos < t.size() && t[pos] == ':') {
            int secondConsumed = 0;
            if (std::sscanf(t.c_str() + pos + 1, "%2d%n", &parts.second, &secondConsumed) != 1)
                return false;
            pos += 1 + static_cast<size_t>(secondConsumed);
            if (pos < t.size() && t[pos] == '.') {
                int fractionConsumed = 0;
                // At most 15 digits fit the 16-byte buffer with its terminator; a dot followed by
                // no digit fails.
                if (std::sscanf(t.c_str() + pos + 1, "%15[0-9]%n", fraction, &fractionConsumed) !=
                    1)
                    return false;
                pos += 1 + static_cast<size_t>(fractionConsumed);
                // Padding then cutting to three digits turns the fraction into milliseconds: ".5"
                // becomes "5000" and 500 ms, ".1234567" gives 123 ms with the rest dropped.
                std::string digits = std::string(fraction) + "000";
                parts.millisecond = std::stoi(digits.substr(0, 3));
            }
        }
    }
    // Any text left after the last part read, such as a time zone, rejects the value.
    if (pos != t.size())
        return false;
    // Only coarse ranges are checked here: a day up to 31 passes for any month.
    if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > 31 || parts.hour > 23 ||
        parts.minute > 59 || parts.second > 59)
        return false;
    value = EncodeDateTime(parts);
    return true;
}

// For text "abc" and type "integer" the message reads "'abc' is not a valid integer.".
[[noreturn]] void ThrowConversion(const std::string& text, const char* type) {
    throw OdbcError("'" + text + "' is not a valid " + type + ".");
}

}  // namespace

TSqlField TSqlField::FromInteger(int64_t value) {
    TSqlField field;
    field.kind_ = Kind::Integer;
    field.integer_ = value;
    return field;
}

TSqlField TSqlField::FromFloat(double value) {
    TSqlField field;
    field.kind_ = Kind::Float;
    field.float_ = value;
    return field;
}

TSqlField TSqlField::FromDateTime(TDateTime value) {
    TSqlField field;
    field.kind_ = Kind::DateTime;
    // A date-time shares float_ with Float, so AsNumber returns it unchanged for both kinds.
    field.float_ = value;
    return field;
}

TSqlField TSqlField::FromText(std::string value) {
    TSqlField field;
    field.kind_ = Kind::Text;
    field.text_ = std::move(value);
    return field;
}

int64_t TSqlField::AsInt64() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return integer_;
        case Kind::Float:
        case Kind::DateTime:
            // The negated comparison also rejects NaN, since every comparison with NaN is false;
            // the bound 9.2e18 sits below the int64 maximum, so the cast cannot overflow. The cast
            // truncates toward zero: 2.9 gives 2.
            if (!(std::fabs(float_) < 9.2e18))
                ThrowConversion(AsString(), "integer");
            return static_cast<int64_t>(float_);
        case Kind::Text: {
            int64_t value = 0;
            // Integer text is tried first so large values keep every digit; otherwise float text
            // is truncated, "3.7" giving 3.
            if (ParseInteger(text_, value))
                return value;
            double number = 0;
            if (ParseFloat(text_, number) && std::fabs(number) < 9.2e18)
                return static_cast<int64_t>(number);
            ThrowConversion(text_, "integer");
        }
    }
    return 0;
}

int32_t TSqlField::AsInteger() const {
    int64_t value = AsInt64();
    // The range test runs on the 64-bit result, so 3000000000 from any kind throws here.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ThrowConversion(AsString(), "32-bit integer");
    return static_cast<int32_t>(value);
}

double TSqlField::AsFloat() const {
    return AsNumber(ParseFloat, "number");
}

std::string TSqlField::AsString() const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(integer_);
        case Kind::Float: {
            char buffer[64];
            // to_chars writes the shortest text that reads back to the same double, e.g. 0.1 as
            // "0.1"; on failure the result is empty.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), float_);
            return ec == std::errc() ? std::string(buffer, end) : std::string();
        }
        case Kind::DateTime: {
            DateTimeParts p = DecodeDateTime(float_);
            char buffer[40];
            // Millisecond 5 prints as ".005"; every date-time has exactly three fraction digits.
            std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year,
                          p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
            return buffer;
        }
        case Kind::Text:
            return text_;
    }
    return {};
}

TDateTime TSqlField::AsDateTime() const {
    return AsNumber(ParseDateTime, "date-time");
}

// A number or day number as it stands; text through parse, which must accept it.
double TSqlField::AsNumber(bool (*parse)(const std::string&, double&), const char* type) const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            // Integers above 2^53 in size may lose their lowest digits in the double.
            return static_cast<double>(integer_);
        case Kind::Float:
        case Kind::DateTime:
            return float_;
        case Kind::Text: {
            double value = 0;
            if (parse(text_, value))
                return value;
            ThrowConversion(text_, type);
        }
    }
    return 0;
}

bool TSqlField::AsBoolean() const {
    switch (kind_) {
        case Kind::Null:
            return false;
        case Kind::Integer:
            return integer_ != 0;
        case Kind::Float:
        case Kind::DateTime:
            return float_ != 0;
        case Kind::Text: {
            // Matching is on trimmed text with the letters A to Z lowered: "TRUE" is true, "0.0"
            // is false, "2" is true and "yes" throws.
            std::string t(TrimCharacters(text_, kBlanksAndLineBreaks));
            for (char& c : t)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (t == "true")
                return true;
            if (t == "false")
                return false;
            double number = 0;
            if (ParseFloat(t, number))
                return number != 0;
            // The message shows the untrimmed original text.
            ThrowConversion(text_, "boolean");
        }
    }
    return false;
}

}  // namespace quenvar
