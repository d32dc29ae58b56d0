// The binary form: what the clipboard, undo snapshots and the generator use.
#include "stream/objectstream.h"
#include "stream/streamutil.h"

#include <bit>
#include <cstring>
#include <limits>

namespace pl::stream {

// le() copies host bytes as they are, so the stream is little-endian only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the binary form is little-endian");
// The stream's extended value is the x87 80-bit format, which is exactly
// long double here: 10 bytes are copied as they are.
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "long double must be the x87 80-bit format");

namespace {

using detail::NestingGuard;

// Written before every top-level object and checked by signedObject before anything else is read.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// The reader treats a first byte whose four high bits are all set as a prefix; its low bits carry
// ffInherited, ffChildPos and ffInline.
constexpr std::uint8_t kPrefixMark = 0xF0;
constexpr std::size_t kExtendedSize = 10;

// ---------------------------------------------------------------- writing

class BinaryWriter {
  public:
    // Holds a reference to the caller's string, which must outlive the writer; everything is
    // appended to it.
    explicit BinaryWriter(std::string& out) : out_(out) {}

    // Layout: optional prefix and child position, class name, object name, properties ended by a
    // zero byte, each child as a nested object, then a zero byte. Nested objects, Lists and
    // Collections all go through NestingGuard on the shared depth_ counter.
    void object(const ObjectNode& o) {
        NestingGuard guard(depth_);
        detail::checkClassName(o.className);
        detail::checkObjectName(o.name);
        // Flag bits other than these three are dropped.
        const std::uint8_t flags = o.flags & (ffInherited | ffChildPos | ffInline);
        // A class name of 240 characters or more would read as a prefix byte,
        // so it always gets one.
        if (flags != 0 || o.className.size() >= kPrefixMark) {
            byte(kPrefixMark | flags);
            // The position is written as a tagged integer, which the reader reads back with
            // integer(byte(), ...).
            if (flags & ffChildPos) integer(o.position);
        }
        name(o.className);
        name(o.name);
        properties(o.properties, false);
        for (const ObjectNode& child : o.children)
            object(child);
        byte(0);
    }

  private:
    void byte(std::uint8_t b) { out_ += char(b); }
    void raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    template <class T> void le(T v) { raw(&v, sizeof v); }

    void name(std::string_view s) {
        // One length byte, then the bytes without a terminator.
        byte(std::uint8_t(s.size()));
        out_ += s;
    }

    void length(std::size_t n) {
        // Long lengths are 32-bit little-endian; anything above 2^32 - 1 throws before a byte is
        // written.
        if (n > std::numeric_limits<std::uint32_t>::max()) throw StreamError("Value too large");
        le(std::uint32_t(n));
    }

    void integer(std::int64_t v) {
        // The tag comes from detail::integerType; every tag other than the three narrow ones
        // writes all 8 bytes.
        const ValueType type = detail::integerType(v);
        byte(std::uint8_t(type));
        switch (type) {
        case ValueType::Int8:
            le(std::int8_t(v));
            break;
        case ValueType::Int16:
            le(std::int16_t(v));
            break;
        case ValueType::Int32:
            le(std::int32_t(v));
            break;
        default:
            le(v);
            break;
        }
    }

    void properties(const std::vector<Property>& props, bool inItem) {
        for (const Property& p : props) {
            detail::checkPropertyName(p.name, inItem);
            name(p.name);
            value(p.value);
        }
        // A zero byte where the next name would start ends the list, which is also how the reader
        // stops.
        byte(0);
    }

