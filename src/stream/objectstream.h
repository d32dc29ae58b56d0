// Component streams: the object tree that documents, the clipboard, undo and
// the generator exchange, in its binary form, its text form and the resource
// form. Knows nothing of elements: a stream is objects, properties and values.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pl::stream {

// Binary value tags; the numbers are the bytes written.
enum class ValueType : std::uint8_t {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    Utf8String = 20,
    Double = 21,
};

struct Value;
struct Property;

struct CollectionItem {
    bool hasIndex = false;
    std::int64_t index = 0; // an integer value in the stream
    std::vector<Property> properties;
};

struct ValueParts;

struct Value {
    ValueType type = ValueType::Null;
    std::int64_t integer = 0;     // Int8/Int16/Int32/Int64; Currency scaled by 10000
    long double real = 0;         // Extended, Single, Date, Double
    std::string bytes;            // String/LString (code page 1252), Ident, Binary, Utf8String

    // The kinds few values are of live apart, made on first write: a
    // document's tree holds a value for every property it reads.
    std::u16string& wide();                          // WString
    std::vector<std::string>& set();                 // Set members in stream order
    std::vector<Value>& list();                      // List
    std::vector<CollectionItem>& items();            // Collection
    const std::u16string& wide() const;
    const std::vector<std::string>& set() const;
    const std::vector<Value>& list() const;
    const std::vector<CollectionItem>& items() const;

    Value();
    Value(const Value& o);
    Value(Value&& o) noexcept;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    ~Value();

    bool isInteger() const {
        return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 ||
               type == ValueType::Int64;
    }
    bool isString() const {
        return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
               type == ValueType::Utf8String;
    }
    bool isFloat() const {
        return type == ValueType::Extended || type == ValueType::Single || type == ValueType::Date ||
               type == ValueType::Double || type == ValueType::Currency;
    }
    // The text of any string kind as UTF-16 (narrow strings are Windows-1252).
    std::u16string toWide() const;

    static Value makeInt(std::int64_t v);        // smallest tag that holds v
    static Value makeBool(bool v);
    static Value makeIdent(std::string_view name);
    static Value makeString(std::string_view cp1252); // String or LString by length
    static Value makeWide(std::u16string_view text);  // narrow when every unit < 128, else WString
    static Value makeBinary(std::string_view data);
    static Value makeSet(std::vector<std::string> members);

private:
    ValueParts& parts();
    std::unique_ptr<ValueParts> m_parts;
};

struct Property {
    std::string name; // a path: "Style.Border.Color"
    Value value;
};

struct ValueParts {
    std::u16string wide;
    std::vector<std::string> set;
    std::vector<Value> list;
    std::vector<CollectionItem> items;
};

// Object prefix flags.
enum ObjectFlags : std::uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

struct ObjectNode {
    std::uint8_t flags = 0;     // ObjectFlags
    std::int64_t position = 0;  // child position, meaningful with ffChildPos
    std::string className;
    std::string name;
    std::vector<Property> properties;
    std::vector<ObjectNode> children; // z-order, bottom-most first

    const Property* find(std::string_view propertyName) const;
};

// Every failure of a stream routine: bad syntax, truncated or corrupt data.
// The text reader's messages read "<what> on line <n>".
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits that keep reading bounded on any input.
constexpr int MaxNesting = 256;

// Binary form. An object is written with its "TPF0" signature.
std::string writeBinary(const ObjectNode& object);
void writeBinary(const ObjectNode& object, std::string& out);
// Reads one signed object starting at `pos`, advancing it.
ObjectNode readBinary(std::string_view data, std::size_t& pos);
ObjectNode readBinary(std::string_view data);
// A list of objects (clipboard): signature + object repeated, then one zero byte.
std::string writeBinaryList(const std::vector<ObjectNode>& objects);
std::vector<ObjectNode> readBinaryList(std::string_view data);

// Text form.
std::string writeText(const ObjectNode& object);
void writeText(const ObjectNode& object, std::string& out);
std::string writeTextList(const std::vector<ObjectNode>& objects); // blocks one after another
ObjectNode readText(std::string_view text);                   // exactly one object
std::vector<ObjectNode> readTextList(std::string_view text);  // one or more objects
// Pasted text: objects as long as the rest, after tabs, line ends and blanks,
// begins with "object" (any case); anything else ends the list.
std::vector<ObjectNode> readTextObjects(std::string_view text);

// Resource form: header (0xFF, type 10, upper-case class name, flags 0x1030, size)
// followed by one signed binary object.
std::string wrapResource(std::string_view binaryObject, std::string_view className);
// The binary object inside a resource; throws StreamError when the header is bad.
std::string_view unwrapResource(std::string_view resource);

// True when the first character marks the text form (tab, vertical tab, CR, blank,
// 'o', 'O', 'i', 'I').
bool looksLikeText(std::string_view data);

// Conversions between the forms, for one object.
std::string textToBinary(std::string_view text);
std::string binaryToText(std::string_view binary);

// Windows-1252 <-> UTF-16 for narrow strings.
std::u16string cp1252ToUtf16(std::string_view bytes);
// Characters without a Windows-1252 byte become '?'.
std::string utf16ToCp1252(std::u16string_view text);

} // namespace pl::stream
