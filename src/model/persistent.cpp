/*
 * Converts the published properties of persistent objects to and from stream values, and finds
 * properties by name. ClassProps answers name lookups through a hash index built on first use over
 * the class and its bases, and `all()` gives a flattened list with the base's properties first.
 * `visitProperties` walks the stored properties, descending into object-valued sub-records under a
 * dotted prefix, and hands each published value and each custom property to a visitor;
 * `writeProperties` collects them as name/value pairs. `assignProperty` goes the other way: it
 * checks the value's type and range and throws PlError on a mismatch.
 */
#include "model/persistent.h"

#include "model/messages.h"

#include <algorithm>

namespace pl {

using stream::Value;
using stream::ValueType;

// Linear scan where the first entry holding `v` wins; null when no entry has it.
const IdentMap::Entry* IdentMap::byValue(std::int64_t v) const {
    for (const Entry& e : entries)
        if (e.value == v) return &e;
    return nullptr;
}

// Like byValue but matched on the identifier through SameTextNoCase, so case does not matter.
const IdentMap::Entry* IdentMap::byIdent(std::string_view ident) const {
    for (const Entry& e : entries)
        if (SameTextNoCase(e.ident, ident)) return &e;
    return nullptr;
}

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// FNV-1a over the name with A to Z folded: names differing only in the case
// of those letters hash alike, as they are the same property.
std::uint32_t foldedHash(std::string_view name) {
    // Standard 32-bit FNV offset basis and prime.
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ std::uint8_t(foldAscii(c))) * 16777619u;
    return h;
}

} // namespace

const PropDesc* ClassProps::find(std::string_view name) const {
    // The index is built once, even under concurrent calls, and then reused by every later lookup.
    std::call_once(m_index.made, [this] {
        // This class first, then its bases: the first of a name stands.
        std::vector<const PropDesc*> named;
        for (const ClassProps* c = this; c; c = c->base)
            for (const PropDesc& p : c->props)
                if (std::none_of(named.begin(), named.end(), [&](const PropDesc* n) { return SameTextNoCase(n->name, p.name); }))
                    named.push_back(&p);
        // Power of two, at least 8 and at least twice the name count, so at most half the slots
        // are used. With 5 names, 8 < 10 gives 16. A free slot always remains, which ends the
        // probe loops, and `size - 1` works as a mask.
        std::size_t size = 8;
        while (size < named.size() * 2) size *= 2;
        m_index.table.assign(size, {});
        for (std::size_t i = 0; i < named.size(); ++i) {
            const std::uint32_t h = foldedHash(named[i]->name);
            std::size_t at = h & (size - 1);
            while (m_index.table[at].entry) at = (at + 1) & (size - 1);
            // Stores the index plus one, so an entry of 0 marks an empty slot.
            m_index.table[at] = {h, std::uint32_t(i + 1)};
        }
        m_index.named = std::move(named);
    });
    // Follows the same probe sequence as the build. An empty slot means the name is absent. The
    // stored hash is compared before the slower text comparison.
    const std::uint32_t h = foldedHash(name);
    const std::size_t mask = m_index.table.size() - 1;
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
        const NameIndex::Slot s = m_index.table[at];
        if (!s.entry) return nullptr;
        const PropDesc* desc = m_index.named[s.entry - 1];
        if (s.hash == h && SameTextNoCase(desc->name, name)) return desc;
    }
}

const std::vector<const PropDesc*>& ClassProps::all() const {
    // Flattened on the first call and cached after that.
    if (!m_flattened) {
        std::vector<const PropDesc*> list;
        // Starts from the base's list. Each own property removes a base entry of the same name and
        // is appended, so base [A, B] with own [a] gives [B, a].
        if (base) list = base->all();
        for (const PropDesc& p : props) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const PropDesc* q) { return SameTextNoCase(q->name, p.name); }),
                       list.end());
            list.push_back(&p);
        }
        m_all = std::move(list);
        m_flattened = true;
    }
    return m_all;
}

