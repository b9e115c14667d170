/*
 * Consumes pieces of a normalized statement from a string_view it does not own. pos_ moves only on
 * a match, so callers can try alternatives in turn.
 */
#include "model/SqlCursor.h"

#include <cctype>

namespace qsim {

bool SqlCursor::Take(std::string_view expected) {
    // substr clamps at the end, so a short remainder just fails to match.
    if (text_.substr(pos_, expected.size()) != expected) {
        return false;
    }
    pos_ += expected.size();
    return true;
}

void SqlCursor::SkipBlank() {
    // Skips at most one blank, since normalized text never holds two in a row.
    if (pos_ < text_.size() && text_[pos_] == ' ') {
        ++pos_;
    }
}

std::optional<int64_t> SqlCursor::TakeNumber(std::size_t maxDigits) {
    std::size_t end = pos_;
    int64_t value = 0;
    while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end])) != 0) {
        // A run longer than maxDigits fails without consuming anything: maxDigits 5 on "123456"
        // gives nothing. This also bounds the value.
        if (end - pos_ == maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (text_[end] - '0');
        ++end;
    }
    if (end == pos_) {
        return std::nullopt;
    }
    pos_ = end;
    return value;
}

std::optional<std::string> SqlCursor::TakeWord() {
    std::size_t end = pos_;
    while (end < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[end])) != 0 || text_[end] == '_')) {
        ++end;
    }
    if (end == pos_) {
        return std::nullopt;
    }
    std::string word(text_.substr(pos_, end - pos_));
    pos_ = end;
    return word;
}

std::optional<std::string> SqlCursor::TakeQuoted() {
    if (pos_ >= text_.size() || text_[pos_] != '\'') {
        return std::nullopt;
    }
    std::string value;
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
        if (text_[i] != '\'') {
            value += text_[i];
        } else if (i + 1 < text_.size() && text_[i + 1] == '\'') {
            value += '\'';
            ++i;
        } else {
            pos_ = i + 1;
            return value;
        }
    }
    // An unterminated literal consumes nothing.
    return std::nullopt;
}

std::optional<std::string> SqlCursor::TakeBracketed() {
    if (pos_ >= text_.size() || text_[pos_] != '[') {
        return std::nullopt;
    }
    const std::size_t close = text_.find(']', pos_);
    // The first ']' closes the name, and an empty [] is rejected.
    if (close == std::string_view::npos || close == pos_ + 1) {
        return std::nullopt;
    }
    std::string name(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return name;
}

}  // namespace qsim
