/*
 * Turns an update manifest's text into a TDownloadInfo through ProfileFile, keeping each entry of
 * the Files section as one "path=URL" line and splitting it again on demand.
 */
#include "engine/update/DownloadInfo.h"

#include "engine/update/ProfileFile.h"

namespace quenvar {

TDownloadInfo TDownloadInfo::Parse(std::string_view text) {
    ProfileFile profile(text);
    TDownloadInfo info;
    info.Version = profile.ReadString("Update", "Version");
    info.Details = profile.ReadString("Update", "Details");
    for (const std::string& key : profile.ReadKeys("Files"))
        info.Lines.push_back(key + "=" + profile.ReadString("Files", key));
    return info;
}

std::string TDownloadInfo::LocalPath(size_t i) const {
    // Only the first '=' splits, so "p=u=v" gives path "p" and URL "u=v"; a line without '=' gives
    // the whole line as path, since substr up to npos takes all.
    const std::string& line = Lines.at(i);
    return line.substr(0, line.find('='));
}

std::string TDownloadInfo::Url(size_t i) const {
    const std::string& line = Lines.at(i);
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

std::string TDownloadInfo::DetailsText() const {
    std::string text;
    for (size_t i = 0; i < Details.size(); ++i) {
        // At the last character compare sees a one-character substring and fails, so a lone '|' is
        // kept: "a||b" gives "a\nb", "|||" gives "\n|".
        if (Details.compare(i, 2, "||") == 0) {
            text += '\n';
            ++i;
        } else {
            text += Details[i];
        }
    }
    return text;
}

void TDownloadInfo::Clear() {
    Version.clear();
    Details.clear();
    Lines.clear();
}

}  // namespace quenvar
