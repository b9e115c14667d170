#pragma once

#include <string>
#include <vector>

namespace qsim {

// The form statements are compared in: comments removed, runs of white space made one blank,
// no blank at either end, ASCII letters in lower case; string literals ('...', N'...') are kept
// exactly as written.
std::string NormalizeSql(const std::string& sql);

// Splits a batch into its statements where that is plain: at semicolons, and at line breaks that
// are followed by a statement keyword (SET, SELECT, EXEC, USE, DBCC, KILL, BEGIN, COMMIT ...).
// Literals, quoted names and comments are never split. "IF <condition>" on a line of its own
// stays with the statement on the next line. Pieces that hold only blanks and comments are
// dropped.
std::vector<std::string> SplitBatch(const std::string& batch);

}  // namespace qsim
