// Reads the text form. One pass over the text, no token objects; every error
// names the line it was found on.
#include "stream/objectstream.h"
#include "stream/streamutil.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pl::stream {

namespace {

using detail::equalsNoCase;
using detail::isIdentChar;
using detail::isIdentStart;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds a cursor p_ over a borrowed view of the text, with the current line and nesting depth;
// object() parses one object tree recursively and leaves p_ just past its closing 'end', which
// atEnd() and position() then report on.
class TextReader {
  public:
    explicit TextReader(std::string_view text) : s_(text) {}

    std::size_t position() const { return p_; }

    // Skips blanks first, so it moves the cursor and may advance the line count.
    bool atEnd() {
        skipBlanks();
        return p_ >= s_.size();
    }

    // Reads 'object|inherited|inline [Name:] Class [index]', then properties up to the first
    // object keyword, then child objects until 'end'; a property named like a keyword ends the
    // property list instead.
    ObjectNode object() {
        Nesting nesting(*this);
        ObjectNode o;
        skipBlanks();
        std::string_view kind = identifierAt();
        if (equalsNoCase(kind, "inherited"))
            o.flags = ffInherited;
        else if (equalsNoCase(kind, "inline"))
            o.flags = ffInline;
        else if (!equalsNoCase(kind, "object"))
            fail("'object' expected");
        // kind is one of the three keywords here, because any other text threw above.
        p_ += kind.size();

        std::string_view first = identifier();
        // 'Button1: TButton' gives the name Button1 and the class TButton; a lone 'TButton' leaves
        // the name empty.
        if (peek() == ':') {
            ++p_;
            o.name = first;
            o.className = identifier();
        } else {
            o.className = first;
        }
        // '[3]' sets ffChildPos beside any inherited or inline flag and stores 3 as the position.
        if (peek() == '[') {
            ++p_;
            o.flags |= ffChildPos;
            o.position = integer();
            expect(']', "']' expected");
        }

        // Siblings tend to carry as many properties as the one before.
        o.properties.reserve(lastCount_);
        while (!atObjectKeyword()) {
            // At the end of the text atObjectKeyword is false, so without this check property()
            // would report a missing identifier instead.
            if (atEnd()) fail("'end' expected");
            property(o.properties);
        }
        lastCount_ = o.properties.size();
        // lastCount_ already holds this object's count: if the previous sibling had 40 properties
        // and this one has 3, a capacity of 40 exceeds 2*3+8 = 14 and is released.
        if (o.properties.capacity() > 2 * lastCount_ + 8) o.properties.shrink_to_fit(); // a poor guess
        // Children must follow all properties; anything other than an object keyword or 'end' here
        // is an error.
        while (!atKeyword("end")) {
            if (!atObjectKeyword()) fail("'end' expected");
            o.children.push_back(object());
        }
        // atKeyword compares the whole identifier, so the word matched is exactly the three
        // letters of 'end', in any case.
        p_ += 3;
        return o;
    }

    [[noreturn]] void fail(std::string_view message) const {
        std::string text(message);
        text += " on line ";
        text += std::to_string(line_);
        throw StreamError(text);
    }

  private:
    // Objects, lists and collections share one bound, as in the binary reader.
    class Nesting {
      public:
        // The bound is checked before counting, so a failure leaves depth_ unchanged; depths 1
        // through MaxNesting are allowed, and the destructor undoes the count when an exception
        // unwinds.
        explicit Nesting(TextReader& r) : r_(r) {
            if (r_.depth_ >= MaxNesting) r_.fail("Nesting too deep");
            ++r_.depth_;
        }
        ~Nesting() { --r_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        TextReader& r_;
    };

    // Every control character and the blank separate tokens; a lone CR counts
    // as a line end like LF and CR LF.
    void skipBlanks() {
        // Indentation is most of a stream's blanks: spaces take the short way.
        const char* d = s_.data();
        const std::size_t n = s_.size();
        std::size_t p = p_;
        while (p < n) {
            const unsigned char c = static_cast<unsigned char>(d[p]);
            if (c == ' ') {
                ++p;
                continue;
            }
            // NUL and every byte above the blank end the run; the other control characters are
            // skipped as blanks.
            if (c == 0 || c > ' ') break;
            // CR LF counts once, at its LF; a CR followed by anything else counts on its own.
            if (c == '\n' || (c == '\r' && (p + 1 >= n || d[p + 1] != '\n'))) ++line_;
            ++p;
        }
        p_ = p;
    }

