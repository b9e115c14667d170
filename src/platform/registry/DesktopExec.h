#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

// One program path as it is written after "Exec=" in a desktop entry: "%" doubled, the whole
// path in double quotes with \ " ` $ escaped when it holds a reserved character (blank, tab,
// line break, " ' \ > < ~ | & ; $ * ? # ( ) `), and finally the escapes of a desktop-entry string
// value (\\ \n \t \r).
std::string DesktopExecValue(std::string_view program);

// The program (first argument) of an Exec value: the reverse of DesktopExecValue. Empty when
// the value is empty or its quoting is broken.
std::optional<std::string> DesktopExecProgram(std::string_view value);

}  // namespace quenvar
