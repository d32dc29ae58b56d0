#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pl {

// A hash of a few bytes (names, words), eight at a step in line: for keys
// this short a general string hash costs a call and more than the key.
inline std::uint64_t HashBytes(const void* data, std::size_t n, std::uint64_t seed) {
    const char* p = static_cast<const char*>(data);
    std::uint64_t h = (seed ^ n) * 0x9E3779B97F4A7C15ull;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (n) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, n);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

} // namespace pl