    int peek() {
        skipBlanks();
        // Bytes come back as 0..255, so -1 is free to mark the end of the text.
        return p_ < s_.size() ? static_cast<unsigned char>(s_[p_]) : -1;
    }
    // Unlike peek, skips nothing: used inside a token, where a blank must end it.
    int charAt(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : -1; }

    void expect(char c, const char* message) {
        if (peek() != static_cast<unsigned char>(c)) fail(message);
        ++p_;
    }

    // The identifier at the current position without consuming it; empty when none.
    std::string_view identifierAt() const {
        if (p_ >= s_.size() || !isIdentStart(static_cast<unsigned char>(s_[p_]))) return {};
        std::size_t e = p_ + 1;
        // Dots are identifier characters, so a path such as Font.Name is one token; the length
        // limit is left to identifier().
        while (e < s_.size() && isIdentChar(static_cast<unsigned char>(s_[e])))
            ++e;
        return s_.substr(p_, e - p_);
    }

    std::string_view identifier() {
        skipBlanks();
        std::string_view id = identifierAt();
        if (id.empty()) fail("Identifier expected");
        if (id.size() > detail::MaxNameLength) fail("Identifier too long");
        p_ += id.size();
        return id;
    }

    bool atKeyword(std::string_view word) {
        skipBlanks();
        return equalsNoCase(identifierAt(), word);
    }
    bool atObjectKeyword() {
        skipBlanks();
        std::string_view id = identifierAt();
        return equalsNoCase(id, "object") || equalsNoCase(id, "inherited") || equalsNoCase(id, "inline") ||
               equalsNoCase(id, "end");
    }

    void property(std::vector<Property>& props) {
        // The property is added before its value is read, so the value is parsed in place; props
        // is not grown again until value() returns.
        Property& p = props.emplace_back();
        p.name = identifier();
        expect('=', "'=' expected");
        value(p.value);
    }

    // Values are filled in place, into a default-constructed Value: a tree
    // holds hundreds of thousands of them, and moves add up.
    void value(Value& v) {
        const int c = peek();
        if (c == '\'' || c == '#') return string(v);
        // A leading '+' is not a number start and falls through to the invalid-value error.
        if (c == '-' || c == '$' || (c >= 0 && isDigit(static_cast<unsigned char>(c)))) return number(v);
        if (c >= 0 && isIdentStart(static_cast<unsigned char>(c))) {
            std::string_view id = identifier();
            // True, False and nil are recognised in any case; any other word, e.g. clRed, becomes
            // an Ident kept with its spelling unchanged.
            if (equalsNoCase(id, "True"))
                v.type = ValueType::True;
            else if (equalsNoCase(id, "False"))
                v.type = ValueType::False;
            else if (equalsNoCase(id, "nil"))
                v.type = ValueType::Nil;
            else {
                v.type = ValueType::Ident;
                v.bytes = id;
            }
            return;
        }
        switch (c) {
        case '[':
            return set(v);
        case '(':
            return list(v);
        case '<':
            return collection(v);
        case '{':
            return binary(v);
        default:
            fail("Invalid property value");
        }
    }

    // Used for child positions and item indexes: '1.5' is read as a number and then refused with
    // 'Integer expected'.
    std::int64_t integer() {
        const int c = peek();
        if (!(c == '-' || c == '$' || (c >= 0 && isDigit(static_cast<unsigned char>(c)))))
            fail("Number expected");
        Value v;
        number(v);
        if (!v.isInteger()) fail("Integer expected");
        return v.integer;
    }

    // ------------------------------------------------------------ numbers

