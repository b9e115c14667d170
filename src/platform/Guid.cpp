/*
 * Produces version-4 GUID text from 16 random bytes. The bytes come from one 64-bit Mersenne
 * Twister shared by all callers, seeded once from std::random_device and guarded by a mutex.
 */
#include "platform/Guid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace quenvar {

namespace {

std::array<uint8_t, 16> RandomBytes() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint64_t value = engine();
        // Each 64-bit draw fills 8 bytes, lowest byte first. Two draws fill all 16.
        for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
    return bytes;
}

}  // namespace

std::string NewGuidString() {
    auto b = RandomBytes();
    // As a result, the third group of the text always starts with "4".
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 38 characters plus the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace quenvar