// Defaults: no custom property is recognised on reading and none is written.
bool TPersistent::readCustom(TMyReader&, std::string_view, const stream::Value&) { return false; }
void TPersistent::writeCustom(std::vector<stream::Property>&, const std::string&) const {}

Value publishedValue(const TPersistent& o, const PropDesc& p) {
    switch (p.kind) {
    case PropKind::Integer:
        return Value::makeInt(p.getInt(o));
    case PropKind::IdentInt: {
        const std::int64_t v = p.getInt(o);
        // Written as its identifier when the map has one for the value, otherwise as a plain
        // integer.
        if (p.idents)
            if (const IdentMap::Entry* e = p.idents->byValue(v)) return Value::makeIdent(e->ident);
        return Value::makeInt(v);
    }
    case PropKind::Boolean:
        return Value::makeBool(p.getInt(o) != 0);
    case PropKind::Enum:
        return Value::makeIdent(p.info->name(int(p.getInt(o))));
    case PropKind::Set: {
        const std::int64_t bits = p.getInt(o);
        std::vector<std::string> members;
        // Bit i stands for member i; only bits 0 to 62 are examined.
        for (int i = 0; i < p.info->count() && i < 63; ++i)
            if (bits & (std::int64_t(1) << i)) members.emplace_back(p.info->name(i));
        return Value::makeSet(std::move(members));
    }
    case PropKind::String: {
        const QString s = p.getStr(o);
        // A narrow string property is stored as Windows-1252 bytes.
        return Value::makeString(stream::utf16ToCp1252(std::u16string_view(
            reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()))));
    }
    case PropKind::WideString: {
        const QString s = p.getStr(o);
        return Value::makeWide(
            std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size())));
    }
    case PropKind::Reference: {
        const QString s = p.getStr(o);
        // An empty reference is written as Nil rather than as an empty identifier.
        if (s.isEmpty()) {
            Value nil;
            nil.type = ValueType::Nil;
            return nil;
        }
        return Value::makeIdent(s.toStdString());
    }
    case PropKind::Object:
    case PropKind::Event:
        // Object and Event kinds have no single value; they fall through to an empty Value.
        break;
    }
    return Value{};
}

// One prefix buffer for the whole walk: nested records (styles with their
// borders and effects) would otherwise build a string for every sub-record,
// written or not, and undo snapshots write every element each time.
static void visitInto(const TPersistent& object, PropertyVisitor& visitor, std::string& prefix,
                      std::vector<stream::Property>& custom) {
    object.classProps().forEach([&](const PropDesc& p) {
        // Skips properties marked never stored and those whose `stored` predicate returns false.
        if (p.neverStored) return;
        if (p.stored && !p.stored(object)) return;
        if (p.kind == PropKind::Object) {
            // Reads the sub-record through `peek` when given. A null sub-record contributes
            // nothing.
            const TPersistent* sub = p.peek ? p.peek(object) : p.object(const_cast<TPersistent&>(object));
            if (!sub) return;
            const std::size_t mark = prefix.size();
            // Extends the prefix for the nested walk and cuts it back afterwards, so a sub-record
            // "Border" yields names like "Border.Color".
            prefix.append(p.name).push_back('.');
            visitInto(*sub, visitor, prefix, custom);
            prefix.resize(mark);
            return;
        }
        visitor.published(prefix, p, object);
    });
    // Custom properties go into a scratch vector shared by the whole recursion. They are moved to
    // the visitor, then the vector is truncated back to `mark`, so outer levels keep their
    // entries.
    const std::size_t mark = custom.size();
    object.writeCustom(custom, prefix);
    for (std::size_t i = mark; i < custom.size(); ++i) visitor.custom(std::move(custom[i]));
    custom.resize(mark);
}

void visitProperties(const TPersistent& object, PropertyVisitor& visitor, const std::string& prefix) {
    // Copied because visitInto appends to and trims the prefix in place.
    std::string buffer = prefix;
    std::vector<stream::Property> custom;
    visitInto(object, visitor, buffer, custom);
}

