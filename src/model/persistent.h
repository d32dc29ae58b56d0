// Property-based persistence: each class publishes a table of properties in
// the order they are written; nested records are properties of kind Object.
// One table drives writing, reading and the post-read check of enumerations.
#pragma once

#include "model/enuminfo.h"
#include "stream/objectstream.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pl {

class TPersistent;
class TMyReader;

enum class PropKind : std::uint8_t {
    Integer,    // written as a number
    IdentInt,   // a number that has identifiers for some values (TColor, charset, cursor)
    Boolean,
    Enum,       // ordinal; written as the member's name
    Set,        // bits by ordinal; written as "[a, b]"
    String,     // narrow (Windows-1252 in the stream)
    WideString, // wide; also read from "<name>W" and "<name>_UTF7"
    Object,     // a nested record written as "Name.Sub = ..."
    Reference,  // another component, written by name
    Event,      // handler names of old documents: accepted and dropped, never written
};

// An identifier <-> number table (for example "clBtnFace").
struct IdentMap {
    struct Entry {
        std::string_view ident;
        std::int64_t value;
    };
    std::span<const Entry> entries;
    const Entry* byValue(std::int64_t v) const;
    const Entry* byIdent(std::string_view ident) const; // case-insensitive
};

struct PropDesc {
    std::string_view name;
    PropKind kind = PropKind::Integer;
    const EnumInfo* info = nullptr;  // Enum and Set
    const IdentMap* idents = nullptr; // IdentInt
    std::function<std::int64_t(const TPersistent&)> getInt;
    std::function<void(TPersistent&, std::int64_t)> setInt;
    std::function<QString(const TPersistent&)> getStr;
    std::function<void(TPersistent&, const QString&)> setStr;
    std::function<bool(const TPersistent&)> stored; // empty: always written
    std::function<TPersistent*(TPersistent&)> object;
    // Reads the sub-object without making it (writing reads only); empty: `object`.
    std::function<const TPersistent*(const TPersistent&)> peek;
    bool neverStored = false;
    // Integer and IdentInt: numbers outside this range (the C++ type's) are read as errors.
    std::int64_t minInt = std::numeric_limits<std::int64_t>::min();
    std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
};

struct ClassProps {
    ClassProps() = default;
    ClassProps(const ClassProps* b, std::vector<PropDesc> p) : base(b), props(std::move(p)) {}
    const ClassProps* base = nullptr;
    std::vector<PropDesc> props;
    // Finds a property by name, this class first, then its bases; case-insensitive.
    const PropDesc* find(std::string_view name) const;
    // Every property, bases first, in publishing order; a property that a
    // derived class publishes again is written at the derived class's place.
    const std::vector<const PropDesc*>& all() const;
    template <class F> void forEach(F&& f) const {
        for (const PropDesc* p : all()) f(*p);
    }

private:
    mutable std::vector<const PropDesc*> m_all;
    mutable bool m_flattened = false;
    struct NameIndex {
        NameIndex() = default;
        NameIndex(const NameIndex&) {} // a copy makes its own
        NameIndex& operator=(const NameIndex&) { return *this; }
        std::once_flag made;
        // What find() answers for each name, made on the first search:
        // reading looks up every property of every object by name. Open
        // addressing over the names' case-folded hashes: a lookup folds the
        // name as it hashes and compares, and copies nothing.
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t entry = 0; // 1 + index into `named`, 0 when free
        };
        std::vector<Slot> table; // a power of two in size, at most half full
        std::vector<const PropDesc*> named;
    };
    mutable NameIndex m_index;
};

class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual std::string_view className() const = 0;
    virtual const ClassProps& classProps() const = 0;

    // Properties a class reads and writes itself. readCustom answers whether
    // it knew the name; an error thrown from it is not recoverable.
    virtual bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value);
    virtual void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const;
};

// Writes the published properties (and nested records) of an object, then its
// custom properties, each path prefixed with `prefix`.
void writeProperties(const TPersistent& object, std::vector<stream::Property>& out,
                     const std::string& prefix = {});

