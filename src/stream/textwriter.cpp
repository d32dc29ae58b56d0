// The text form: documents on disk and clipboard text.
#include "stream/objectstream.h"
#include "stream/streamutil.h"

#include <charconv>

namespace pl::stream {

namespace {

using detail::NestingGuard;

constexpr std::string_view kEol = "\r\n";
// Characters of a string per line, each character code counting as one.
constexpr std::size_t kStringLine = 64;
constexpr std::size_t kBinaryLine = 32; // bytes, two digits each

void indent(std::string& out, int level) {
    out.append(std::size_t(level) * 2, ' ');
}

template <class T> void appendNumber(std::string& out, T v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Fixed point with 18 decimals; to_chars is exact and ignores the locale.
void appendExtended(std::string& out, long double v) {
    char buf[5100]; // the largest long double has 4933 integer digits
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 18);
    if (r.ec != std::errc()) throw StreamError("Invalid floating point value");
    out.append(buf, r.ptr);
}

// Shortest decimal that reads back as the same float or double.
template <class T> void appendShortest(std::string& out, T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The scaled integer as its exact decimal, without trailing zeros.
void appendCurrency(std::string& out, std::int64_t scaled) {
    std::uint64_t magnitude = scaled < 0 ? 0 - std::uint64_t(scaled) : std::uint64_t(scaled);
    if (scaled < 0) out += '-';
    appendNumber(out, magnitude / 10000);
    unsigned frac = unsigned(magnitude % 10000);
    if (frac == 0) return;
    char digits[5] = {'.', char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                      char('0' + frac % 10)};
    std::size_t n = 5;
    while (digits[n - 1] == '0')
        --n;
    out.append(digits, n);
}

void appendCode(std::string& out, std::uint32_t c) {
    out += '#';
    appendNumber(out, c);
}

// One line's worth of a narrow string: bytes from 32 up except the quote go
// into quoted runs as they are (Windows-1252 included), everything else as codes.
void appendNarrowPieces(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 32 && s[j] != '\'')
            ++j;
        if (j > i) {
            out += '\'';
            out.append(s.data() + i, j - i);
            out += '\'';
            i = j;
        }
        for (; i < s.size() && (static_cast<unsigned char>(s[i]) < 32 || s[i] == '\''); ++i)
            appendCode(out, static_cast<unsigned char>(s[i]));
    }
}

// Wide strings keep the file in plain ASCII: everything above 127 is a code.
void appendWidePieces(std::string& out, std::u16string_view s) {
    bool inRun = false;
    for (char16_t c : s) {
        const bool raw = c >= 32 && c <= 127 && c != u'\'';
        if (raw) {
            if (!inRun) out += '\'';
            inRun = true;
            out += char(c);
        } else {
            if (inRun) out += '\'';
            inRun = false;
            appendCode(out, c);
        }
    }
    if (inRun) out += '\'';
}

template <class Str, class Pieces> void appendString(std::string& out, Str s, int level, Pieces pieces) {
    if (s.empty()) {
        out += "''";
        return;
    }
    if (s.size() <= kStringLine) {
        pieces(out, s);
        return;
    }
    for (std::size_t i = 0; i < s.size(); i += kStringLine) {
        if (i > 0) out += " +";
        out += kEol;
        indent(out, level + 1);
        pieces(out, s.substr(i, kStringLine));
    }
}

void appendHex(std::string& out, std::string_view data) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::size_t at = out.size();
    out.resize(at + data.size() * 2);
    char* p = out.data() + at;
    for (unsigned char b : data) {
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
}

class TextWriter {
  public:
    explicit TextWriter(std::string& out) : out_(out) {}

    void object(const ObjectNode& o, int level) {
        NestingGuard guard(depth_);
        detail::checkClassName(o.className);
        detail::checkObjectName(o.name);
        indent(out_, level);
        out_ += (o.flags & ffInherited) ? "inherited " : (o.flags & ffInline) ? "inline " : "object ";
        if (!o.name.empty()) {
            out_ += o.name;
            out_ += ": ";
        }
        out_ += o.className;
        if (o.flags & ffChildPos) {
            out_ += " [";
            appendNumber(out_, o.position);
            out_ += ']';
        }
        out_ += kEol;
        for (const Property& p : o.properties)
            property(p, level + 1, false);
        for (const ObjectNode& child : o.children)
            object(child, level + 1);
        indent(out_, level);
        out_ += "end";
        out_ += kEol;
    }

