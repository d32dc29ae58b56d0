// Helpers shared by the stream readers and writers; not part of the interface.
#pragma once

#include "stream/objectstream.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace pl::stream::detail {

// Character classes of names, as a table: names are checked on every
// property written or read.
enum : std::uint8_t { IdentStart = 1, IdentChar = 2 };
constexpr auto kIdentClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        t[std::size_t(c)] = std::uint8_t((start ? IdentStart | IdentChar : 0) |
                                         ((c >= '0' && c <= '9') || c == '.' ? IdentChar : 0));
    }
    return t;
}();

constexpr bool isIdentStart(unsigned char c) {
    return kIdentClass[c] & IdentStart;
}
constexpr bool isIdentChar(unsigned char c) {
    return kIdentClass[c] & IdentChar;
}

// The tags the writers choose: the smallest integer that holds the value, a
// short string up to 255 bytes.
constexpr ValueType integerType(std::int64_t v) {
    return v >= -128 && v <= 127                     ? ValueType::Int8
           : v >= -32768 && v <= 32767               ? ValueType::Int16
           : v >= -2147483648LL && v <= 2147483647LL ? ValueType::Int32
                                                     : ValueType::Int64;
}
constexpr ValueType narrowType(std::size_t bytes) {
    return bytes > 255 ? ValueType::LString : ValueType::String;
}

// Longest name the binary form can hold (a length byte).
constexpr std::size_t MaxNameLength = 255;

// A name both forms can carry: the text form has no quoting for names.
inline bool isIdentifier(std::string_view s) {
    if (s.empty() || s.size() > MaxNameLength || !isIdentStart(static_cast<unsigned char>(s[0])))
        return false;
    for (unsigned char c : s.substr(1))
        if (!isIdentChar(c)) return false;
    return true;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Words that end an object's property list in the text form; a property of
// that name could not be read back.
inline bool isObjectKeyword(std::string_view s) {
    return equalsNoCase(s, "end") || equalsNoCase(s, "object") || equalsNoCase(s, "inherited") ||
           equalsNoCase(s, "inline");
}

inline bool isObjectPropertyName(std::string_view s) {
    return isIdentifier(s) && !isObjectKeyword(s);
}
inline bool isItemPropertyName(std::string_view s) {
    return isIdentifier(s) && !equalsNoCase(s, "end");
}

// Both forms must be able to hold every real we accept: the text form has
// no spelling for infinities and NaNs.
inline bool isWritableReal(const Value& v) {
    // Compared before any narrowing cast: converting an out-of-range value is undefined.
    switch (v.type) {
    case ValueType::Single:
        return std::fabs(v.real) <= std::numeric_limits<float>::max();
    case ValueType::Date:
    case ValueType::Double:
        return std::fabs(v.real) <= std::numeric_limits<double>::max();
    default:
        return std::isfinite(v.real);
    }
}

// Checks made by both writers, so that whatever one form holds the other can
// hold and read back. Each throws StreamError naming what is wrong.
void checkClassName(std::string_view name);
void checkObjectName(std::string_view name);
void checkPropertyName(std::string_view name, bool inItem);
void checkIdentValue(std::string_view name);
void checkSetMember(std::string_view name);
void checkReal(const Value& v);

// Appends Windows-1252 bytes as UTF-16.
void appendCp1252AsUtf16(std::string_view bytes, std::u16string& out);

// Appends UTF-8 as UTF-16; malformed sequences become U+FFFD.
void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out);

// Counts objects, lists and collections entered; throws past MaxNesting.
class NestingGuard {
  public:
    explicit NestingGuard(int& depth) : depth_(depth) {
        if (++depth_ > MaxNesting) {
            --depth_;
            throw StreamError("Nesting too deep");
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    int& depth_;
};

} // namespace pl::stream::detail
