#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/StatementTemplate.h"

namespace qsim {

// One item of "SELECT <item>, ..." that the simulator can answer without tables.
struct SelectItem {
    enum class Kind {
        Integer,         // 42
        Text,            // 'abc'
        UnicodeText,     // N'abc'
        Null,            // NULL
        Version,         // @@VERSION
        Spid,            // @@SPID
        ServerName,      // @@SERVERNAME
        TranCount,       // @@TRANCOUNT
        GetDate,         // GETDATE(), CURRENT_TIMESTAMP
        GetUtcDate,      // GETUTCDATE()
        LoginName,       // SUSER_SNAME(), SYSTEM_USER
        DatabaseName,    // DB_NAME()
        ServerRole,      // IS_SRVROLEMEMBER('role')
        ServerProperty,  // SERVERPROPERTY('name')
    };
    Kind kind = Kind::Null;
    int64_t number = 0;
    std::string text;   // literal text, role or property name
    std::string alias;  // column name; empty when none was given
};

enum class StatementKind {
    Template,
    InputBuffer,   // DBCC INPUTBUFFER(n)
    Kill,          // KILL n
    Set,           // SET ...
    Use,           // USE database
    BeginTran,     // BEGIN TRAN[SACTION]
    CommitTran,    // COMMIT [TRAN[SACTION] | WORK], optionally under IF @@TRANCOUNT > 0
    RollbackTran,  // ROLLBACK ..., likewise
    ScalarSelect,  // SELECT of constants and server functions
    Unsupported,
};

struct RecognizedStatement {
    StatementKind kind = StatementKind::Unsupported;
    StatementTemplate templateId = StatementTemplate::IsAdminMember;
    int64_t number = 0;              // the spid of DBCC INPUTBUFFER and KILL
    std::string name;                // the database of USE
    bool onlyInTransaction = false;  // IF @@TRANCOUNT > 0 COMMIT/ROLLBACK
    bool noInfoMessages = false;     // DBCC ... WITH NO_INFOMSGS
    std::vector<SelectItem> items;
};

// Tells what a statement is, from its NormalizeSql form. Knows the monitor's templates and a few
// simple statement shapes; everything else is Unsupported.
class StatementRecognizer {
public:
    static RecognizedStatement Recognize(const std::string& normalizedSql);

private:
    static bool ParseSelectList(const std::string& list, std::vector<SelectItem>& items);
    static bool ParseSelectItem(const std::string& text, SelectItem& item);
};

}  // namespace qsim
