/*
 * Classifies one SQL statement into a RecognizedStatement by trying matchers in a fixed order:
 * exact monitor templates first, then DBCC INPUTBUFFER, KILL, SET, USE, BEGIN and COMMIT/ROLLBACK,
 * and last a SELECT list of constants and server functions. Each shape parser walks the text with
 * an SqlCursor, matches lowercase keywords and writes fields of the shared statement as it goes.
 * Recognize resets the statement when nothing matches. A SELECT list is cut at top-level commas.
 * Each item has its alias taken off and is then tested against fixed names, integers, literals and
 * two one-argument functions.
 */
#include "model/StatementRecognizer.h"

#include "model/SqlCursor.h"
#include "model/Text.h"

namespace qsim {
namespace {

// Splits at commas outside literals, quoted names and parentheses.
std::vector<std::string> SplitTopLevel(const std::string& list) {
    // quote holds the character that closes the current quoted run ('...', "..." or [...]), so
    // commas and parentheses inside it are ignored; depth counts open parentheses. Example: "1,
    // 'a,b', f(x, y)" gives the parts "1", "'a,b'" and "f(x, y)".
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    char quote = 0;
    for (const char c : list) {
        if (quote != 0) {
            // A doubled quote inside a literal closes and reopens it, so 'it''s' still ends
            // outside the literal.
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && c == ',') {
            parts.push_back(TrimSpace(current));
            current.clear();
            // The separating comma goes into no part; continue skips the append below.
            continue;
        }
        current += c;
    }
    // The last part is always pushed, so an empty list yields one empty part and a trailing comma
    // yields an empty last part, which ParseSelectItem then rejects.
    parts.push_back(TrimSpace(current));
    return parts;
}

// The text without blanks outside literals: "getdate ( )" becomes "getdate()".
std::string WithoutBlanks(const std::string& text) {
    std::string compact;
    bool inLiteral = false;
    for (const char c : text) {
        // Only single quotes toggle the literal state and only the space character is dropped, so
        // blanks inside 'a b' are kept and both quote marks are copied.
        inLiteral = c == '\'' ? !inLiteral : inLiteral;
        if (inLiteral || c != ' ') {
            compact += c;
        }
    }
    return compact;
}

// The alias of a select item written as one word, [name], "name" or 'name'.
std::optional<std::string> ParseAlias(const std::string& text) {
    if (text.size() >= 2 && ((text.front() == '"' && text.back() == '"') ||
                             (text.front() == '\'' && text.back() == '\''))) {
        // A quoted alias is returned without its outer quotes; doubled quotes inside it are left
        // as they are.
        return text.substr(1, text.size() - 2);
    }
    SqlCursor cursor(text);
    std::optional<std::string> name = cursor.TakeBracketed();
    if (!name) {
        name = cursor.TakeWord();
    }
    // The alias must use up the whole text, so "x y" after as is not an alias.
    return cursor.AtEnd() ? name : std::nullopt;
}

// Splits "expr as alias" at the last top-level " as ".
void TakeAlias(std::string& text, std::string& alias) {
    // The scan keeps the last match, so "a as b as c" splits before the second " as "; matches
    // inside quotes or parentheses, as in cast(x as int), are skipped.
    std::size_t split = std::string::npos;
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
        } else if (depth == 0 && text.compare(i, 4, " as ") == 0) {
            split = i;
        }
    }
    // A split at 0 means the text begins with " as " and has no expression before it, so the text
    // is left whole.
    if (split == std::string::npos || split == 0) {
        return;
    }
    // When the tail is not a valid alias, text and alias stay unchanged. Example: "getdate() as
    // ct" splits at 9, giving alias ct and text getdate().
    if (const auto name = ParseAlias(text.substr(split + 4))) {
        alias = *name;
        text.resize(split);
    }
}

// 'text' or N'text' making up the whole of the cursor's rest.
std::optional<std::string> WholeLiteral(SqlCursor& cursor, bool& unicode) {
    // unicode is set whenever a leading n is taken, even if no quoted text follows; callers read
    // it only when a value is returned.
    unicode = cursor.Take("n");
    auto value = cursor.TakeQuoted();
    // Anything after the closing quote, as in 'a' + 'b', rejects the whole literal.
    return value && cursor.AtEnd() ? value : std::nullopt;
}