    void number(Value& v) {
        const std::size_t start = p_;
        // Hex integers: '$FF' gives 255; there is no signed hex form, since '-$1' fails below with
        // 'Number expected'.
        if (s_[p_] == '$') {
            ++p_;
            std::uint64_t bits = 0;
            std::size_t digits = 0;
            for (; p_ < s_.size() && hexDigit(static_cast<unsigned char>(s_[p_])) >= 0; ++p_, ++digits) {
                // A nibble is about to be shifted out, so a 17th significant digit fails; leading
                // zeros do not count because bits stays 0.
                if (bits >> 60) fail("Number out of range");
                bits = bits << 4 | unsigned(hexDigit(static_cast<unsigned char>(s_[p_])));
            }
            if (digits == 0) fail("Number expected");
            endOfNumber();
            // '$FFFFFFFFFFFFFFFF' becomes -1 and is tagged Int8.
            v.integer = std::int64_t(bits); // 16 digits give the bit pattern
            v.type = detail::integerType(v.integer);
            return;
        }

        const bool negative = s_[p_] == '-';
        if (negative) ++p_;
        if (!isDigitAt(p_)) fail("Number expected");
        while (isDigitAt(p_))
            ++p_;
        bool isFloat = false, hasExponent = false;
        if (charAt(p_) == '.') {
            isFloat = true;
            ++p_;
            while (isDigitAt(p_))
                ++p_;
        }
        // An exponent needs at least one digit after the optional sign: '1e' and '1e+' fail.
        if (charAt(p_) == 'e' || charAt(p_) == 'E') {
            std::size_t e = p_ + 1;
            if (charAt(e) == '+' || charAt(e) == '-') ++e;
            if (!isDigitAt(e)) fail("Invalid number");
            while (isDigitAt(e))
                ++e;
            p_ = e;
            isFloat = hasExponent = true;
        }
        // s, c and d, in either case, pick Single, Currency and Date; without a suffix, a fraction
        // or exponent means Extended. '1.5c' is Currency 15000, and '5s' is Single 5.
        char suffix = 0;
        switch (charAt(p_)) {
        case 's':
        case 'S':
            suffix = 's';
            break;
        case 'c':
        case 'C':
            suffix = 'c';
            break;
        case 'd':
        case 'D':
            suffix = 'd';
            break;
        default:
            break;
        }
        // The token holds the sign, digits, fraction and exponent but not the suffix, which
        // parseFloat would not accept.
        const std::string_view token = s_.substr(start, p_ - start);
        if (suffix) ++p_;
        endOfNumber();

        if (!suffix && !isFloat) {
            v.integer = decimal(token);
            v.type = detail::integerType(v.integer);
            return;
        }
        switch (suffix) {
        case 's':
            v.type = ValueType::Single;
            v.real = parseFloat<float>(token);
            break;
        case 'd':
            v.type = ValueType::Date;
            v.real = parseFloat<double>(token);
            break;
        case 'c':
            v.type = ValueType::Currency;
            v.integer = currency(token, hasExponent);
            break;
        default:
            v.type = ValueType::Extended;
            v.real = parseFloat<long double>(token);
            break;
        }
    }

    bool isDigitAt(std::size_t i) const {
        return i < s_.size() && isDigit(static_cast<unsigned char>(s_[i]));
    }

    void endOfNumber() {
        // A number must not run into a name: '12px' and '1.5.3' both fail here.
        if (p_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[p_]))) fail("Invalid number");
    }

    std::int64_t decimal(std::string_view token) {
        const bool negative = token[0] == '-';
        std::uint64_t magnitude = 0;
        for (char c : token.substr(negative ? 1 : 0)) {
            const unsigned d = unsigned(c - '0');
            // Checked before the multiply so the uint64 cannot wrap.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) fail("Number out of range");
            magnitude = magnitude * 10 + d;
        }
        // One more is allowed for a negative value, so -9223372036854775808 is accepted; negating
        // in unsigned arithmetic avoids signed overflow.
        const std::uint64_t limit =
            std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
        if (magnitude > limit) fail("Number out of range");
        return negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    }