  private:
    void property(const Property& p, int level, bool inItem) {
        detail::checkPropertyName(p.name, inItem);
        indent(out_, level);
        out_ += p.name;
        out_ += " = ";
        value(p.value, level);
        out_ += kEol;
    }

    // `level` is that of the line the value starts on.
    void value(const Value& v, int level) {
        switch (v.type) {
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            appendNumber(out_, v.integer);
            break;
        case ValueType::Extended:
        case ValueType::Double:
            detail::checkReal(v);
            appendExtended(out_, v.type == ValueType::Double ? (long double)double(v.real) : v.real);
            break;
        case ValueType::Single:
            detail::checkReal(v);
            appendShortest(out_, float(v.real));
            out_ += 's';
            break;
        case ValueType::Date:
            detail::checkReal(v);
            appendShortest(out_, double(v.real));
            out_ += 'd';
            break;
        case ValueType::Currency:
            appendCurrency(out_, v.integer);
            out_ += 'c';
            break;
        case ValueType::String:
        case ValueType::LString:
            appendString(out_, std::string_view(v.bytes), level, appendNarrowPieces);
            break;
        case ValueType::WString:
            appendString(out_, std::u16string_view(v.wide()), level, appendWidePieces);
            break;
        case ValueType::Utf8String: {
            std::u16string wide;
            detail::appendUtf8AsUtf16(v.bytes, wide);
            appendString(out_, std::u16string_view(wide), level, appendWidePieces);
            break;
        }
        case ValueType::Ident:
            detail::checkIdentValue(v.bytes);
            out_ += v.bytes;
            break;
        case ValueType::False:
            out_ += "False";
            break;
        case ValueType::True:
            out_ += "True";
            break;
        case ValueType::Nil:
            out_ += "nil";
            break;
        case ValueType::Set:
            out_ += '[';
            for (std::size_t i = 0; i < v.set().size(); ++i) {
                detail::checkSetMember(v.set()[i]);
                if (i > 0) out_ += ", ";
                out_ += v.set()[i];
            }
            out_ += ']';
            break;
        case ValueType::List: {
            NestingGuard guard(depth_);
            out_ += '(';
            for (const Value& item : v.list()) {
                out_ += kEol;
                indent(out_, level + 1);
                value(item, level + 1);
            }
            out_ += ')';
            break;
        }
        case ValueType::Collection: {
            NestingGuard guard(depth_);
            out_ += '<';
            for (const CollectionItem& item : v.items()) {
                out_ += kEol;
                indent(out_, level + 1);
                out_ += "item";
                if (item.hasIndex) {
                    out_ += " [";
                    appendNumber(out_, item.index);
                    out_ += ']';
                }
                out_ += kEol;
                for (const Property& p : item.properties)
                    property(p, level + 2, true);
                indent(out_, level + 1);
                out_ += "end";
            }
            out_ += '>';
            break;
        }
        case ValueType::Binary:
            out_ += '{';
            if (v.bytes.size() < kBinaryLine) {
                appendHex(out_, v.bytes);
            } else {
                std::string_view data = v.bytes;
                for (std::size_t i = 0; i < data.size(); i += kBinaryLine) {
                    out_ += kEol;
                    indent(out_, level + 1);
                    appendHex(out_, data.substr(i, kBinaryLine));
                }
            }
            out_ += '}';
            break;
        case ValueType::Null:
        default:
            throw StreamError("Invalid value type");
        }
    }

    std::string& out_;
    int depth_ = 0;
};

// Roughly the length of the text, so that a large document is written into
// one allocation instead of being copied at every doubling. Counts only
// properties per object: touching every value would cost a pass over the
// whole tree. Large values simply make the string grow as usual.
std::size_t estimateObject(const ObjectNode& o, int depth) {
    std::size_t n = 40 + o.properties.size() * 40;
    if (depth < MaxNesting)
        for (const ObjectNode& child : o.children)
            n += estimateObject(child, depth + 1);
    return n;
}

} // namespace

void writeText(const ObjectNode& object, std::string& out) {
    out.reserve(out.size() + estimateObject(object, 1));
    TextWriter(out).object(object, 0);
}

std::string writeText(const ObjectNode& object) {
    std::string out;
    writeText(object, out);
    return out;
}

std::string writeTextList(const std::vector<ObjectNode>& objects) {
    std::string out;
    for (const ObjectNode& o : objects)
        writeText(o, out);
    return out;
}

} // namespace pl::stream
