#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvar {

// A stored password that is not a valid encoding. The message is the reason; Decoded() holds what
// could be decoded before the fault (possibly nothing).
class TPasswordEncodingError : public std::runtime_error {
public:
    TPasswordEncodingError(const std::string& reason, std::string decoded)
        : std::runtime_error(reason), decoded_(std::move(decoded)) {}
    const std::string& Decoded() const { return decoded_; }

private:
    std::string decoded_;
};

// The stored form of a remembered password: one zlib stream at the best compression level,
// written as upper-case hexadecimal digits. It hides nothing from anyone who reads the file,
// which is why the file is kept private to its user. An empty password gives the hex of an empty
// stream, never empty text.
std::string EncodePassword(std::string_view password);

// The inverse; empty text gives an empty password. Throws TPasswordEncodingError.
std::string DecodePassword(std::string_view encoded);

}  // namespace quenvar