    template <class T> T parseFloat(std::string_view token) {
        T v{};
        auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc::result_out_of_range) fail("Number out of range");
        // The whole token must be consumed and the result finite; '1e39s' is too large for a float
        // and reports out of range.
        if (r.ec != std::errc() || r.ptr != token.data() + token.size() || !std::isfinite(v))
            fail("Invalid number");
        return v;
    }

    // Currency is a count of ten-thousandths; a plain decimal is converted
    // exactly, anything else goes through a long double and is rounded.
    std::int64_t currency(std::string_view token, bool hasExponent) {
        const bool negative = token[0] == '-';
        std::string_view digits = token.substr(negative ? 1 : 0);
        const std::size_t dot = digits.find('.');
        std::string_view whole = digits.substr(0, dot);
        std::string_view frac = dot == std::string_view::npos ? std::string_view{} : digits.substr(dot + 1);
        // Trailing zeros are dropped first, so '1.50000c' has one fractional digit left and takes
        // the exact path.
        while (!frac.empty() && frac.back() == '0')
            frac.remove_suffix(1);
        if (!hasExponent && frac.size() <= 4) {
            using u128 = unsigned __int128;
            u128 scaled = 0;
            for (char c : whole) {
                scaled = scaled * 10 + unsigned(c - '0');
                // Checked after each whole digit: while the value is below 2^64, the four further
                // multiplications by ten still fit in 128 bits.
                if (scaled >> 64) fail("Number out of range");
            }
            for (std::size_t i = 0; i < 4; ++i)
                scaled = scaled * 10 + (i < frac.size() ? unsigned(frac[i] - '0') : 0);
            const u128 limit = u128(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
            if (scaled > limit) fail("Number out of range");
            const auto m = std::uint64_t(scaled);
            return negative ? std::int64_t(0 - m) : std::int64_t(m);
        }
        // The rounded path: '1.23456c' gives 12345.6, and llround returns 12346.
        const long double v = parseFloat<long double>(token);
        // Near 2^63 a long double has no fraction left, so anything below it
        // rounds to at most the largest int64.
        const long double scaled = v * 10000.0L;
        // An infinity from the multiply fails here too; 2^63 itself is refused because an int64
        // cannot hold it.
        if (!(scaled >= -0x1p63L && scaled < 0x1p63L)) fail("Number out of range");
        return std::llround(scaled);
    }

    // ------------------------------------------------------------ strings

    // Quoted runs and codes written together; " + " joins such pieces across
    // blanks and lines. Narrow unless a code above 127 appears.
    void string(Value& v) {
        // The scratch buffers are reused across values; each string starts them empty and narrow.
        narrow_.clear();
        wide_.clear();
        wideMode_ = false;
        for (;;) {
            // Pieces must touch: 'ab'#13#10'cd' is one string, while a blank between pieces ends
            // it unless a '+' joins them.
            while (p_ < s_.size() && (s_[p_] == '\'' || s_[p_] == '#')) {
                if (s_[p_] == '\'')
                    quotedRun();
                else
                    characterCode();
            }
            if (peek() != '+') break;
            ++p_;
            const int c = peek();
            // A '+' must be followed by another piece, which may be on a later line because peek
            // skips line ends.
            if (c != '\'' && c != '#') fail("String expected");
        }
        // If one code above 127 appeared, the whole string is a WString; otherwise more than 255
        // bytes make it an LString.
        if (wideMode_) {
            v.type = ValueType::WString;
            v.wide() = wide_;
        } else {
            v.type = detail::narrowType(narrow_.size());
            v.bytes = narrow_;
        }
    }

    void quotedRun() {
        ++p_;
        for (;;) {
            std::size_t e = p_;
            // A run stops at a quote or a line end; reaching a line end or the end of the text
            // inside the quotes is an error.
            while (e < s_.size() && s_[e] != '\'' && s_[e] != '\r' && s_[e] != '\n')
                ++e;
            appendBytes(s_.substr(p_, e - p_));
            p_ = e;
            if (p_ >= s_.size() || s_[p_] != '\'') fail("Invalid string constant");
            ++p_;
            // A doubled quote stands for one: 'it''s' reads as it's.
            if (charAt(p_) != '\'') return;
            appendBytes("'");
            ++p_;
        }
    }

    void characterCode() {
        ++p_;
        std::uint32_t code = 0;
        std::size_t digits = 0;
        const bool hex = charAt(p_) == '$';
        if (hex) ++p_;
        for (; p_ < s_.size(); ++p_, ++digits) {
            const int d =
                hex ? hexDigit(static_cast<unsigned char>(s_[p_])) : (isDigitAt(p_) ? s_[p_] - '0' : -1);
            if (d < 0) break;
            code = code * (hex ? 16 : 10) + unsigned(d);
            // Checked after each digit, so the code never exceeds 0x10FFFF*16+15 and cannot
            // overflow 32 bits.
            if (code > 0x10FFFF) fail("Invalid string constant");
        }
        if (digits == 0) fail("Invalid string constant");
        // #65 and #$41 both append 'A'; codes up to 127 keep the string narrow.
        if (code < 128 && !wideMode_) {
            narrow_ += char(code);
            return;
        }
        if (!wideMode_) {
            // Switching to wide converts the bytes gathered so far from Windows-1252; later quoted
            // runs are converted as they arrive through appendBytes.
            detail::appendCp1252AsUtf16(narrow_, wide_);
            wideMode_ = true;
        }
        // Codes from 0x10000 up are split into a surrogate pair: 0x1F600 becomes 0xD83D then
        // 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            wide_ += char16_t(0xD800 + (code >> 10));
            wide_ += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            wide_ += char16_t(code);
        }
    }

    void appendBytes(std::string_view bytes) {
        if (wideMode_)
            detail::appendCp1252AsUtf16(bytes, wide_);
        else
            narrow_ += bytes;
    }

    // ------------------------------------------------------------ composites

    void set(Value& v) {
        ++p_;
        v.type = ValueType::Set;
        // '[]' is an empty set; members are plain identifiers separated by commas, so '[a,]' fails
        // with 'Identifier expected'.
        if (peek() == ']') {
            ++p_;
            return;
        }
        for (;;) {
            v.set().emplace_back(identifier());
            const int c = peek();
            if (c != ',' && c != ']') fail("']' expected");
            ++p_;
            if (c == ']') return;
        }
    }

    void list(Value& v) {
        Nesting nesting(*this);
        ++p_;
        v.type = ValueType::List;
        // Elements are separated only by blanks, as in (1 2 'x'); nested lists and collections
        // count toward the nesting bound.
        for (int c; (c = peek()) != ')';) {
            if (c < 0) fail("')' expected");
            value(v.list().emplace_back());
        }
        ++p_;
    }

    void collection(Value& v) {
        Nesting nesting(*this);
        ++p_;
        v.type = ValueType::Collection;
        while (peek() != '>') {
            if (!atKeyword("item")) fail("'item' expected");
            // Consumes the four letters of 'item', matched as a whole identifier.
            p_ += 4;
            CollectionItem& item = v.items().emplace_back();
            if (peek() == '[') {
                ++p_;
                item.hasIndex = true;
                item.index = integer();
                expect(']', "']' expected");
            }
            // An item's properties end only at 'end', so a property named Object or Inline can be
            // read inside an item.
            while (!atKeyword("end")) {
                if (atEnd()) fail("'end' expected");
                property(item.properties);
            }
            p_ += 3;
        }
        ++p_;
    }

    // Reads pairs of hex digits, high nibble first: {0A FF} gives the bytes 0x0A and 0xFF; blanks
    // and line ends may fall between any digits because peek skips them.
    void binary(Value& v) {
        ++p_;
        v.type = ValueType::Binary;
        int high = -1;
        for (;;) {
            const int c = peek();
            if (c < 0) fail("Invalid binary value");
            ++p_;
            if (c == '}') break;
            const int d = hexDigit(static_cast<unsigned char>(c));
            if (d < 0) fail("Invalid binary value");
            if (high < 0) {
                high = d;
            } else {
                v.bytes += char(high << 4 | d);
                high = -1;
            }
        }
        // An odd number of digits is refused.
        if (high >= 0) fail("Invalid binary value");
    }

    // The text is borrowed and must outlive the reader.
    std::string_view s_;
    std::size_t p_ = 0;
    int line_ = 1;
    int depth_ = 0;
    // The property count of the last object completed, which may be a child or a sibling.
    std::size_t lastCount_ = 0;
    // Scratch space for strings, kept between values.
    std::string narrow_;
    std::u16string wide_;
    bool wideMode_ = false;
};

} // namespace

