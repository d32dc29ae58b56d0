// Windows-1252 <-> UTF-16. Narrow strings in streams are always Windows-1252,
// whatever the machine's locale, so documents move between systems unchanged.
#include "stream/objectstream.h"
#include "stream/streamutil.h"

#include <array>

namespace pl::stream {

namespace {

// 0x80..0x9F. The five bytes Windows-1252 leaves undefined map to the C1
// control of the same number, so every byte survives a trip through UTF-16.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char fromHigh(char16_t c) {
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return char(0x80 + i);
    return '?';
}

} // namespace

namespace detail {

void appendCp1252AsUtf16(std::string_view bytes, std::u16string& out) {
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    char16_t* p = out.data() + at;
    for (unsigned char b : bytes)
        *p++ = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

} // namespace detail

std::u16string cp1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    detail::appendCp1252AsUtf16(bytes, out);
    return out;
}

std::string utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            out += '?'; // one character, two units
            ++i;
        } else {
            out += fromHigh(c); // covers 0x80..0x9F too: only the five undefined bytes map back
        }
    }
    return out;
}

} // namespace pl::stream
