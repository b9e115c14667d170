/*
 * Tokenizes T-SQL into code, literals, quoted names and comments, and uses that scan both to
 * normalize text for comparison and to split a batch into statements. SqlScanner classifies one
 * token at a time and keeps a reference to the caller's string, so it must not outlive it.
 * NormalizeSql and SplitBatch drive it with the same loop: read a token, act on it, jump to its
 * end. SplitBatch calls NormalizeSql to judge whether a piece is empty or a bare IF.
 */
#include "model/SqlText.h"

#include <cctype>

#include "model/Text.h"

namespace qsim {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks SQL text and reports, for each position, whether it lies in code (not in a literal,
// quoted name or comment). Call Step with the index of the next unread character; it returns
// the index after the token it consumed.
class SqlScanner {
public:
    enum class Token { Code, Literal, QuotedName, Comment };

    explicit SqlScanner(const std::string& text) : text_(text) {}

    // The kind and the end (exclusive) of the token starting at pos.
    Token Next(std::size_t pos, std::size_t& end) const {
        const char c = text_[pos];
        if (c == '\'') {
            end = SkipQuoted(pos, '\'');
            return Token::Literal;
        }
        if (c == '"') {
            end = SkipQuoted(pos, '"');
            return Token::QuotedName;
        }
        if (c == '[') {
            end = SkipQuoted(pos, ']');
            return Token::QuotedName;
        }
        if (c == '-' && At(pos + 1) == '-') {
            // The newline itself is left out, so it is read as code and still marks a line start
            // in SplitBatch.
            end = text_.find('\n', pos);
            end = end == std::string::npos ? text_.size() : end;
            return Token::Comment;
        }
        if (c == '/' && At(pos + 1) == '*') {
            end = SkipBlockComment(pos);
            return Token::Comment;
        }
        end = pos + 1;
        return Token::Code;
    }

private:
    char At(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

    // A doubled closing character stands for itself inside the quotes.
    std::size_t SkipQuoted(std::size_t pos, char close) const {
        std::size_t i = pos + 1;
        while (i < text_.size()) {
            if (text_[i] == close) {
                if (At(i + 1) == close) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        // An unterminated quote or bracket runs to the end of the text.
        return text_.size();
    }

    // Block comments nest in T-SQL.
    std::size_t SkipBlockComment(std::size_t pos) const {
        int depth = 0;
        std::size_t i = pos;
        while (i < text_.size()) {
            if (text_[i] == '/' && At(i + 1) == '*') {
                ++depth;
                i += 2;
            } else if (text_[i] == '*' && At(i + 1) == '/') {
                i += 2;
                // depth counts the opening at pos, so the comment ends only when every nested
                // opening is closed. An unbalanced comment runs to the end of the text.
                if (--depth == 0) {
                    return i;
                }
            } else {
                ++i;
            }
        }
        return text_.size();
    }

    const std::string& text_;
};

bool StartsStatement(const std::string& text, std::size_t pos) {
    static const char* const kKeywords[] = {
        "set",      "select", "exec",    "execute", "use",  "dbcc",    "kill",   "begin",  "commit",
        "rollback", "if",     "declare", "print",   "save", "waitfor", "insert", "update", "delete",
    };
    std::size_t end = pos;
    while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) != 0)) {
        ++end;
    }
    // The word must be followed by something that cannot continue a name. "setting" reads as one
    // word and matches no keyword, and "set_x" and "exec.x" fail on the next character.
    if (end == pos || (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                             text[end] == '_' || text[end] == '.'))) {
        return false;
    }
    const std::string word = LowerAscii(text.substr(pos, end - pos));
    for (const char* keyword : kKeywords) {
        if (word == keyword) {
            return true;
        }
    }
    return false;
}

// "if ..." without a statement of its own on the same line ("IF @@TRANCOUNT > 0").
bool IsBareIfCondition(const std::string& piece) {
    const std::string normalized = NormalizeSql(piece);
    if (normalized.rfind("if ", 0) != 0) {
        return false;
    }
    // The leading blanks keep verbs from matching inside longer words. "set " also needs a
    // trailing blank.
    for (const char* verb : {" commit", " rollback", " select", " set ", " exec", " begin"}) {
        if (normalized.find(verb) != std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string NormalizeSql(const std::string& sql) {
    const SqlScanner scanner(sql);
    std::string out;
    out.reserve(sql.size());
    bool pendingBlank = false;
    std::size_t pos = 0;
    while (pos < sql.size()) {
        std::size_t end = pos;
        const SqlScanner::Token token = scanner.Next(pos, end);
        if (token == SqlScanner::Token::Comment || IsSpace(sql[pos])) {
            pendingBlank = true;
            pos = end;
            continue;
        }
        // A blank is written only before more content, so none appears at either end.
        if (pendingBlank && !out.empty()) {
            out += ' ';
        }
        pendingBlank = false;
        if (token == SqlScanner::Token::Literal) {
            out.append(sql, pos, end - pos);
        } else {
            // Quoted names and the N of N'...' are lowered along with the code; only a literal's
            // own text stays as written.
            out += LowerAscii(sql.substr(pos, end - pos));
        }
        pos = end;
    }
    return out;
}

std::vector<std::string> SplitBatch(const std::string& batch) {
    const SqlScanner scanner(batch);
    std::vector<std::string> pieces;
    std::string current;
    auto finish = [&]() {
        // Pieces holding only blanks and comments are dropped. A piece that follows a bare IF line
        // is appended to that line.
        if (!NormalizeSql(current).empty()) {
            if (!pieces.empty() && IsBareIfCondition(pieces.back())) {
                pieces.back() += "\n" + current;
            } else {
                pieces.push_back(current);
            }
        }
        current.clear();
    };
    std::size_t pos = 0;
    // Starts false, so the first line never causes a split.
    bool lineStart = false;
    while (pos < batch.size()) {
        std::size_t end = pos;
        const SqlScanner::Token token = scanner.Next(pos, end);
        const char c = batch[pos];
        if (token == SqlScanner::Token::Code) {
            // The semicolon ends the piece and is not kept in it.
            if (c == ';') {
                finish();
                pos = end;
                lineStart = false;
                continue;
            }
            if (c == '\n') {
                lineStart = true;
            } else if (lineStart && !IsSpace(c)) {
                if (StartsStatement(batch, pos)) {
                    finish();
                }
                lineStart = false;
            }
        } else if (token != SqlScanner::Token::Comment) {
            lineStart = false;
        }
        current.append(batch, pos, end - pos);
        pos = end;
    }
    finish();
    return pieces;
}

}  // namespace qsim
