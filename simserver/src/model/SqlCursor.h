#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qsim {

// Reads a statement in NormalizeSql form (single blanks, lower case outside literals) from left
// to right. Each Take... consumes what it reads only when it matches.
class SqlCursor {
public:
    explicit SqlCursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    std::string_view Rest() const { return text_.substr(pos_); }

    // The exact text, when it comes next.
    bool Take(std::string_view expected);
    // A blank, when one comes next (blanks around punctuation are optional in SQL).
    void SkipBlank();
    // An unsigned run of 1 to maxDigits decimal digits.
    std::optional<int64_t> TakeNumber(std::size_t maxDigits);
    // Letters, digits and underscores.
    std::optional<std::string> TakeWord();
    // 'text' with '' standing for a quote; returns the text between the quotes.
    std::optional<std::string> TakeQuoted();
    // [name]; returns the name.
    std::optional<std::string> TakeBracketed();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace qsim