ObjectNode readText(std::string_view text) {
    TextReader reader(text);
    ObjectNode o = reader.object();
    // Only blanks may follow the object.
    if (!reader.atEnd()) reader.fail("Unexpected text after the object");
    return o;
}

// Empty or blank text still tries for one object and fails with "'object' expected".
std::vector<ObjectNode> readTextList(std::string_view text) {
    TextReader reader(text);
    std::vector<ObjectNode> objects;
    do {
        objects.push_back(reader.object());
    } while (!reader.atEnd());
    return objects;
}

std::vector<ObjectNode> readTextObjects(std::string_view text) {
    std::vector<ObjectNode> objects;
    std::size_t p = 0;
    for (;;) {
        while (p < text.size() && (text[p] == '\t' || text[p] == '\n' || text[p] == '\r' || text[p] == ' ')) ++p;
        // Needs 'object' plus at least one more character; only six letters are compared, so
        // 'objectX' passes here and object() then throws, while 'inherited' or 'inline' ends the
        // list.
        if (text.size() - p < 7 || !equalsNoCase(text.substr(p, 6), "object")) break;
        // Each object gets a reader on the rest of the text, so the line numbers in its errors
        // count from that object's first line.
        TextReader reader(text.substr(p));
        objects.push_back(reader.object());
        // position() is relative to that rest, so it is added to p; it stops just after 'end', and
        // the next pass skips what follows.
        p += reader.position();
    }
    return objects;
}

} // namespace pl::stream