    void value(const Value& v) {
        switch (v.type) {
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            integer(v.integer);
            break;
        case ValueType::Extended: {
            detail::checkReal(v);
            byte(std::uint8_t(ValueType::Extended));
            // The first 10 bytes of the long double are the whole x87 value, as the static_assert
            // requires.
            raw(&v.real, kExtendedSize);
            break;
        }
        case ValueType::Double:
        case ValueType::Date:
            detail::checkReal(v);
            byte(std::uint8_t(v.type));
            // Double and Date share the 8-byte form; Single is narrowed to a 4-byte float.
            le(double(v.real));
            break;
        case ValueType::Single:
            detail::checkReal(v);
            byte(std::uint8_t(v.type));
            le(float(v.real));
            break;
        case ValueType::Currency:
            byte(std::uint8_t(v.type));
            // Currency is written as its raw 8 bytes, untagged, not through integer().
            le(v.integer);
            break;
        case ValueType::String:
        case ValueType::LString:
            // The tag follows the byte count, not v.type: e.g. 300 bytes marked String are still
            // written as LString with a 4-byte length.
            if (v.bytes.size() <= 255) {
                byte(std::uint8_t(ValueType::String));
                byte(std::uint8_t(v.bytes.size()));
            } else {
                byte(std::uint8_t(ValueType::LString));
                length(v.bytes.size());
            }
            out_ += v.bytes;
            break;
        case ValueType::Utf8String:
        case ValueType::Binary:
            byte(std::uint8_t(v.type));
            length(v.bytes.size());
            out_ += v.bytes;
            break;
        case ValueType::WString:
            byte(std::uint8_t(v.type));
            // The length counts UTF-16 units, each written as 2 bytes.
            length(v.wide().size());
            for (char16_t c : v.wide())
                le(std::uint16_t(c));
            break;
        case ValueType::Ident:
            detail::checkIdentValue(v.bytes);
            byte(std::uint8_t(v.type));
            name(v.bytes);
            break;
        case ValueType::False:
        case ValueType::True:
        case ValueType::Nil:
            byte(std::uint8_t(v.type));
            break;
        case ValueType::Set:
            // Members are names ended by an empty name, which the reader takes as the end of the
            // set.
            byte(std::uint8_t(v.type));
            for (const std::string& m : v.set()) {
                detail::checkSetMember(m);
                name(m);
            }
            byte(0);
            break;
        case ValueType::List: {
            NestingGuard guard(depth_);
            byte(std::uint8_t(v.type));
            for (const Value& item : v.list())
                value(item);
            byte(0);
            break;
        }
        case ValueType::Collection: {
            NestingGuard guard(depth_);
            byte(std::uint8_t(v.type));
            // Each item: an optional tagged integer index, a List tag as a marker, then its
            // properties ended by a zero byte. The collection ends with a zero byte.
            for (const CollectionItem& item : v.items()) {
                if (item.hasIndex) integer(item.index);
                byte(std::uint8_t(ValueType::List));
                properties(item.properties, true);
            }
            byte(0);
            break;
        }
        case ValueType::Null:
        default:
            // Null and unknown types have no binary form and throw.
            throw StreamError("Invalid value type");
        }
    }

    std::string& out_;
    int depth_ = 0;
};

// ---------------------------------------------------------------- reading

class BinaryReader {
  public:
    // `pos` is the offset to start from; the view must outlive the reader.
    BinaryReader(std::string_view data, std::size_t pos) : data_(data), pos_(pos) {}

    std::size_t pos() const { return pos_; }

    ObjectNode signedObject() {
        need(sizeof kSignature);
        if (std::memcmp(data_.data() + pos_, kSignature, sizeof kSignature) != 0)
            throw StreamError("Invalid stream format");
        pos_ += sizeof kSignature;
        return object();
    }

  private:
    [[noreturn]] static void truncated() { throw StreamError("Unexpected end of stream"); }

