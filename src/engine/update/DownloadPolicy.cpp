/*
 * Decides whether an update may be fetched from an address and written to a local path.
 * CheckDownloadUrl parses with libcurl's URL API and lets through https, or http to a loopback
 * host only. CheckLocalPath rejects an empty name, a trailing slash and any ".." step in the
 * manifest path, then requires the resolved expanded path to lie strictly inside one of the
 * allowed folders. Both throw UpdateError naming the refused address or file.
 */
#include "engine/update/DownloadPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/update/PathMacros.h"
#include "engine/update/UpdateError.h"
#include "platform/SpecialFolders.h"

namespace quenvar {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string UrlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    // A parse failure or a missing part gives an empty string, which matches no accepted scheme or
    // loopback host.
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw)
        return {};
    // libcurl's strings must be released with curl_free; the deleter does that after the text is
    // copied into the returned std::string.
    std::unique_ptr<char, CurlTextDeleter> text(raw);
    return text.get();
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasParentStep(const std::string& path) {
    // Whole path elements are compared, so "a..b" passes and only a ".." element is caught.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return true;
    return false;
}

// Resolves symbolic links in the existing part of a path, so a link cannot lead outside.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code ignored;
    // weakly_canonical follows links in the part that exists and normalises the rest; when it
    // fails the result is empty and a purely lexical normalisation is used instead.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
    return resolved.empty() ? std::filesystem::path(path).lexically_normal() : resolved;
}

bool IsStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto relative = path.lexically_relative(folder);
    // "." means the folder itself, which is refused since it names no file inside; a first element
    // ".." means outside: target /tmp/x/y against /tmp gives "x/y", /tmpx/a gives "../tmpx/a".
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::vector<std::string> AllowedFolders() {
    std::vector<std::string> folders = AllMacroFolderPaths();
    folders.push_back(UpdateFolder());
    std::error_code ignored;
    // On failure current_path yields an empty path, which CheckLocalPath skips.
    folders.push_back(std::filesystem::current_path(ignored).string());
    return folders;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    std::string name = Lower(host);
    // Brackets are stripped so an IPv6 host like "[::1]" parses below.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

void CheckDownloadUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw UpdateError("The address \"" + url + "\" is not a valid web address.");
    std::string scheme = Lower(UrlPart(parsed.get(), CURLUPART_SCHEME));
    if (scheme == "https")
        return;
    if (scheme == "http" && IsLoopbackHost(UrlPart(parsed.get(), CURLUPART_HOST)))
        return;
    throw UpdateError("The address \"" + url +
                      "\" is refused: updates are downloaded over https only.");
}

void CheckLocalPath(const std::string& manifestPath, const std::string& expandedPath) {
    std::string slashed = manifestPath;
    // Backslashes become slashes so a Windows-style "..\x" is caught by the ".." test as well.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string refusal = "The file \"" + manifestPath + "\" is refused: ";
    if (slashed.empty() || slashed.back() == '/')
        throw UpdateError(refusal + "it names no file.");
    if (HasParentStep(slashed))
        throw UpdateError(refusal + "its path may not contain \"..\".");
    const std::filesystem::path target = Resolved(expandedPath);
    for (const std::string& folder : AllowedFolders())
        if (!folder.empty() && Resolved(folder) != "/" &&
            IsStrictlyInside(target, Resolved(folder)))
            return;
    throw UpdateError(refusal +
                      "updates may only write into the user's folders, the temporary folder, "
                      "the program's update folder or the current folder.");
}

std::string UpdateFolder() {
    return AddBackslash(SpecialFolderPath(CSIDL_LOCAL_APPDATA)) + "Ostrel Software/Quenvar/Update";
}

}  // namespace quenvar