void writeProperties(const TPersistent& object, std::vector<stream::Property>& out, const std::string& prefix) {
    struct Writer : PropertyVisitor {
        std::vector<stream::Property>& out;
        explicit Writer(std::vector<stream::Property>& o) : out(o) {}
        void published(const std::string& prefix, const PropDesc& p, const TPersistent& object) override {
            std::string name;
            name.reserve(prefix.size() + p.name.size());
            // Full name is prefix plus property name.
            name.append(prefix).append(p.name);
            out.push_back({std::move(name), publishedValue(object, p)});
        }
        void custom(stream::Property&& p) override { out.push_back(std::move(p)); }
    } writer(out);
    visitProperties(object, writer, prefix);
}

[[noreturn]] static void invalidValue() { throw PlError(QStringLiteral("Invalid property value")); }

static QString textOf(const Value& v) {
    // Every non-string value is refused.
    if (!v.isString()) invalidValue();
    // A narrow text of ASCII only (most texts) reads the same in Windows-1252
    // and Latin-1: converted in one step, without the wide copy.
    if ((v.type == ValueType::String || v.type == ValueType::LString) &&
        std::all_of(v.bytes.begin(), v.bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(v.bytes.data(), qsizetype(v.bytes.size()));
    // Any other text, including non-ASCII narrow text, is converted through its wide form.
    const std::u16string w = v.toWide();
    return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

// A number the property's type cannot hold is refused rather than wrapped.
static std::int64_t inRange(const PropDesc& p, std::int64_t v) {
    // Both limits are inclusive.
    if (v < p.minInt || v > p.maxInt) invalidValue();
    return v;
}

bool assignProperty(TPersistent& o, const PropDesc& p, const Value& v) {
    switch (p.kind) {
    case PropKind::Integer:
        if (!v.isInteger()) invalidValue();
        p.setInt(o, inRange(p, v.integer));
        return true;
    case PropKind::IdentInt:
        if (v.isInteger()) {
            p.setInt(o, inRange(p, v.integer));
            return true;
        }
        // An identifier must name an entry of the map. An unknown identifier, or any other value
        // type, throws.
        if (v.type == ValueType::Ident && p.idents)
            if (const IdentMap::Entry* e = p.idents->byIdent(v.bytes)) {
                p.setInt(o, e->value);
                return true;
            }
        invalidValue();
    case PropKind::Boolean:
        if (v.type == ValueType::True || v.type == ValueType::False) {
            // True is stored as 1, False as 0.
            p.setInt(o, v.type == ValueType::True);
            return true;
        }
        invalidValue();
    case PropKind::Enum: {
        if (v.type != ValueType::Ident) invalidValue();
        const int ordinal = p.info->indexOf(v.bytes);
        // An identifier of no member is not fatal: the property falls back to
        // its first member and the caller lists the problem.
        p.setInt(o, ordinal < 0 ? 0 : ordinal);
        return ordinal >= 0;
    }
    case PropKind::Set: {
        if (v.type != ValueType::Set) invalidValue();
        std::int64_t bits = 0;
        // Every member must exist in the type. Repeated members set the same bit.
        for (const std::string& m : v.set()) {
            const int i = p.info->indexOf(m);
            if (i < 0) invalidValue();
            bits |= std::int64_t(1) << i;
        }
        p.setInt(o, bits);
        return true;
    }
    case PropKind::String:
    case PropKind::WideString:
        p.setStr(o, textOf(v));
        return true;
    case PropKind::Reference:
        // A reference accepts Nil (stored as empty), an identifier, or any text.
        if (v.type == ValueType::Nil) {
            p.setStr(o, QString());
            return true;
        }
        if (v.type == ValueType::Ident) {
            p.setStr(o, QString::fromStdString(v.bytes));
            return true;
        }
        p.setStr(o, textOf(v));
        return true;
    case PropKind::Event:
        // Handler names are accepted but not stored; other value types throw.
        if (v.type == ValueType::Ident || v.type == ValueType::Nil) return true;
        invalidValue();
    case PropKind::Object:
        // An object-valued property cannot take a single value; its sub-properties are assigned by
        // name.
        invalidValue();
    }
    // Reached only by a kind outside the cases above.
    return true;
}

} // namespace pl
