/*
 * Turns an RPC request into the SQL text the simulator runs, recognising sp_executesql and
 * sp_prepexec by their normalised names. The statement and its parameter declaration are found by
 * name or by position. The trailing values are paired with declared parameter names, and
 * Substitute writes each value into the SQL as a literal built by Literal. A few other procedures
 * map to fixed SQL or to no action.
 */
#include "model/RpcStatement.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "model/SimTime.h"
#include "model/Text.h"

namespace qsim {
namespace {

// "sp_executesql", "master..sp_executesql" and "[sys].[sp_executesql]" all name sp_executesql.
// (The protocol layer has already turned a special procedure's number into its name.)
std::string ProcedureName(const std::string& procedure) {
    // Example: " [Master]..[SP_ExecuteSQL] " becomes "master..sp_executesql", and the part after
    // the last dot is "sp_executesql".
    std::string name = LowerAscii(TrimSpace(procedure));
    name.erase(
        std::remove_if(name.begin(), name.end(), [](char c) { return c == '[' || c == ']'; }),
        name.end());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Any non-string value, NULL included, reads as an empty string.
std::string TextOf(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return std::string();
}

// The parameter at a position or by name ("@stmt"), or null when there is none.
const RpcParameter* Parameter(const std::vector<RpcParameter>& parameters, std::size_t position,
                              const char* name) {
    // A name match anywhere in the list wins over the position. Names are compared with their '@',
    // ignoring case.
    for (const RpcParameter& parameter : parameters) {
        if (EqualsIgnoreCase(parameter.name, name)) {
            return &parameter;
        }
    }
    // The positional fallback is used only when that parameter is unnamed, so a named parameter is
    // never read as a different one.
    if (position < parameters.size() && parameters[position].name.empty()) {
        return &parameters[position];
    }
    return nullptr;
}

// The values after the fixed leading parameters, named by the declaration ("@P1 int, @P2 ...")
// when the request gives them without names.
std::vector<std::pair<std::string, Value>> ValuesAfter(const std::vector<RpcParameter>& parameters,
                                                       std::size_t fixedCount,
                                                       const std::string& declaration) {
    std::vector<std::string> declared;
    // Collects each '@' followed by letters, digits or underscores: "@P1 int, @P2 nvarchar(10)"
    // gives @P1 and @P2. A lone '@' adds nothing.
    for (std::size_t pos = declaration.find('@'); pos != std::string::npos;
         pos = declaration.find('@', pos + 1)) {
        std::size_t end = pos + 1;
        while (end < declaration.size() &&
               (std::isalnum(static_cast<unsigned char>(declaration[end])) != 0 ||
                declaration[end] == '_')) {
            ++end;
        }
        if (end > pos + 1) {
            declared.push_back(declaration.substr(pos, end - pos));
        }
    }
    std::vector<std::pair<std::string, Value>> values;
    for (std::size_t i = fixedCount; i < parameters.size(); ++i) {
        const std::size_t index = i - fixedCount;
        std::string name = parameters[i].name;
        // Unnamed values after the fixed ones pair with declared names by position. An unnamed
        // value past the end of the declared list has no name and is dropped.
        if (name.empty() && index < declared.size()) {
            name = declared[index];
        }
        if (!name.empty()) {
            values.emplace_back(name, parameters[i].value);
        }
    }
    return values;
}

}  // namespace

RpcStatement RpcStatement::FromRequest(const std::string& procedure,
                                       const std::vector<RpcParameter>& parameters) {
    RpcStatement call;
    const std::string name = ProcedureName(procedure);
    call.inputText = name;
    call.procedureName = procedure.empty() ? name : procedure;
    if (name == "sp_executesql" || name == "sp_prepexec") {
        // The statement of sp_prepexec sits at position 2 and three leading parameters are fixed.
        // For sp_executesql the statement comes first, and the declaration counts as a second
        // fixed parameter only when one is found.
        const bool prepared = name == "sp_prepexec";
        const RpcParameter* statement = Parameter(parameters, prepared ? 2 : 0, "@stmt");
        const RpcParameter* declaration = Parameter(parameters, 1, "@params");
        if (statement == nullptr) {
            // Without a statement, the call keeps the normalised name as inputText and no action
            // is set.
            return call;
        }
        const std::string declared = declaration != nullptr ? TextOf(declaration->value) : "";
        const std::size_t fixed = prepared ? 3 : (declaration != nullptr ? 2 : 1);
        // Example: @stmt N'select @P1', @params N'@P1 int' and an unnamed 5 give fixed 2, values
        // {@P1, 5} and sql "select 5". inputText keeps the statement before substitution.
        call.action = Action::Execute;
        call.inputText = TextOf(statement->value);
        call.sql = Substitute(call.inputText, ValuesAfter(parameters, fixed, declared));
    } else if (name == "sp_prepare" || name == "sp_unprepare") {
        call.action = Action::Nothing;
    } else if (name == "sp_helpdistributiondb") {
        call.action = Action::Execute;
        call.sql = "EXECUTE sp_helpdistributiondb";
    } else if (name == "xp_msver" && parameters.size() == 1 &&
               EqualsIgnoreCase(TextOf(parameters[0].value), "Platform")) {
        call.action = Action::Execute;
        call.sql = "EXEC master..xp_msver Platform";
    } else {
        // Other procedures keep the name exactly as the client sent it as inputText.
        call.inputText = procedure;
    }
    return call;
}

std::string RpcStatement::Literal(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "NULL"; }
        std::string operator()(int64_t number) const { return std::to_string(number); }
        // %.17g gives enough digits to read back the same double: 0.1 is written as
        // 0.10000000000000001.
        std::string operator()(double number) const {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", number);
            return text;
        }
        std::string operator()(const SqlDateTime& time) const {
            // ticks count 1/300 seconds. Multiplying by 10/3 gives milliseconds, and the +1
            // rounds: tick 1 gives 3 ms, tick 2 gives 7 and tick 299 gives 997.
            const SimTime ms = static_cast<SimTime>(time.days) * kMillisecondsPerDay +
                               (static_cast<int64_t>(time.ticks) * 10 + 1) / 3;
            return "'" + FormatSimTime(ms) + "'";
        }
        std::string operator()(const std::string& text) const {
            // Strings become N'' literals with embedded quotes doubled: O'Brien gives N'O''Brien'.
            std::string quoted = "N'";
            for (const char c : text) {
                quoted += c;
                if (c == '\'') {
                    quoted += '\'';
                }
            }
            return quoted + "'";
        }
        std::string operator()(const std::vector<uint8_t>& bytes) const {
            // Each byte is written as two upper-case hex digits after 0x: the bytes 10 and 255
            // give 0x0AFF.
            static const char* const kHex = "0123456789ABCDEF";
            std::string text = "0x";
            for (const uint8_t byte : bytes) {
                text += kHex[byte >> 4];
                text += kHex[byte & 15];
            }
            return text;
        }
    };
    return std::visit(Visitor{}, value);
}