    // This never underflows: readBinary starts with pos_ <= size, and every advance goes through
    // need() or a size check first.
    std::size_t left() const { return data_.size() - pos_; }
    void need(std::size_t n) const {
        if (left() < n) truncated();
    }
    std::uint8_t peek() const {
        need(1);
        return std::uint8_t(data_[pos_]);
    }
    std::uint8_t byte() {
        std::uint8_t b = peek();
        ++pos_;
        return b;
    }
    template <class T> T le() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    std::string_view take(std::size_t n) {
        need(n);
        std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::string_view name() { return take(byte()); }
    std::size_t length() { return le<std::uint32_t>(); }

    ObjectNode object() {
        NestingGuard guard(depth_);
        ObjectNode o;
        // A prefix is recognised from its four high bits; flag bits other than the three known
        // ones are dropped.
        if ((peek() & kPrefixMark) == kPrefixMark) {
            o.flags = byte() & (ffInherited | ffChildPos | ffInline);
            // A non-integer tag for the position throws "Invalid child position".
            if (o.flags & ffChildPos) o.position = integer(byte(), "Invalid child position");
        }
        o.className = name();
        if (!detail::isIdentifier(o.className)) throw StreamError("Invalid class name");
        o.name = name();
        // The class name must be an identifier; the object name may be empty.
        if (!o.name.empty() && !detail::isIdentifier(o.name)) throw StreamError("Invalid object name");
        properties(o.properties, false);
        while (peek() != 0)
            o.children.push_back(object());
        // Skips the zero byte that ended the children and that peek() has already checked.
        ++pos_;
        return o;
    }

    void properties(std::vector<Property>& props, bool inItem) {
        // Siblings tend to carry as many properties as the one before: reserving
        // that many spares most regrowth, and the count is one already read.
        props.reserve(lastCount_);
        while (peek() != 0) {
            Property& p = props.emplace_back();
            p.name = name();
            if (!(inItem ? detail::isItemPropertyName(p.name) : detail::isObjectPropertyName(p.name)))
                throw StreamError("Invalid property name");
            value(byte(), p.value);
        }
        ++pos_;
        lastCount_ = props.size();
        // E.g. a list of 3 after one of 20: capacity 20 > 2 * 3 + 8, so the spare room is
        // released.
        if (props.capacity() > 2 * lastCount_ + 8) props.shrink_to_fit(); // a poor guess
    }

    std::int64_t integer(std::uint8_t tag, const char* error) {
        switch (ValueType(tag)) {
        case ValueType::Int8:
            return le<std::int8_t>();
        case ValueType::Int16:
            return le<std::int16_t>();
        case ValueType::Int32:
            return le<std::int32_t>();
        case ValueType::Int64:
            return le<std::int64_t>();
        default:
            throw StreamError(error);
        }
    }

    static bool isIntegerTag(std::uint8_t tag) {
        return tag == std::uint8_t(ValueType::Int8) || tag == std::uint8_t(ValueType::Int16) ||
               tag == std::uint8_t(ValueType::Int32) || tag == std::uint8_t(ValueType::Int64);
    }

    long double extended() {
        std::string_view b = take(kExtendedSize);
        // The exponent is the low 15 bits of bytes 8 and 9; the explicit integer bit is the top
        // bit of byte 7.
        const unsigned exponent = (std::uint8_t(b[9]) << 8 | std::uint8_t(b[8])) & 0x7FFF;
        const bool integerBit = std::uint8_t(b[7]) & 0x80;
        // Infinities, NaNs and the encodings the FPU itself rejects have no text form.
        if (exponent == 0x7FFF || (exponent != 0) != integerBit)
            throw StreamError("Invalid floating point value");
        long double v = 0;
        std::memcpy(&v, b.data(), kExtendedSize);
        return v;
    }

    template <class T> long double finite() {
        T v = le<T>();
        // Rejects infinities and NaNs; a float is widened without loss.
        if (!std::isfinite(v)) throw StreamError("Invalid floating point value");
        return v;
    }

    // Fills a default-constructed value in place.
    void value(std::uint8_t tag, Value& v) {
        v.type = ValueType(tag);
        switch (v.type) {
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            // The tag follows from the number, as the writers choose it.
            v.integer = integer(tag, "");
            v.type = detail::integerType(v.integer);
            break;
        case ValueType::Extended:
            v.real = extended();
            break;
        case ValueType::Double:
        case ValueType::Date:
            v.real = finite<double>();
            break;
        case ValueType::Single:
            v.real = finite<float>();
            break;
        case ValueType::Currency:
            v.integer = le<std::int64_t>();
            break;
        case ValueType::String:
        case ValueType::LString:
            v.bytes = v.type == ValueType::String ? take(byte()) : take(length());
            // The type is recomputed from the byte count, whichever of the two tags came in.
            v.type = detail::narrowType(v.bytes.size());
            break;
        case ValueType::Utf8String:
        case ValueType::Binary:
            v.bytes = take(length());
            break;
        case ValueType::WString: {
            const std::size_t count = length();
            // The count is checked against the bytes left before resize, so a huge length in the
            // stream cannot force a large allocation or overflow count * 2. E.g. 10 bytes left and
            // count 6: 6 > 5 throws. The memcpy relies on the little-endian host.
            if (count > left() / 2) truncated();
            v.wide().resize(count);
            std::memcpy(v.wide().data(), data_.data() + pos_, count * 2);
            pos_ += count * 2;
            break;
        }
        case ValueType::Ident:
            v.bytes = name();
            if (!detail::isIdentifier(v.bytes)) throw StreamError("Invalid identifier");
            break;
        case ValueType::False:
        case ValueType::True:
        case ValueType::Nil:
            break;
        case ValueType::Set:
            // Members are read until the first empty name.
            for (std::string_view m = name(); !m.empty(); m = name()) {
                if (!detail::isIdentifier(m)) throw StreamError("Invalid set member");
                v.set().emplace_back(m);
            }
            break;
        case ValueType::List: {
            NestingGuard guard(depth_);
            // Each item's tag is read here, and value() fills the new element in place; a zero tag
            // ends the list.
            for (std::uint8_t t = byte(); t != 0; t = byte())
                value(t, v.list().emplace_back());
            break;
        }
        case ValueType::Collection: {
            NestingGuard guard(depth_);
            for (std::uint8_t t = byte(); t != 0; t = byte()) {
                CollectionItem& item = v.items().emplace_back();
                // An integer tag means an index, and the next byte must then be the List marker.
                if (isIntegerTag(t)) {
                    item.hasIndex = true;
                    item.index = integer(t, "");
                    t = byte();
                }
                if (t != std::uint8_t(ValueType::List)) throw StreamError("Invalid collection item");
                properties(item.properties, true);
            }
            break;
        }
        case ValueType::Null:
        default:
            // Null and unknown tags are rejected.
            throw StreamError("Invalid property value");
        }
    }

    std::string_view data_;
    std::size_t pos_;
    int depth_ = 0;
    std::size_t lastCount_ = 0;
};

} // namespace

void writeBinary(const ObjectNode& object, std::string& out) {
    // Every object written gets its own signature, so lists repeat it.
    out.append(kSignature, sizeof kSignature);
    BinaryWriter(out).object(object);
}

std::string writeBinary(const ObjectNode& object) {
    std::string out;
    writeBinary(object, out);
    return out;
}

ObjectNode readBinary(std::string_view data, std::size_t& pos) {
    // Checking up front keeps the reader's invariant pos_ <= data.size().
    if (pos > data.size()) throw StreamError("Unexpected end of stream");
    BinaryReader reader(data, pos);
    ObjectNode o = reader.signedObject();
    // The caller's position advances only after a whole object is read; on a throw it stays where
    // it was.
    pos = reader.pos();
    return o;
}

ObjectNode readBinary(std::string_view data) {
    std::size_t pos = 0;
    ObjectNode o = readBinary(data, pos);
    // The single-object form requires the whole input to be consumed.
    if (pos != data.size()) throw StreamError("Unexpected data after the object");
    return o;
}

// Signed objects back to back, then one zero byte; an empty vector gives just that byte.
std::string writeBinaryList(const std::vector<ObjectNode>& objects) {
    std::string out;
    for (const ObjectNode& o : objects)
        writeBinary(o, out);
    out += '\0';
    return out;
}

std::vector<ObjectNode> readBinaryList(std::string_view data) {
    std::vector<ObjectNode> objects;
    std::size_t pos = 0;
    for (;;) {
        if (pos >= data.size()) throw StreamError("Unexpected end of stream");
        // A zero byte where a signature would start ends the list; a signature starts with 'T', so
        // the two cannot be confused.
        if (data[pos] == 0) break;
        objects.push_back(readBinary(data, pos));
    }
    // The terminator must be the very last byte.
    if (pos + 1 != data.size()) throw StreamError("Unexpected data after the list");
    return objects;
}

} // namespace pl::stream