// name('argument') or name(N'argument'), in WithoutBlanks form.
std::optional<std::string> FunctionArgument(const std::string& compact, std::string_view name) {
    // Works on compact text, since name and both parentheses are taken with no blanks between
    // them; is_srvrolemember(n'sysadmin') yields sysadmin.
    SqlCursor cursor(compact);
    if (!cursor.Take(name) || !cursor.Take("(")) {
        return std::nullopt;
    }
    // The n prefix is optional and is not reported to the caller.
    cursor.Take("n");
    auto argument = cursor.TakeQuoted();
    return argument && cursor.Take(")") && cursor.AtEnd() ? argument : std::nullopt;
}

bool IsOneOf(const std::optional<std::string>& word, std::initializer_list<const char*> words) {
    // A missing word never matches, so callers can pass TakeWord's result straight in; the
    // comparison below is exact and case-sensitive.
    if (!word) {
        return false;
    }
    for (const char* candidate : words) {
        if (*word == candidate) {
            return true;
        }
    }
    return false;
}

// [ name] at the end: an optional transaction or savepoint name.
bool OptionalNameThenEnd(SqlCursor& cursor) {
    // Accepts the end of text, or exactly one space, one word and the end: "tran t1" passes, "tran
    // t1 x" does not.
    if (cursor.AtEnd()) {
        return true;
    }
    return cursor.Take(" ") && cursor.TakeWord() && cursor.AtEnd();
}

bool ParseInputBuffer(const std::string& sql, RecognizedStatement& statement) {
    SqlCursor cursor(sql);
    if (!cursor.Take("dbcc inputbuffer")) {
        return false;
    }
    cursor.SkipBlank();
    if (!cursor.Take("(")) {
        return false;
    }
    cursor.SkipBlank();
    // Blanks are allowed around the parenthesis and the number, but "dbcc inputbuffer" itself must
    // appear exactly as written.
    const auto spid = cursor.TakeNumber(9);
    cursor.SkipBlank();
    if (!spid || !cursor.Take(")")) {
        return false;
    }
    // noInfoMessages and number are written before the end check, so a rejected statement can
    // carry them; Recognize's final branch discards them when no later shape matches.
    statement.noInfoMessages = cursor.Take(" with no_infomsgs");
    statement.number = *spid;
    return cursor.AtEnd();
}

bool ParseKill(const std::string& sql, RecognizedStatement& statement) {
    SqlCursor cursor(sql);
    if (!cursor.Take("kill ")) {
        return false;
    }
    const auto spid = cursor.TakeNumber(9);
    // number becomes 0 when no number follows kill, and is written even when trailing text makes
    // the statement fail.
    statement.number = spid.value_or(0);
    return spid && cursor.AtEnd();
}

bool ParseUse(const std::string& sql, RecognizedStatement& statement) {
    SqlCursor cursor(sql);
    if (!cursor.Take("use ")) {
        return false;
    }
    // A bracketed name is tried before a plain word; name is empty when neither is found.
    auto name = cursor.TakeBracketed();
    if (!name) {
        name = cursor.TakeWord();
    }
    statement.name = name.value_or("");
    return name && cursor.AtEnd();
}

bool ParseBegin(const std::string& sql) {
    SqlCursor cursor(sql);
    // Only begin tran or begin transaction, with an optional name, passes; begin alone or begin
    // try fails at IsOneOf.
    return cursor.Take("begin ") && IsOneOf(cursor.TakeWord(), {"tran", "transaction"}) &&
           OptionalNameThenEnd(cursor);
}

// [IF @@TRANCOUNT > 0] COMMIT|ROLLBACK [TRAN|TRANSACTION|WORK] [name]
bool ParseEnd(const std::string& sql, RecognizedStatement& statement) {
    SqlCursor cursor(sql);
    // The guard must read if @@trancount > 0 followed by a space; blanks around > are optional,
    // but any other comparison fails the whole statement.
    if (cursor.Take("if @@trancount")) {
        cursor.SkipBlank();
        if (!cursor.Take(">")) {
            return false;
        }
        cursor.SkipBlank();
        if (!cursor.Take("0 ")) {
            return false;
        }
        statement.onlyInTransaction = true;
    }
    const auto verb = cursor.TakeWord();
    if (!IsOneOf(verb, {"commit", "rollback"})) {
        return false;
    }
    // kind is set here rather than in Recognize, since only this parser knows which verb it read.
    statement.kind = *verb == "commit" ? StatementKind::CommitTran : StatementKind::RollbackTran;
    if (cursor.AtEnd()) {
        return true;
    }
    if (!cursor.Take(" ")) {
        return false;
    }
    const auto word = cursor.TakeWord();
    if (!word) {
        return false;
    }
    // A word other than tran, transaction or work is taken as the name itself, as in commit t1,
    // and must end the text. Example: if @@trancount > 0 rollback tran t1 gives RollbackTran with
    // onlyInTransaction set.
    return IsOneOf(word, {"tran", "transaction", "work"}) ? OptionalNameThenEnd(cursor)
                                                          : cursor.AtEnd();
}

}  // namespace

