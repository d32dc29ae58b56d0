/*
 * Provides builders for values, collection items and objects, plus text helpers for the expected
 * layouts. dump turns a value or tree into a string that records each value's type number with its
 * payload: integers in decimal, reals as their raw bytes in the type's own width, and byte strings
 * and wide strings as hex. Two trees compare equal through EXPECT_EQ on their dumps, and a failure
 * shows the first part that differs. dump(Value) recurses into lists and collections; dumpObject
 * recurses into children.
 */
#include "streamtest.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pl::stream::test {

namespace {

// Writes two uppercase hex digits per byte in memory order: bytes 0x01 0xAB give "01AB". A 4-byte
// buffer holds the two digits and the terminator.
std::string hexBytes(const void* p, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<const unsigned char*>(p)[i]);
        s += buf;
    }
    return s;
}

// Hex inside quotes keeps embedded quotes, commas or NULs from blurring where one string ends in a
// dump.
std::string quoted(std::string_view s) {
    return '"' + hexBytes(s.data(), s.size()) + '"';
}

void dumpProperties(std::string& out, const std::vector<Property>& props) {
    for (const Property& p : props)
        out += p.name + '=' + dump(p.value) + ';';
}

// Flags are printed as a decimal number. The position appears only when ffChildPos is set, so a
// position stored without the flag never makes two dumps differ.
void dumpObject(std::string& out, const ObjectNode& o) {
    out += "obj(flags=" + std::to_string(o.flags);
    if (o.flags & ffChildPos) out += ",pos=" + std::to_string(o.position);
    out += ',' + o.className + ',' + o.name + ")[";
    dumpProperties(out, o.properties);
    out += "]{";
    for (const ObjectNode& c : o.children)
        dumpObject(out, c);
    out += '}';
}

} // namespace

std::string dump(const Value& v) {
    const std::string t = std::to_string(int(v.type)) + ':';
    switch (v.type) {
    case ValueType::Int8:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Currency:
        return t + std::to_string(v.integer);
    // Only the first 10 bytes are dumped, leaving out any padding that sizeof(long double) adds.
    case ValueType::Extended: {
        long double r = v.real;
        return t + hexBytes(&r, 10);
    }
    case ValueType::Double:
    // The value is converted to double first, so extra precision held in real does not show for
    // these types.
    case ValueType::Date: {
        double d = double(v.real);
        return t + hexBytes(&d, 8);
    }
    case ValueType::Single: {
        float f = float(v.real);
        return t + hexBytes(&f, 4);
    }
    case ValueType::String:
    case ValueType::LString:
    case ValueType::Ident:
    case ValueType::Binary:
    case ValueType::Utf8String:
        return t + quoted(v.bytes);
    case ValueType::WString:
        // Two bytes per UTF-16 unit, in memory order.
        return t + hexBytes(v.wide().data(), v.wide().size() * 2);
    case ValueType::Set: {
        std::string s = t + '[';
        // Members keep their order, so the same members in a different order dump differently.
        for (const auto& m : v.set())
            s += m + ',';
        return s + ']';
    }
    case ValueType::List: {
        std::string s = t + '(';
        for (const Value& i : v.list())
            s += dump(i) + ',';
        return s + ')';
    }
    case ValueType::Collection: {
        std::string s = t + '<';
        for (const CollectionItem& i : v.items()) {
            s += i.hasIndex ? "item[" + std::to_string(i.index) + "](" : std::string("item(");
            dumpProperties(s, i.properties);
            s += ')';
        }
        return s + '>';
    }
    // Any other type dumps as its number alone, so for those only the type is compared.
    default:
        return t;
    }
}

std::string dump(const ObjectNode& o) {
    std::string s;
    dumpObject(s, o);
    return s;
}

// real holds a long double, so single and date values are stored widened from their parameter.
Value extended(long double r) {
    Value v;
    v.type = ValueType::Extended;
    v.real = r;
    return v;
}

Value doubleValue(double r) {
    Value v;
    v.type = ValueType::Double;
    v.real = r;
    return v;
}

Value single(float r) {
    Value v;
    v.type = ValueType::Single;
    v.real = r;
    return v;
}

Value date(double r) {
    Value v;
    v.type = ValueType::Date;
    v.real = r;
    return v;
}

// Takes the value already scaled: the text tests show currency(15000) written as 1.5c.
Value currency(std::int64_t scaled) {
    Value v;
    v.type = ValueType::Currency;
    v.integer = scaled;
    return v;
}

Value nil() {
    Value v;
    v.type = ValueType::Nil;
    return v;
}

Value wide(std::u16string_view text) {
    Value v;
    v.type = ValueType::WString;
    v.wide() = text;
    return v;
}

Value utf8(std::string_view text) {
    Value v;
    v.type = ValueType::Utf8String;
    v.bytes = text;
    return v;
}

Value list(std::vector<Value> items) {
    Value v;
    v.type = ValueType::List;
    v.list() = std::move(items);
    return v;
}

Value collection(std::vector<CollectionItem> items) {
    Value v;
    v.type = ValueType::Collection;
    v.items() = std::move(items);
    return v;
}

CollectionItem item(std::vector<Property> props) {
    CollectionItem i;
    i.properties = std::move(props);
    return i;
}

// Sets hasIndex, so the index is written as item [n] and included in dumps.
CollectionItem item(std::int64_t index, std::vector<Property> props) {
    CollectionItem i;
    i.hasIndex = true;
    i.index = index;
    i.properties = std::move(props);
    return i;
}

ObjectNode object(std::string className, std::string name, std::vector<Property> props,
                  std::vector<ObjectNode> children) {
    ObjectNode o;
    o.className = std::move(className);
    o.name = std::move(name);
    o.properties = std::move(props);
    o.children = std::move(children);
    return o;
}

// Puts a CR before every LF; text that already has CR LF would gain a second CR, so input must use
// plain LF.
std::string crlf(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

ObjectNode withProperty(Value v) {
    return object("T", "A", {{"P", std::move(v)}});
}

// Matches writeText(withProperty(v)) exactly, CR LF and two-space indent included.
std::string documentWith(std::string_view valueText) {
    return "object A: T\r\n  P = " + std::string(valueText) + "\r\nend\r\n";
}

// Binary mode keeps CR LF bytes as they are on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace pl::stream::test
