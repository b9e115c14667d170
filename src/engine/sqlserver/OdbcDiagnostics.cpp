/*
 * Turns ODBC diagnostic records into an OdbcError. ReadDiagnostics copies every record of a
 * handle. StripDriverTags cuts the bracketed driver prefixes and the trailing line ends from a
 * message. ErrorFromDiagnostics picks the record whose message and native error the error carries,
 * and lets a connection-class or time-out SQLSTATE take over the state.
 */
#include "engine/sqlserver/OdbcDiagnostics.h"

#include <sqlext.h>

#include <algorithm>

#include "engine/sqlserver/OdbcText.h"

namespace quenvar {

std::vector<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<OdbcDiagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // Records are numbered from 1. The loop ends at the first call that does not succeed, which
    // includes SQL_NO_DATA past the last record.
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // This first call passes no buffer and only learns the message length in characters.
        SQLRETURN rc =
            SQLGetDiagRecW(handleType, handle, number, state, &native, nullptr, 0, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // One extra character of room for the terminator.
        OdbcWideString text(static_cast<size_t>(length) + 1, 0);
        rc = SQLGetDiagRecW(handleType, handle, number, state, &native, text.data(),
                            static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // If the reported length exceeds what fitted, the text is cut to the buffer less the
        // terminator slot; with length 40 and a buffer of 41, 40 characters are kept.
        text.resize(std::min<size_t>(static_cast<size_t>(length), text.size() - 1));
        records.push_back({FromOdbcWide(state, 5), static_cast<long>(native),
                           FromOdbcWide(text.data(), text.size())});
    }
    return records;
}

// "[FreeTDS][SQL Server]Login failed\r\n" becomes "Login failed". A '[' with no ']' stops the
// stripping and keeps the rest.
std::string StripDriverTags(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && text[start] == '[') {
        size_t close = text.find(']', start);
        if (close == std::string::npos)
            break;
        start = close + 1;
    }
    size_t end = text.size();
    while (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    return text.substr(start, end - start);
}

OdbcError ErrorFromDiagnostics(const std::vector<OdbcDiagnostic>& records, const char* what) {
    // With no records, the error carries only the given message.
    if (records.empty())
        return OdbcError(what);
    // Prefers the first record with a non-zero native error number; otherwise the first record.
    const OdbcDiagnostic* chosen = &records.front();
    for (const OdbcDiagnostic& record : records) {
        if (record.nativeError != 0) {
            chosen = &record;
            break;
        }
    }
    // The SQLSTATE says what happened to the link; keep the first record's when it is a
    // connection-class state so a dropped link is never mistaken for a plain statement error.
    std::string state = chosen->sqlState;
    // Records ("01000", native 0) and ("08S01", native 0) choose the first record's text but the
    // state 08S01. HYT00 is the time-out state.
    for (const OdbcDiagnostic& record : records)
        if (record.sqlState.compare(0, 2, "08") == 0 || record.sqlState == "HYT00") {
            state = record.sqlState;
            break;
        }
    return OdbcError(StripDriverTags(chosen->text), state, chosen->nativeError);
}

}  // namespace quenvar
