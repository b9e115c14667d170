#include "model/StatementRecognizer.h"

#include <regex>

#include "model/Text.h"

namespace qsim {
namespace {

// libstdc++'s regex recurses per character: longer statements are never matched by pattern.
constexpr std::size_t kMaxPatternInput = 1000;

bool Matches(const std::string& text, const std::regex& expression, std::smatch& match) {
    return text.size() <= kMaxPatternInput && std::regex_match(text, match, expression);
}

bool Matches(const std::string& text, const std::regex& expression) {
    std::smatch match;
    return Matches(text, expression, match);
}

// The literal's text with doubled quotes made single; text is '...' including the quotes.
std::string UnquoteLiteral(const std::string& text) {
    std::string result;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        result += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'') {
            ++i;
        }
    }
    return result;
}

// Splits at commas outside literals and parentheses.
std::vector<std::string> SplitTopLevel(const std::string& list) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool inLiteral = false;
    for (const char c : list) {
        if (c == '\'') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && c == '(') {
            ++depth;
        } else if (!inLiteral && c == ')') {
            --depth;
        } else if (!inLiteral && depth == 0 && c == ',') {
            parts.push_back(TrimSpace(current));
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(TrimSpace(current));
    return parts;
}

// "expr as alias": the alias may be a word, [name], "name" or 'name'.
void TakeAlias(std::string& text, std::string& alias) {
    static const std::regex kAlias(R"((.*\S) as (\w+|\[[^\]]+\]|"[^"]+"|'[^']+'))");
    std::smatch match;
    if (Matches(text, kAlias, match)) {
        alias = match[2].str();
        if (alias.front() == '[' || alias.front() == '"' || alias.front() == '\'') {
            alias = alias.substr(1, alias.size() - 2);
        }
        text = match[1].str();
    }
}

}  // namespace

RecognizedStatement StatementRecognizer::Recognize(const std::string& sql) {
    static const std::regex kInputBuffer(
        R"(dbcc inputbuffer ?\( ?(\d{1,9}) ?\)( with no_infomsgs)?)");
    static const std::regex kKill(R"(kill (\d{1,9}))");
    static const std::regex kSet(R"(set \S.*)");
    static const std::regex kUse(R"(use (\w+|\[[^\]]+\]))");
    static const std::regex kBegin(R"(begin (tran|transaction)( \w+)?)");
    static const std::regex kEnd(
        R"((if @@trancount ?> ?0 )?(commit|rollback)( (tran|transaction|work))?( \w+)?)");
    static const std::regex kSelect(R"(select (.+))");
    RecognizedStatement statement;
    std::smatch match;
    if (const auto templateId = MatchTemplate(sql)) {
        statement.kind = StatementKind::Template;
        statement.templateId = *templateId;
    } else if (Matches(sql, kInputBuffer, match)) {
        statement.kind = StatementKind::InputBuffer;
        statement.number = std::stoll(match[1].str());
    } else if (Matches(sql, kKill, match)) {
        statement.kind = StatementKind::Kill;
        statement.number = std::stoll(match[1].str());
    } else if (Matches(sql, kSet)) {
        statement.kind = StatementKind::Set;
    } else if (Matches(sql, kUse, match)) {
        statement.kind = StatementKind::Use;
        statement.name = match[1].str();
        if (statement.name.front() == '[') {
            statement.name = statement.name.substr(1, statement.name.size() - 2);
        }
    } else if (Matches(sql, kBegin)) {
        statement.kind = StatementKind::BeginTran;
    } else if (Matches(sql, kEnd, match)) {
        statement.kind =
            match[2].str() == "commit" ? StatementKind::CommitTran : StatementKind::RollbackTran;
        statement.onlyInTransaction = match[1].matched;
    } else if (Matches(sql, kSelect, match) && ParseSelectList(match[1].str(), statement.items)) {
        statement.kind = StatementKind::ScalarSelect;
    }
    return statement;
}

bool StatementRecognizer::ParseSelectList(const std::string& list, std::vector<SelectItem>& items) {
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
    TakeAlias(text, item.alias);
    static const std::pair<std::regex, Kind> kFixed[] = {
        {std::regex("null"), Kind::Null},
        {std::regex("@@version"), Kind::Version},
        {std::regex("@@spid"), Kind::Spid},
        {std::regex("@@servername"), Kind::ServerName},
        {std::regex("@@trancount"), Kind::TranCount},
        {std::regex(R"(getdate ?\( ?\))"), Kind::GetDate},
        {std::regex("current_timestamp"), Kind::GetDate},
        {std::regex(R"(getutcdate ?\( ?\))"), Kind::GetUtcDate},
        {std::regex(R"(suser_sname ?\( ?\))"), Kind::LoginName},
        {std::regex("system_user"), Kind::LoginName},
        {std::regex(R"(db_name ?\( ?\))"), Kind::DatabaseName},
    };
    static const std::regex kInteger(R"(-?\d{1,18})");
    static const std::regex kText(R"('(?:[^']|'')*')");
    static const std::regex kUnicodeText(R"(n'(?:[^']|'')*')");
    static const std::regex kRole(R"(is_srvrolemember ?\( ?n?('(?:[^']|'')*') ?\))");
    static const std::regex kProperty(R"(serverproperty ?\( ?n?('(?:[^']|'')*') ?\))");
    for (const auto& [pattern, kind] : kFixed) {
        if (Matches(text, pattern)) {
            item.kind = kind;
            return true;
        }
    }
    std::smatch match;
    if (Matches(text, kInteger)) {
        item.kind = Kind::Integer;
        item.number = std::stoll(text);
    } else if (Matches(text, kText)) {
        item.kind = Kind::Text;
        item.text = UnquoteLiteral(text);
    } else if (Matches(text, kUnicodeText)) {
        item.kind = Kind::UnicodeText;
        item.text = UnquoteLiteral(text.substr(1));
    } else if (Matches(text, kRole, match)) {
        item.kind = Kind::ServerRole;
        item.text = UnquoteLiteral(match[1].str());
    } else if (Matches(text, kProperty, match)) {
        item.kind = Kind::ServerProperty;
        item.text = UnquoteLiteral(match[1].str());
    } else {
        return false;
    }
    return true;
}

}  // namespace qsim
