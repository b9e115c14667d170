/*
 * Reads, writes and removes the autostart desktop entry file at path_. Writing composes a fixed
 * [Desktop Entry] group whose Exec line comes from DesktopExecValue; reading finds the Exec line
 * of that group and hands it to DesktopExecProgram, the reverse conversion. File errors from the
 * helpers are rethrown as RegistryError, so callers handle a single exception type.
 */
#include "platform/registry/AutostartEntry.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileUtil.h"
#include "platform/SpecialFolders.h"
#include "platform/registry/DesktopExec.h"
#include "platform/registry/RegistryError.h"

namespace quenvar {

namespace {

std::string TrimRight(std::string line) {
    // Strips carriage returns and trailing blanks so that files with CRLF line ends still match
    // the header and key comparisons.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The Exec value of the [Desktop Entry] group, if any.
std::optional<std::string> ExecValue(const std::string& content) {
    bool inEntry = false;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = TrimRight(content.substr(start, end - start));
        start = end + 1;
        // Every group header switches the scan; only lines under [Desktop Entry] count, and the
        // first Exec found there wins.
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.rfind("Exec", 0) == 0) {
            // Blanks may stand between the key and '='; a longer key such as ExecX is skipped
            // because its fifth character is not '='.
            size_t equals = line.find_first_not_of(' ', 4);
            if (equals == std::string::npos || line[equals] != '=')
                continue;
            size_t value = line.find_first_not_of(' ', equals + 1);
            // "Exec=" with nothing after it gives an empty string, which DesktopExecProgram then
            // rejects.
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::nullopt;
}

}  // namespace

AutostartEntry::AutostartEntry(std::string path) : path_(std::move(path)) {}

std::string AutostartEntry::DefaultPath() {
    std::string config = SpecialFolderPath(CSIDL_APPDATA);
    if (config.empty())
        throw RegistryError(
            "No folder for the autostart entry: neither XDG_CONFIG_HOME nor HOME is set");
    return AddBackslash(config) + "autostart/quenvar.desktop";
}

bool AutostartEntry::Exists() const {
    return FileExists(path_);
}

std::optional<std::string> AutostartEntry::ReadProgram() const {
    if (!Exists())
        return std::nullopt;
    std::string content;
    try {
        content = ReadWholeFile(path_);
    } catch (const FileError& error) {
        throw RegistryError(error.what());
    }
    std::optional<std::string> exec = ExecValue(content);
    std::optional<std::string> program = exec ? DesktopExecProgram(*exec) : std::nullopt;
    if (!program)
        throw RegistryError("The autostart entry \"" + path_ + "\" has no readable Exec line");
    return program;
}

void AutostartEntry::Write(const std::string& program) const {
    std::string content =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quenvar\n"
        "Exec=" +
        DesktopExecValue(program) +
        "\n"
        "X-GNOME-Autostart-enabled=true\n";
    try {
        WriteFileAtomically(path_, content, 0644);
    } catch (const FileError& error) {
        throw RegistryError(error.what());
    }
}

bool AutostartEntry::Remove() const {
    if (::unlink(path_.c_str()) == 0)
        return true;
    // A missing file is not an error; it only reports that there was nothing to remove.
    if (errno == ENOENT)
        return false;
    throw RegistryError("Cannot remove the autostart entry \"" + path_ +
                        "\": " + std::strerror(errno));
}

}  // namespace quenvar
