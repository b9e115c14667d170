/*
 * Stores a password as one zlib stream written as upper-case hex and reads that form back.
 * Decoding trims blanks and line breaks, turns hex pairs into bytes, and inflates them with
 * Inflater, which owns a z_stream and stops past kMaxPasswordBytes. A failure throws
 * TPasswordEncodingError carrying whatever was inflated.
 */
#include "engine/serverlist/PasswordEncoding.h"

#include <zlib.h>

#include <array>
#include <vector>

#include "platform/TextTrim.h"

namespace quenvar {

namespace {

// No login takes a password anywhere near this long; the limit keeps a crafted stream from
// inflating without end.
constexpr size_t kMaxPasswordBytes = 64 * 1024;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Converts pairs of hex digits up to the first pair that is not one; false when one was found.
bool HexToBytes(std::string_view hex, std::vector<unsigned char>& bytes) {
    // The loop needs a whole pair, so a trailing odd digit is never read and only the final length
    // check reports it. For example, "7A" gives 7 * 16 + 10 = 122.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return hex.size() % 2 == 0;
}

class Inflater {
public:
    Inflater() {
        if (inflateInit(&stream_) != Z_OK)
            throw TPasswordEncodingError("out of memory", {});
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates one whole stream; the reason of a failure, empty on success. output holds what was
    // inflated either way.
    std::string Run(std::vector<unsigned char>& input, std::string& output) {
        stream_.next_in = input.data();
        stream_.avail_in = static_cast<uInt>(input.size());
        std::array<unsigned char, 4096> buffer{};
        for (;;) {
            stream_.next_out = buffer.data();
            stream_.avail_out = static_cast<uInt>(buffer.size());
            int status = inflate(&stream_, Z_NO_FLUSH);
            // Output is kept before any check, so a failing stream still leaves its partial result
            // for the error's Decoded().
            output.append(reinterpret_cast<const char*>(buffer.data()),
                          buffer.size() - stream_.avail_out);
            // This is checked after each 4096-byte chunk, so output may exceed the limit by up to
            // one chunk before the run stops.
            if (output.size() > kMaxPasswordBytes)
                return "the password is too long";
            if (status == Z_STREAM_END)
                return {};
            // When all input is used and the buffer still has room, but the stream has not ended,
            // the stream stopped short.
            if (status == Z_BUF_ERROR ||
                (status == Z_OK && stream_.avail_in == 0 && stream_.avail_out != 0))
                return "the compressed data ends too early";
            if (status != Z_OK)
                return stream_.msg ? stream_.msg : zError(status);
        }
    }

private:
    z_stream stream_{};
};

}  // namespace

std::string EncodePassword(std::string_view password) {
    // compressBound gives an upper bound; compress2 then sets size to the actual length, and only
    // that many bytes are written as hex.
    uLongf size = compressBound(static_cast<uLong>(password.size()));
    std::vector<unsigned char> compressed(size);
    int status =
        compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(password.data()),
                  static_cast<uLong>(password.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK)
        throw std::runtime_error(std::string("zlib: ") + zError(status));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (uLongf i = 0; i < size; ++i) {
        hex += kDigits[compressed[i] >> 4];
        hex += kDigits[compressed[i] & 0x0F];
    }
    return hex;
}

std::string DecodePassword(std::string_view encoded) {
    encoded = TrimCharacters(encoded, kBlanksAndLineBreaks);
    if (encoded.empty())
        return {};
    std::vector<unsigned char> bytes;
    bool hexValid = HexToBytes(encoded, bytes);
    std::string password;
    // Inflation runs even on bad hex, so the error carries what the valid pairs decode to. The hex
    // reason then replaces any inflate reason.
    std::string reason = Inflater().Run(bytes, password);
    if (!hexValid)
        reason = "not a sequence of hexadecimal digit pairs";
    if (!reason.empty())
        throw TPasswordEncodingError(reason, password);
    return password;
}

}  // namespace quenvar
