// The resource form a document is read from, text detection, and the
// conversions between the forms.
#include "stream/objectstream.h"

#include <cstring>

namespace pl::stream {

namespace {

constexpr std::uint16_t kResourceType = 10;      // RCDATA
constexpr std::uint16_t kResourceFlags = 0x1030; // moveable, pure, discardable

// Writes the low byte first, so 10 becomes the bytes 0x0A then 0x00; getU16 reads the same order
// back.
void putU16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// Reads the two bytes at `at`; unwrapResource checks the length before each call.
std::uint16_t getU16(std::string_view s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}

} // namespace

std::string wrapResource(std::string_view binaryObject, std::string_view className) {
    // The header ends the name with a NUL, so an empty name or an embedded NUL could not be found
    // again by unwrapResource.
    if (className.empty() || className.find('\0') != std::string_view::npos)
        throw StreamError("Invalid resource name");
    if (binaryObject.size() > 0xFFFFFFFFu) throw StreamError("Resource too large");
    std::string out;
    out.reserve(1 + 2 + className.size() + 1 + 2 + 4 + binaryObject.size());
    out += char(0xFF);
    putU16(out, kResourceType);
    for (char c : className)
        out += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    out += '\0';
    putU16(out, kResourceFlags);
    const auto size = std::uint32_t(binaryObject.size());
    for (int i = 0; i < 4; ++i)
        out += char(size >> (8 * i) & 0xFF);
    out += binaryObject;
    return out;
}

std::string_view unwrapResource(std::string_view r) {
    if (r.size() < 3 || std::uint8_t(r[0]) != 0xFF || getU16(r, 1) != kResourceType)
        throw StreamError("Invalid resource header");
    const std::size_t nameEnd = r.find('\0', 3);
    if (nameEnd == std::string_view::npos || nameEnd == 3) throw StreamError("Invalid resource header");
    std::size_t at = nameEnd + 1;
    // nameEnd lies inside r, so at is at most r.size() and the subtraction cannot wrap; the six
    // bytes are the flags and the size.
    if (r.size() - at < 6 || getU16(r, at) != kResourceFlags) throw StreamError("Invalid resource header");
    at += 2;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(std::uint8_t(r[at + i])) << (8 * i);
    at += 4;
    // The size is compared with what remains rather than with at + size, which could overflow;
    // bytes after the object are ignored, and the returned view points into r.
    if (size > r.size() - at) throw StreamError("Resource size exceeds the data");
    return r.substr(at, size);
}

// Only the first byte is looked at; a signed binary object begins with 'T' and a resource with
// 0xFF, and neither is in this list.
bool looksLikeText(std::string_view data) {
    if (data.empty()) return false;
    switch (data[0]) {
    case '\t':
    case '\v':
    case '\r':
    case ' ':
    case 'o':
    case 'O':
    case 'i':
    case 'I':
        return true;
    default:
        return false;
    }
}

std::string textToBinary(std::string_view text) {
    return writeBinary(readText(text));
}

std::string binaryToText(std::string_view binary) {
    return writeText(readBinary(binary));
}

} // namespace pl::stream