// Takes what writing writes, in the same order, without a stream in between:
// a published property as its descriptor and the object it is read from
// (its path is `prefix` + its name), what a class writes itself as stream
// properties with their paths.
class PropertyVisitor {
public:
    virtual ~PropertyVisitor() = default;
    virtual void published(const std::string& prefix, const PropDesc& p, const TPersistent& object) = 0;
    virtual void custom(stream::Property&& p) = 0;
};
void visitProperties(const TPersistent& object, PropertyVisitor& visitor, const std::string& prefix = {});

// The stream value writing gives a published property (not an Object or Event).
stream::Value publishedValue(const TPersistent& object, const PropDesc& p);

// Converts a stream value to the property's type and assigns it. Throws
// PlError (for example "Invalid property value") when it cannot.
// Returns false when an enumeration identifier named no member (the caller
// then reports it; the property was set to ordinal 0).
bool assignProperty(TPersistent& object, const PropDesc& prop, const stream::Value& value);

// Helpers for building property tables. `C` is the class that owns the accessors.
template <class C> C& self(TPersistent& o) { return static_cast<C&>(o); }
template <class C> const C& self(const TPersistent& o) { return static_cast<const C&>(o); }

template <class C, class T>
PropDesc intProp(std::string_view name, T (C::*get)() const, void (C::*set)(T),
                 std::optional<std::int64_t> def = std::nullopt) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Integer;
    d.getInt = [get](const TPersistent& o) { return std::int64_t((self<C>(o).*get)()); };
    d.setInt = [set](TPersistent& o, std::int64_t v) { (self<C>(o).*set)(T(v)); };
    if (def) d.stored = [get, v = *def](const TPersistent& o) { return std::int64_t((self<C>(o).*get)()) != v; };
    static_assert(sizeof(T) < sizeof(std::int64_t) || std::is_signed_v<T>, "the range must fit in int64");
    d.minInt = std::int64_t(std::numeric_limits<T>::min());
    d.maxInt = std::int64_t(std::numeric_limits<T>::max());
    return d;
}

template <class C>
PropDesc boolProp(std::string_view name, bool (C::*get)() const, void (C::*set)(bool),
                  std::optional<bool> def = std::nullopt) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Boolean;
    d.getInt = [get](const TPersistent& o) { return std::int64_t((self<C>(o).*get)()); };
    d.setInt = [set](TPersistent& o, std::int64_t v) { (self<C>(o).*set)(v != 0); };
    if (def) d.stored = [get, v = *def](const TPersistent& o) { return (self<C>(o).*get)() != v; };
    return d;
}

template <class E, class C>
PropDesc enumProp(std::string_view name, E (C::*get)() const, void (C::*set)(E),
                  std::optional<E> def = std::nullopt) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Enum;
    d.info = &enumInfo<E>();
    d.getInt = [get](const TPersistent& o) { return std::int64_t((self<C>(o).*get)()); };
    d.setInt = [set](TPersistent& o, std::int64_t v) { (self<C>(o).*set)(E(v)); };
    if (def) d.stored = [get, v = *def](const TPersistent& o) { return (self<C>(o).*get)() != v; };
    return d;
}

template <class C>
PropDesc strProp(std::string_view name, QString (C::*get)() const, void (C::*set)(const QString&),
                 bool wide = false) {
    PropDesc d;
    d.name = name;
    d.kind = wide ? PropKind::WideString : PropKind::String;
    d.getStr = [get](const TPersistent& o) { return (self<C>(o).*get)(); };
    d.setStr = [set](TPersistent& o, const QString& v) { (self<C>(o).*set)(v); };
    d.stored = [get](const TPersistent& o) { return !(self<C>(o).*get)().isEmpty(); };
    return d;
}

template <class C, class T>
PropDesc objProp(std::string_view name, T* (C::*get)()) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Object;
    d.object = [get](TPersistent& o) -> TPersistent* { return (self<C>(o).*get)(); };
    return d;
}

inline PropDesc eventProp(std::string_view name) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Event;
    d.neverStored = true;
    return d;
}

// Fluent adjustments of a property description.
inline PropDesc storedIf(PropDesc d, std::function<bool(const TPersistent&)> f) {
    d.stored = std::move(f);
    return d;
}
inline PropDesc withPeek(PropDesc d, std::function<const TPersistent*(const TPersistent&)> f) {
    d.peek = std::move(f);
    return d;
}
inline PropDesc never(PropDesc d) {
    d.neverStored = true;
    return d;
}

} // namespace pl
