// Values and objects of a stream: constructors that pick the tag, and text access.
#include "stream/objectstream.h"
#include "stream/streamutil.h"

#include <limits>

namespace pl::stream {

namespace detail {

void appendUtf8AsUtf16(std::string_view s, std::u16string& out) {
    out.reserve(out.size() + s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char b = *p;
        if (b < 0x80) {
            out += char16_t(b);
            ++p;
            continue;
        }
        int extra;
        char32_t cp, min;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out += u'\uFFFD';
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        int got = 0;
        while (got < extra && q < end && (*q & 0xC0) == 0x80) {
            cp = (cp << 6) | (*q & 0x3F);
            ++q, ++got;
        }
        // A malformed sequence is replaced as a whole and reading goes on
        // after its last continuation byte.
        if (got < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            p = q;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        p = q;
    }
}

namespace {

[[noreturn]] void invalid(const char* what, std::string_view name) {
    std::string msg(what);
    msg += " '";
    // Enough of the name to recognise it; it may be arbitrary bytes.
    for (unsigned char c : name.substr(0, 40))
        msg += (c >= 32 && c < 127) ? char(c) : '?';
    if (name.size() > 40) msg += "...";
    msg += '\'';
    throw StreamError(msg);
}

} // namespace

void checkClassName(std::string_view name) {
    if (!isIdentifier(name)) invalid("Invalid class name", name);
}

void checkObjectName(std::string_view name) {
    if (!name.empty() && !isIdentifier(name)) invalid("Invalid object name", name);
}

void checkPropertyName(std::string_view name, bool inItem) {
    if (!(inItem ? isItemPropertyName(name) : isObjectPropertyName(name)))
        invalid("Invalid property name", name);
}

void checkIdentValue(std::string_view name) {
    if (!isIdentifier(name)) invalid("Invalid identifier", name);
}

void checkSetMember(std::string_view name) {
    if (!isIdentifier(name)) invalid("Invalid set member", name);
}

void checkReal(const Value& v) {
    if (!isWritableReal(v)) throw StreamError("Invalid floating point value");
}

} // namespace detail

Value::Value() = default;
Value::Value(const Value& o)
    : type(o.type), integer(o.integer), real(o.real), bytes(o.bytes),
      m_parts(o.m_parts ? std::make_unique<ValueParts>(*o.m_parts) : nullptr) {}
Value::Value(Value&& o) noexcept = default;
Value& Value::operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
}
Value& Value::operator=(Value&& o) noexcept = default;
Value::~Value() = default;

ValueParts& Value::parts() {
    if (!m_parts) m_parts = std::make_unique<ValueParts>();
    return *m_parts;
}
namespace {
const ValueParts& noParts() {
    static const ValueParts none;
    return none;
}
} // namespace
std::u16string& Value::wide() { return parts().wide; }
std::vector<std::string>& Value::set() { return parts().set; }
std::vector<Value>& Value::list() { return parts().list; }
std::vector<CollectionItem>& Value::items() { return parts().items; }
const std::u16string& Value::wide() const { return (m_parts ? *m_parts : noParts()).wide; }
const std::vector<std::string>& Value::set() const { return (m_parts ? *m_parts : noParts()).set; }
const std::vector<Value>& Value::list() const { return (m_parts ? *m_parts : noParts()).list; }
const std::vector<CollectionItem>& Value::items() const { return (m_parts ? *m_parts : noParts()).items; }

std::u16string Value::toWide() const {
    switch (type) {
    case ValueType::String:
    case ValueType::LString:
        return cp1252ToUtf16(bytes);
    case ValueType::WString:
        return wide();
    case ValueType::Utf8String: {
        std::u16string out;
        detail::appendUtf8AsUtf16(bytes, out);
        return out;
    }
    default:
        return {};
    }
}

Value Value::makeInt(std::int64_t v) {
    Value r;
    r.type = detail::integerType(v);
    r.integer = v;
    return r;
}

Value Value::makeBool(bool v) {
    Value r;
    r.type = v ? ValueType::True : ValueType::False;
    return r;
}

Value Value::makeIdent(std::string_view name) {
    Value r;
    r.type = ValueType::Ident;
    r.bytes = name;
    return r;
}

Value Value::makeString(std::string_view cp1252) {
    Value r;
    r.type = detail::narrowType(cp1252.size());
    r.bytes = cp1252;
    return r;
}

Value Value::makeWide(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text)
        if (c >= 128) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string narrow(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            narrow[i] = char(text[i]);
        return makeString(narrow);
    }
    Value r;
    r.type = ValueType::WString;
    r.wide() = text;
    return r;
}

Value Value::makeBinary(std::string_view data) {
    Value r;
    r.type = ValueType::Binary;
    r.bytes = data;
    return r;
}

Value Value::makeSet(std::vector<std::string> members) {
    Value r;
    r.type = ValueType::Set;
    r.set() = std::move(members);
    return r;
}

// Property names compare without regard to case, as when a stream is applied to
// an object; with a name repeated, the last one is the value that takes effect.
const Property* ObjectNode::find(std::string_view propertyName) const {
    for (auto it = properties.rbegin(); it != properties.rend(); ++it)
        if (detail::equalsNoCase(it->name, propertyName)) return &*it;
    return nullptr;
}

} // namespace pl::stream
