#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// One update manifest: the latest version, its release notes and the files to download, each
// line "<local path>=<URL>" in manifest order (the last one is the setup to hand over).
//
//   [Update]
//   Version=2.15.0.1
//   Details=First note||Second note
//   [Files]
//   %Temp%/quenvar/quenvar_2.15.0.1_amd64.deb=https://.../quenvar_2.15.0.1_amd64.deb
class TDownloadInfo {
public:
    std::string Version;
    std::string Details;
    std::vector<std::string> Lines;

    // Reads the sections "Update" and "Files" of a manifest's text.
    static TDownloadInfo Parse(std::string_view text);

    // The local path of line i (before the first "=") and its URL (after it).
    std::string LocalPath(size_t i) const;
    std::string Url(size_t i) const;

    // Details with every "||" turned into a line break.
    std::string DetailsText() const;

    void Clear();
};

}  // namespace quenvar
