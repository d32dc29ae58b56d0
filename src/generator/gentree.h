// The object tree the generator reads: one node per object of the snapshot,
// with its properties as texts converted for HTML.
#pragma once

#include "stream/objectstream.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pl {

class TControlBase;
struct GenNode;

// What the names of a tree have in common: their lengths and their first and
// last characters. Most values asked for as names (numbers, keywords, texts)
// are ruled out by these without hashing them, which reaches into the index.
class NameSieve {
public:
    explicit NameSieve(const QHash<QString, GenNode*>& index);
    qsizetype count() const { return m_count; }
    // False only when no name of the index is `name`.
    bool mayHold(QStringView name) const;
    // False only when no name of the index is `name` without regard to case.
    bool mayHoldNoCase(QStringView name) const;

private:
    static int slot(QChar c) { return c.unicode() < 128 ? c.unicode() : 128; }
    qsizetype m_count = 0;
    std::uint64_t m_lengths = 0; // bit min(length, 63)
    std::bitset<129> m_first, m_last, m_lowerFirst, m_lowerLast; // 128: beyond ASCII
    bool m_allAscii = true;
};

// A node's properties sorted by name (case-sensitive) in one flat array: a
// node has a few dozen, read many times and written once.
class GenProps {
public:
    using Entry = std::pair<QString, QString>;
    class const_iterator {
    public:
        explicit const_iterator(std::vector<Entry>::const_iterator it) : m_it(it) {}
        const QString& key() const { return m_it->first; }
        const QString& value() const { return m_it->second; }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        std::vector<Entry>::const_iterator m_it;
    };

    // The value of `key`, or none. Asked for far more often than written:
    // found through a small hash table beside the sorted names.
    const QString* find(const QString& key) const {
        if (m_index.empty()) {
            const auto it = lower(key);
            return it != m_entries.end() && !before(key, it->first) ? &it->second : nullptr;
        }
        const std::uint32_t h = hashOf(key);
        const std::uint16_t tag = std::uint16_t(h >> 16);
        const std::uint16_t* tags = m_index.data();
        const std::uint16_t* table = tags + m_entries.size();
        const std::size_t mask = m_index.size() - m_entries.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint16_t s = table[i];
            if (!s) return nullptr;
            const Entry& e = m_entries[s - 1u];
            if (tags[s - 1u] == tag && e.first == key) return &e.second;
        }
    }
    // The values of several keys in one walk of the names: `keys` must be in
    // the names' order (see `sortKeys`); `values[i]` is `keys[i]`'s or none.
    void findSorted(const QString* keys, std::size_t count, const QString** values) const;
    // Puts keys in the order `findSorted` takes them.
    static void sortKeys(QString* keys, std::size_t count) {
        std::sort(keys, keys + count, [](const QString& a, const QString& b) { return before(a, b); });
    }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QString value(const QString& key) const {
        const QString* v = find(key);
        return v ? *v : QString();
    }
    // Sets `key` to `value`, replacing what it had.
    void insert(const QString& key, QString value);
    // Takes properties in the order they were written: a later one of a
    // name replaces an earlier one, as inserting them one by one would.
    void assign(std::vector<Entry>& written);
    // The same for names from the tree's name table, where one text is one
    // string for the life of the process: nodes write their names in a few
    // orders, and each order's sorting and table are worked out once.
    void assignNamed(std::vector<Entry>& written);
    std::size_t size() const { return m_entries.size(); }
    const_iterator cbegin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator cend() const { return const_iterator(m_entries.cend()); }
    // The first property whose name is not below `key`.
    const_iterator lowerBound(const QString& key) const { return const_iterator(lower(key)); }

private:
    // The order of QString's operator<, by UTF-16 unit, compared in line:
    // names are short and most differ early.
    static bool before(const QString& a, const QString& b) {
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i)
            if (x[i] != y[i]) return x[i].unicode() < y[i].unicode();
        return a.size() < b.size();
    }
    std::vector<Entry>::const_iterator lower(const QString& key) const {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                [](const Entry& e, const QString& k) { return before(e.first, k); });
    }
    std::vector<Entry>::iterator lower(const QString& key) {
        return m_entries.begin() + (std::as_const(*this).lower(key) - m_entries.cbegin());
    }
    // A few of the name's units and its length, mixed: names of one node
    // seldom share all of them, and a clash only costs a comparison.
    static std::uint32_t hashOf(const QString& key) {
        const char16_t* d = reinterpret_cast<const char16_t*>(key.constData());
        const std::size_t n = std::size_t(key.size());
        std::uint32_t h = std::uint32_t(n) * 0x9E3779B1u;
        if (n) {
            h ^= std::uint32_t(d[0]) << 16 | d[n - 1];
            h *= 0x85EBCA6Bu;
            h ^= std::uint32_t(d[n / 2]) << 16 | d[n / 4];
            h *= 0xC2B2AE35u;
            h ^= d[(3 * n) / 4];
        }
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h;
    }
    void index();
    std::vector<Entry> m_entries;
    // Each entry's tag (its hash's upper half), then the table: open
    // addressing over a power of two at least twice the entries, holding an
    // entry's position plus one (0: empty). None for no entries, or for more
    // than its 16 bits can number (searched by halves then).
    std::vector<std::uint16_t> m_index;
};

