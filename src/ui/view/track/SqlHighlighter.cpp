#include "SqlHighlighter.h"

#include <QSet>

namespace quenvar::ui {

namespace {

// A format that sets only the foreground colour, leaving everything else to the editor.
QTextCharFormat Coloured(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// The set is built on first use and holds lower-case words only; IsKeyword lower-cases its
// argument to match.
const QSet<QString>& Keywords() {
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "add", "all", "alter", "and", "any", "as", "asc", "authorization", "backup", "begin",
            "between", "break", "browse", "bulk", "by", "cascade", "case", "check", "checkpoint",
            "close", "clustered", "coalesce", "collate", "column", "commit", "compute",
            "constraint", "contains", "continue", "convert", "create", "cross", "current",
            "current_date", "current_time", "current_timestamp", "current_user", "cursor",
            "database", "dbcc", "deallocate", "declare", "default", "delete", "deny", "desc",
            "disk", "distinct", "distributed", "double", "drop", "dump", "else", "end", "errlvl",
            "escape", "except", "exec", "execute", "exists", "exit", "external", "fetch", "file",
            "fillfactor", "for", "foreign", "freetext", "from", "full", "function", "goto", "grant",
            "group", "having", "holdlock", "identity", "identity_insert", "if", "in", "index",
            "inner", "insert", "intersect", "into", "is", "join", "key", "kill", "left", "like",
            "lineno", "load", "merge", "national", "nocheck", "nolock", "nonclustered", "not",
            "null", "nullif", "of", "off", "offsets", "on", "open", "openquery", "option", "or",
            "order", "outer", "over", "percent", "pivot", "plan", "primary", "print", "proc",
            "procedure", "public", "raiserror", "read", "readtext", "reconfigure", "references",
            "replication", "restore", "restrict", "return", "revoke", "right", "rollback",
            "rowcount", "rowguidcol", "rule", "save", "schema", "select", "session_user", "set",
            "setuser", "shutdown", "some", "statistics", "system_user", "table", "textsize", "then",
            "to", "top", "tran", "transaction", "trigger", "truncate", "union", "unique", "unpivot",
            "update", "updatetext", "use", "user", "values", "varying", "view", "waitfor", "when",
            "where", "while", "with", "writetext", "delay", "go", "try", "catch", "throw", "output",
            "returns", "isolation", "level", "serializable", "committed", "uncommitted",
            "repeatable", "snapshot", "nocount", "nowait", "rowlock", "updlock", "tablock",
            "tablockx", "paglock", "xlock", "readpast", "readuncommitted",
            // types
            "bigint", "binary", "bit", "char", "date", "datetime", "datetime2", "decimal", "float",
            "image", "int", "money", "nchar", "ntext", "numeric", "nvarchar", "real",
            "smalldatetime", "smallint", "smallmoney", "sql_variant", "text", "time", "timestamp",
            "tinyint", "uniqueidentifier", "varbinary", "varchar", "xml"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

// '@' and '#' can start a word, so @name and #name are coloured as one token; '$' is allowed only
// after the first character.
bool IsWordStart(QChar c) {
    return c.isLetter() || c == '_' || c == '@' || c == '#';
}

bool IsWordPart(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '@' || c == '#' || c == '$';
}

}  // namespace

const QColor TSqlHighlighter::kKeywordColour(0, 0, 255);
const QColor TSqlHighlighter::kNumberColour(0, 0, 255);
const QColor TSqlHighlighter::kStringColour(255, 0, 0);
const QColor TSqlHighlighter::kCommentColour(0, 128, 0);
const QColor TSqlHighlighter::kIdentifierColour(0, 0, 128);

// The five formats are built once per highlighter from the shared colours.
TSqlHighlighter::TSqlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      keyword_(Coloured(kKeywordColour)),
      number_(Coloured(kNumberColour)),
      string_(Coloured(kStringColour)),
      comment_(Coloured(kCommentColour)),
      identifier_(Coloured(kIdentifierColour)) {}

bool TSqlHighlighter::IsKeyword(const QString& word) {
    return Keywords().contains(word.toLower());
}

void TSqlHighlighter::highlightBlock(const QString& text) {
    // Normal is set first; only BlockCommentFrom changes it, when a comment is still open at the
    // block's end, and QSyntaxHighlighter then re-highlights the following block.
    setCurrentBlockState(Normal);
    int at = 0;
    // A comment continued from the previous block starts at index 0 and is finished before any
    // other token is scanned.
    if (previousBlockState() == InBlockComment)
        at = BlockCommentFrom(text, 0);
    while (at < text.size()) {
        const QChar c = text[at];
        // Past the end, next is a null QChar, so the two-character tests fail on a block's last
        // character.
        const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
        if (c == '/' && next == '*')
            at = BlockCommentFrom(text, at);
        else if (c == '-' && next == '-')
            at = LineCommentFrom(text, at);
        else if (c == '\'')
            at = QuotedFrom(text, at, '\'', string_);
        else if ((c == 'N' || c == 'n') && next == '\'') {
            const int end = QuotedFrom(text, at + 1, '\'', string_);  // N'unicode text'
            // The N prefix takes the string colour as well, so N'abc' is coloured as one literal.
            setFormat(at, 1, string_);
            at = end;
        } else if (c == '"')
            at = QuotedFrom(text, at, '"', identifier_);
        else if (c == '[')
            at = QuotedFrom(text, at, ']', identifier_);
        else if (c.isDigit())
            at = NumberFrom(text, at);
        else if (IsWordStart(c))
            at = WordFrom(text, at);
        else
            ++at;
    }
}

int TSqlHighlighter::BlockCommentFrom(const QString& text, int start) {
    const int searchFrom = previousBlockState() == InBlockComment && start == 0 ? 0 : start + 2;
    const int close = text.indexOf(QStringLiteral("*/"), searchFrom);
    // An unclosed comment colours the rest of the block and sets InBlockComment, so the next block
    // carries on inside it.
    if (close < 0) {
        setCurrentBlockState(InBlockComment);
        setFormat(start, static_cast<int>(text.size()) - start, comment_);
        return static_cast<int>(text.size());
    }
    setFormat(start, close + 2 - start, comment_);
    return close + 2;
}

int TSqlHighlighter::LineCommentFrom(const QString& text, int start) {
    // A -- comment runs to the end of the block.
    setFormat(start, static_cast<int>(text.size()) - start, comment_);
    return static_cast<int>(text.size());
}

// A quote doubled inside the quotes stands for itself ('it''s').
int TSqlHighlighter::QuotedFrom(const QString& text, int start, QChar close,
                                const QTextCharFormat& format) {
    // The close character is ']' for brackets, so "]]" inside brackets stands for itself; 'it''s'
    // from index 0 ends at 7. A quote left open colours the rest of the block but, unlike a
    // comment, does not carry over to the next block.
    int at = start + 1;
    while (at < text.size()) {
        if (text[at] == close) {
            if (at + 1 < text.size() && text[at + 1] == close) {
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        ++at;
    }
    setFormat(start, at - start, format);
    return at;
}

int TSqlHighlighter::NumberFrom(const QString& text, int start) {
    int at = start;
    // After the first digit, letters, digits and dots all continue the number, so 1.5e3 and 0x1F
    // are each coloured whole.
    while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == '.'))
        ++at;
    setFormat(start, at - start, number_);
    return at;
}

int TSqlHighlighter::WordFrom(const QString& text, int start) {
    int at = start + 1;
    while (at < text.size() && IsWordPart(text[at]))
        ++at;
    const QString word = text.mid(start, at - start);
    // Identifier characters are part of the word, so "SELECT" is a keyword but "@select" is not in
    // the list and takes the identifier colour.
    setFormat(start, at - start, IsKeyword(word) ? keyword_ : identifier_);
    return at;
}

}  // namespace quenvar::ui
