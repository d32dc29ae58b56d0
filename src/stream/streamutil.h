// Helpers shared by the stream readers and writers; not part of the interface.
#pragma once

#include "stream/objectstream.h"

#include <cmath>
#include <string>
#include <string_view>

namespace pl::stream::detail {

constexpr bool isIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool isIdentChar(unsigned char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '.';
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
    if (v.type == ValueType::Single) {
        if (!std::isfinite(v.real)) return false;
        return std::isfinite(static_cast<float>(v.real));
    }
    if (v.type == ValueType::Date || v.type == ValueType::Double) {
        if (!std::isfinite(v.real)) return false;
        return std::isfinite(static_cast<double>(v.real));
    }
    return std::isfinite(v.real);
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