struct GenNode {
    QString name, className;
    GenProps props;
    std::vector<std::unique_ptr<GenNode>> children;
    GenNode* parent = nullptr;
    GenNode* useNode = nullptr;
    GenNode* menuItem = nullptr; // a sub menu's parent link
    bool inlineMenu = false;
    int useCount = 0;

    // Box in parent coordinates (margin box) and the client offsets.
    int left = 0, top = 0, width = 0, height = 0;
    int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;
    bool autoWidth = false, autoHeight = false;
    int minWidth = 0; // from Constraints.MinWidth, passed up through auto-width parents
    QString align;                  // "", "top", "bottom", "left", "right", "client"
    bool aLeft = true, aTop = true, aRight = false, aBottom = false;
    QString stateCSS[4];
    // Drawn whole as an image: the node takes no look from its Use chain.
    bool rastered = false;
    bool ownStyles = false, classRules = false;
    bool isPage = false;
    // The file being written that takes the node (see EmitPage): a mark per
    // file, so a file's walk need not clear what other files marked.
    std::uint64_t includedIn = 0;
    bool ownDocument = false; // root page or framed page: a document of its own
    bool tabPage = false, embeddedTab = false, dynamicTab = false, selected = false;
    bool hasEmbeddedPages = false;
    // A link's options as read through its Use chain: worked out when first
    // asked (every file asks of every link), nothing known while 0.
    mutable std::uint8_t linkOptions = 0;
    // The element whose box the CSS offsets are relative to (a page control
    // has no element: its pages sit in its parent).
    const GenNode* layoutParent() const {
        const GenNode* p = parent;
        while (p && p->className == QLatin1String("TplPageControl")) p = p->parent;
        return p;
    }
    QString fileName, tag, attrs, kindStyle, content;

    bool has(const QString& p) const { return props.contains(p); }
    QString prop(const QString& p) const { return props.value(p); }
    bool is(const QString& p, const QString& v) const {
        const QString* own = props.find(p);
        return own && *own == v;
    }
    // Where options come from: this node or, along its Use chain, the farthest
    // node of the same class; a node whose `property` holds `noAuto` ends the search.
    const GenNode& optionsSource(const QString& property, QLatin1String noAuto) const;
    // The first node along this one and its Use chain that has the property.
    const GenNode* throughStyles(const QString& p) const;
    // The node of that name anywhere in the tree (exact case), or none.
    GenNode* find(const QString& name) const;
    // The same without regard to case: the exact spelling first, then the
    // name as the case-folded index has it (made once per tree, on first use).
    GenNode* findNoCase(const QString& name) const;
    // The nearest node at or above this one that is a document of its own.
    const GenNode* topPage() const;
    // The name index; held by the root only.
    std::shared_ptr<QHash<QString, GenNode*>> index;
    std::shared_ptr<QHash<QString, GenNode*>> foldedIndex; // case-folded names; root only
    std::shared_ptr<NameSieve> sieve;                       // root only, made on first use
};

// The text a stream value has in the tree (escaping, colour names, sets).
QString GenValueText(const std::string& propertyName, const stream::Value& v);

// Builds and prepares the tree from a snapshot; returns the root.
std::unique_ptr<GenNode> BuildGenTree(const stream::ObjectNode& snapshot);

// The same from a snapshot handed over in parts (the document's own node,
// then each object in it): each part can go once it is in the tree.
class GenTreeBuilder {
public:
    // The document's own node; objects in it come through `child`.
    void root(const stream::ObjectNode& node);
    void child(const stream::ObjectNode& node);
    // An object of the document, read as writing it would give it (in the
    // snapshot's generation mode) but straight into the tree.
    void child(const TControlBase& object);
    // Prepares the tree and hands it over.
    std::unique_ptr<GenNode> finish();
    // Room for about `count` named nodes in the index, made at once.
    void expect(qsizetype count) { m_index->reserve(count); }

private:
    std::shared_ptr<QHash<QString, GenNode*>> m_index = std::make_shared<QHash<QString, GenNode*>>();
    std::unique_ptr<GenNode> m_root;
};

} // namespace pl