RecognizedStatement StatementRecognizer::Recognize(const std::string& sql) {
    RecognizedStatement statement;
    // Templates come first, so a template text that is also a simple select, such as select
    // suser_sname(), is reported as Template rather than ScalarSelect.
    if (const auto templateId = MatchTemplate(sql)) {
        statement.kind = StatementKind::Template;
        statement.templateId = *templateId;
    } else if (ParseInputBuffer(sql, statement)) {
        statement.kind = StatementKind::InputBuffer;
    } else if (ParseKill(sql, statement)) {
        statement.kind = StatementKind::Kill;
    } else if (sql.size() > 4 && sql.compare(0, 4, "set ") == 0) {
        statement.kind = StatementKind::Set;
    } else if (ParseUse(sql, statement)) {
        statement.kind = StatementKind::Use;
    } else if (ParseBegin(sql)) {
        statement.kind = StatementKind::BeginTran;
    } else if (ParseEnd(sql, statement)) {
        // kind set by ParseEnd
    } else if (sql.compare(0, 7, "select ") == 0 &&
               ParseSelectList(sql.substr(7), statement.items)) {
        statement.kind = StatementKind::ScalarSelect;
    } else {
        // The reset drops fields that failed parsers wrote along the way, such as number from KILL
        // or items from a partly parsed select list, so an Unsupported result carries only
        // defaults.
        statement = RecognizedStatement{};
    }
    return statement;
}

bool StatementRecognizer::ParseSelectList(const std::string& list, std::vector<SelectItem>& items) {
    // Every part must parse; one unknown item fails the whole select, leaving items already pushed
    // for Recognize to discard.
    for (const std::string& part : SplitTopLevel(list)) {
        SelectItem item;
        if (!ParseSelectItem(part, item)) {
            return false;
        }
        items.push_back(item);
    }
    return !items.empty();
}

bool StatementRecognizer::ParseSelectItem(const std::string& part, SelectItem& item) {
    using Kind = SelectItem::Kind;
    std::string text = part;
    // The alias comes off before any matching, so "1 as one" is then matched as the integer 1.
    TakeAlias(text, item.alias);
    const std::string compact = WithoutBlanks(text);
    // Names are compared with the compact text, so "getdate ( )" matches getdate();
    // current_timestamp and system_user share kinds with their function forms.
    static const std::pair<const char*, Kind> kFixed[] = {
        {"null", Kind::Null},
        {"@@version", Kind::Version},
        {"@@spid", Kind::Spid},
        {"@@servername", Kind::ServerName},
        {"@@trancount", Kind::TranCount},
        {"getdate()", Kind::GetDate},
        {"current_timestamp", Kind::GetDate},
        {"getutcdate()", Kind::GetUtcDate},
        {"suser_sname()", Kind::LoginName},
        {"system_user", Kind::LoginName},
        {"db_name()", Kind::DatabaseName},
    };
    for (const auto& [name, kind] : kFixed) {
        if (compact == name) {
            item.kind = kind;
            return true;
        }
    }
    SqlCursor cursor(compact);
    // The minus is taken apart from the number; after blank removal "- 5" is "-5" and gives -5.
    const bool negative = cursor.Take("-");
    // The number must fill the rest of the text, so "1+1" falls through and in the end fails.
    if (const auto number = cursor.TakeNumber(18); number && cursor.AtEnd()) {
        item.kind = Kind::Integer;
        item.number = negative ? -*number : *number;
        return true;
    }
    SqlCursor literal(text);
    bool unicode = false;
    if (const auto value = WholeLiteral(literal, unicode)) {
        item.kind = unicode ? Kind::UnicodeText : Kind::Text;
        item.text = *value;
        return true;
    }
    // Only the quoted one-argument forms are recognized; is_srvrolemember(@role) or a second
    // argument falls through to false.
    if (const auto role = FunctionArgument(compact, "is_srvrolemember")) {
        item.kind = Kind::ServerRole;
        item.text = *role;
        return true;
    }
    if (const auto property = FunctionArgument(compact, "serverproperty")) {
        item.kind = Kind::ServerProperty;
        item.text = *property;
        return true;
    }
    return false;
}

}  // namespace qsim
