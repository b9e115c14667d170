/*
 * Checks that EncodePassword turns a password into uppercase hex text and that DecodePassword
 * turns that text back into the password. The tests use fixed vectors, round trips of awkward
 * content, malformed inputs and a very large stream. Every failure must be a
 * TPasswordEncodingError with a message, and some failures must also carry the text decoded before
 * the failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/serverlist/PasswordEncoding.h"

namespace quenvar {
namespace {

TEST(PasswordEncoding, KnownVectors) {
    struct Case {
        std::string password;
        std::string encoded;
    };
    // Each vector is checked both ways, so the encoder's output is fixed byte for byte.
    const Case cases[] = {
        {"", "78DA030000000001"},  // a remembered empty password is not an empty element
        {"secret", "784AFC11DB59CDB6BBD81BFE51E8"},
        {"P\xC3\xA4ssw\xC3\xB6rd;1", "78DA0B38BCA4B8B8FCF0B6A2146B4300293405D0"},  // UTF-8 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodePassword(c.password), c.encoded);
        EXPECT_EQ(DecodePassword(c.encoded), c.password);
    }
}

TEST(PasswordEncoding, RoundTrips) {
    // Multi-byte UTF-8, quotes and markup, a 3000-byte string, and an embedded NUL (built with an
    // explicit length of 10 so the NUL does not end the string).
    const std::string passwords[] = {"a", "P\xC3\xA4sswo\xCC\x88rd;1", "with \"quotes\" & <tags>",
                                     std::string(3000, 'x'), std::string("nul\0inside", 10)};
    for (const std::string& password : passwords) {
        std::string encoded = EncodePassword(password);
        EXPECT_EQ(encoded.substr(0, 4), "78DA");
        EXPECT_EQ(encoded.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(DecodePassword(encoded), password);
    }
    // Lowercase hex digits decode as well, though the encoder only writes uppercase.
    EXPECT_EQ(DecodePassword("78a2b7faf00fd552500c594d75aa"), "secret");
    // Empty text decodes to an empty password, while an empty password encodes to non-empty text.
    EXPECT_EQ(DecodePassword(""), "");
}

TEST(PasswordEncoding, BadEncodingsFailWithWhatWasDecoded) {
    const std::string good = EncodePassword("secret-password");
    struct Case {
        std::string encoded;
        std::string decoded;  // what the error hands back
    };
    const Case cases[] = {
        {"XYZ", ""},                                 // not hex at all
        {good + "0", "secret-password"},             // odd number of digits
        {good.substr(0, 10) + "ZZ", ""},             // non-hex in the middle
        {"1234ABCD", ""},                            // not a zlib stream
        {good.substr(0, good.size() - 16), ""},      // stream cut short
        {"78EDAE9AB71516934270BE5FAE47", "secret"},  // checksum does not match
    };
    for (const Case& c : cases) {
        try {
            DecodePassword(c.encoded);
            ADD_FAILURE() << c.encoded << " was accepted";
        } catch (const TPasswordEncodingError& error) {
            EXPECT_STRNE(error.what(), "") << c.encoded;
            // An empty expected value means the test does not check what the error carries.
            if (!c.decoded.empty()) {
                EXPECT_EQ(error.Decoded(), c.decoded) << c.encoded;
            }
        }
    }
}

TEST(PasswordEncoding, RefusesAStreamThatInflatesBeyondAnyPassword) {
    // Ten MiB of one byte encodes to under 100000 hex characters, yet decoding must throw instead
    // of returning it.
    std::string bomb = EncodePassword(std::string(10 * 1024 * 1024, 'a'));
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_THROW(DecodePassword(bomb), TPasswordEncodingError);
}

}  // namespace
}  // namespace quenvar