std::string RpcStatement::Substitute(const std::string& sql,
                                     const std::vector<std::pair<std::string, Value>>& values) {
    if (values.empty()) {
        return sql;
    }
    // '@' counts as a word character, so "@@ROWCOUNT" is taken as one word and its second '@'
    // never starts a parameter.
    auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@' ||
               c == '#' || c == '$';
    };
    std::string out;
    std::size_t pos = 0;
    // Example: with @P1 = 5, "select @P1, '@P1'" becomes "select 5, '@P1'", because text inside
    // quotes is copied as it stands.
    bool inLiteral = false;
    while (pos < sql.size()) {
        const char c = sql[pos];
        // Only single quotes are tracked. A doubled quote toggles twice, so the state is correct
        // after it.
        if (c == '\'') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && c == '@' && (pos == 0 || !isWordChar(sql[pos - 1]))) {
            std::size_t end = pos + 1;
            while (end < sql.size() && isWordChar(sql[end])) {
                ++end;
            }
            // The whole word is matched case-insensitively and the first matching entry wins: with
            // @P1 given, "@P10" stays as it is and "@p1" is replaced.
            const std::string word = sql.substr(pos, end - pos);
            const auto found = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
                return EqualsIgnoreCase(entry.first, word);
            });
            if (found != values.end()) {
                out += Literal(found->second);
                pos = end;
                continue;
            }
        }
        out += c;
        ++pos;
    }
    return out;
}

}  // namespace qsim
