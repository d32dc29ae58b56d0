#include "generator/gentree.h"
#include "platform/findtext.h"
#include "elements/readingorder.h"

#include "generator/formemit.h"
#include "model/cssvalues.h"
#include "model/messages.h"
#include "model/persistent.h"
#include "platform/control.h"
#include "platform/hashbytes.h"

#include <QHash>
#include <deque>
#include <functional>
#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pl {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Property names and identifiers come from a small set and recur in every
// node: each is converted once and shared. The texts stay where they are
// made (a deque); an open-addressed table of their hashes finds them.
const QString& interned(std::string_view s) {
    using Text = std::pair<std::string, QString>;
    struct Slot {
        std::uint64_t hash = 0; // 0: free
        const Text* text = nullptr;
    };
    thread_local std::deque<Text> texts;
    thread_local std::vector<Slot> table(1024); // a power of two, at most half full
    // Grown before a search, so the free slot a search ends on takes a new text.
    if ((texts.size() + 1) * 2 > table.size()) {
        std::vector<Slot> grown(table.size() * 2);
        for (const Slot& old : table) {
            if (!old.hash) continue;
            std::size_t k = old.hash & (grown.size() - 1);
            while (grown[k].hash) k = (k + 1) & (grown.size() - 1);
            grown[k] = old;
        }
        table = std::move(grown);
    }
    const std::uint64_t hash = HashBytes(s.data(), s.size(), 0) | 1;
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash & mask;
    for (; table[i].hash; i = (i + 1) & mask)
        if (table[i].hash == hash && table[i].text->first == s) return table[i].text->second;
    const Text& made = texts.emplace_back(std::string(s), QString::fromUtf8(s.data(), qsizetype(s.size())));
    table[i] = Slot{hash, &made};
    return made.second;
}

// Small whole numbers (positions, sizes, flags) likewise.
QString numberText(std::int64_t v) {
    constexpr std::int64_t Shared = 4096;
    if (v < 0 || v >= Shared) return QString::number(v);
    thread_local std::vector<QString> texts(Shared);
    QString& t = texts[std::size_t(v)];
    if (t.isNull()) t = QString::number(v);
    return t;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string_view lastSegment(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string_view(path) : std::string_view(path).substr(dot + 1);
}

QString hexAbove127(const QString& s) {
    // Most texts are plain ASCII: they stay as they are, shared.
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() > 127; })) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() <= 127) {
            out += c;
            continue;
        }
        // A character beyond the basic plane is one reference: its two halves
        // alone show as two unknown characters in the browser.
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) code = QChar::surrogateToUcs4(c, s[++i]);
        out += QStringLiteral("&#x") + QString::number(quint32(code), 16).toUpper() + QLatin1Char(';');
    }
    return out;
}

QString escapeText(const QString& s) {
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) {
            return c.unicode() > 127 || c == u'&' || c == u'"' || c == u'<' || c == u'>';
        }))
        return s;
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return hexAbove127(out);
}

// Texts that already are markup keep their markup.
bool isMarkupProperty(const std::string& path, const QString& value) {
    const std::string_view last = lastSegment(path);
    static constexpr std::string_view markup[] = {"Text",    "InnerHTML",   "HTMLHead",      "HTMLBody",
                                                  "HTMLTop", "HTMLOptions", "HTMLAttributes"};
    if (path.find('.') == std::string::npos && std::find(std::begin(markup), std::end(markup), last) != std::end(markup))
        return true;
    if ((last == "Link" || last == "Action") && value.contains(QLatin1String("<?"))) return true;
    return false;
}

// A text property as the tree holds it.
QString stringText(const std::string& name, const QString& text) {
    return isMarkupProperty(name, text) ? hexAbove127(text) : escapeText(text);
}

QString cursorName(const std::string& ident) {
    const int i = enumInfo<TCSSCursor>().indexOf(ident);
    return i >= 0 ? CSSKeyword(TCSSCursor(i)) : qs(ident);
}

} // namespace

QString GenValueText(const std::string& name, const stream::Value& v) {
    using stream::ValueType;
    switch (v.type) {
    case ValueType::Int8:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
        if (endsWith(name, "Color")) return CSSColorToName(TCSSColor(std::uint32_t(v.integer)));
        return numberText(v.integer);
    case ValueType::True: return QStringLiteral("True");
    case ValueType::False: return QStringLiteral("False");
    case ValueType::Nil: return QStringLiteral("nil");
    case ValueType::Ident:
        if (lastSegment(name) == "Cursor") return cursorName(v.bytes);
        if (endsWith(name, "Color") && name.rfind("Style", 0) != 0) {
            if (const IdentMap::Entry* e = colorIdents().byIdent(v.bytes))
                return CSSColorToName(TCSSColor(colorToRGB(TColor(e->value))));
        }
        return interned(v.bytes);
    case ValueType::Set: {
        // Sets recur as often as identifiers: their texts are shared alike.
        thread_local std::string joined;
        joined.assign(1, '[');
        for (const std::string& s : v.set()) {
            if (joined.size() > 1) joined += ", ";
            joined += s;
        }
        joined += ']';
        return interned(joined);
    }
    case ValueType::String:
    case ValueType::LString:
    case ValueType::WString:
    case ValueType::Utf8String: {
        const std::u16string w = v.toWide();
        return stringText(name, QString::fromUtf16(w.data(), qsizetype(w.size())));
    }
    case ValueType::List: {
        QStringList items;
        for (const stream::Value& item : v.list()) items << GenValueText(name, item);
        return items.join(QLatin1Char('\n'));
    }
    default:
        return QString();
    }
}

const GenNode* GenNode::throughStyles(const QString& p) const {
    int hops = 0;
    for (const GenNode* n = this; n && hops < 1000; n = n->useNode, ++hops)
        if (n->has(p)) return n;
    return nullptr;
}

const GenNode& GenNode::optionsSource(const QString& property, QLatin1String noAuto) const {
    const GenNode* source = this;
    int hops = 0;
    for (const GenNode* u = this; u && hops < 1000; u = u->useNode, ++hops) {
        if (u->className != className) continue;
        source = u;
        if (const QString* v = u->props.find(property); v && ContainsText(*v, noAuto)) break;
    }
    return *source;
}

void GenProps::insert(const QString& key, QString value) {
    const auto it = lower(key);
    if (it != m_entries.end() && !before(key, it->first)) {
        it->second = std::move(value);
        return;
    }
    m_entries.emplace(it, key, std::move(value));
    index();
}

void GenProps::index() {
    const std::size_t n = m_entries.size();
    m_index.clear();
    if (n == 0 || n >= 0x8000u) return;
    std::size_t cap = 4;
    while (cap < 2 * n) cap *= 2;
    m_index.assign(n + cap, 0);
    std::uint16_t* table = m_index.data() + n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t h = hashOf(m_entries[k].first);
        m_index[k] = std::uint16_t(h >> 16);
        std::size_t i = h & (cap - 1);
        while (table[i]) i = (i + 1) & (cap - 1);
        table[i] = std::uint16_t(k + 1);
    }
}

void GenProps::findSorted(const QString* keys, std::size_t count, const QString** values) const {
    auto e = m_entries.cbegin();
    for (std::size_t k = 0; k < count; ++k) {
        while (e != m_entries.cend() && before(e->first, keys[k])) ++e;
        values[k] = e != m_entries.cend() && !before(keys[k], e->first) ? &e->second : nullptr;
    }
}

void GenProps::assign(std::vector<Entry>& written) {
    // A node has a few dozen at most, mostly in order already: sorted in
    // place, stably (a later one of a name stays after an earlier one).
    for (std::size_t i = 1; i < written.size(); ++i) {
        if (!before(written[i].first, written[i - 1].first)) continue;
        Entry moving = std::move(written[i]);
        std::size_t j = i;
        for (; j > 0 && before(moving.first, written[j - 1].first); --j) written[j] = std::move(written[j - 1]);
        written[j] = std::move(moving);
    }
    m_entries.clear();
    m_entries.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Of a run of one name, the last written stands.
        if (i + 1 < written.size() && !before(written[i].first, written[i + 1].first)) continue;
        m_entries.push_back(std::move(written[i]));
    }
    written.clear();
    index();
}

namespace {
// How a sequence of names written by a node sorts: the place in the written
// sequence of each name kept (the last of a name), in the names' order, and
// the hash table over them.
struct SortedNames {
    std::vector<const void*> names; // each name's text, which stands for the name
    std::vector<std::uint16_t> order;
    std::vector<std::uint16_t> index;
};
// Documents of many kinds of node could write ever new sequences: the ones
// past this many are sorted each time.
constexpr std::size_t MaxSortedNames = 4096;
} // namespace

void GenProps::assignNamed(std::vector<Entry>& written) {
    const std::size_t n = written.size();
    thread_local std::unordered_map<std::uint64_t, std::vector<SortedNames>> known;
    thread_local std::size_t knownCount = 0;
    thread_local std::vector<const void*> names;
    if (n == 0 || n >= 0x8000u) return assign(written);
    names.resize(n);
    for (std::size_t i = 0; i < n; ++i) names[i] = written[i].first.constData();
    const std::uint64_t hash = HashBytes(names.data(), n * sizeof(const void*), 0);
    const auto bucket = known.find(hash);
    SortedNames* sorted = nullptr;
    if (bucket != known.end())
        for (SortedNames& s : bucket->second)
            if (s.names == names) sorted = &s;
    if (!sorted) {
        if (knownCount >= MaxSortedNames) return assign(written);
        // Sorted as `assign` sorts: stably, the last of a name kept.
        std::vector<std::uint16_t> at(n);
        for (std::size_t i = 0; i < n; ++i) at[i] = std::uint16_t(i);
        std::stable_sort(at.begin(), at.end(),
                         [&](std::uint16_t a, std::uint16_t b) { return before(written[a].first, written[b].first); });
        SortedNames made;
        made.names = names;
        for (std::size_t k = 0; k < n; ++k)
            if (k + 1 == n || before(written[at[k]].first, written[at[k + 1]].first)) made.order.push_back(at[k]);
        std::vector<SortedNames>& list = known[hash];
        list.push_back(std::move(made));
        ++knownCount;
        sorted = &list.back();
    }
    m_entries.clear();
    m_entries.reserve(sorted->order.size());
    for (const std::uint16_t i : sorted->order) m_entries.push_back(std::move(written[i]));
    written.clear();
    // The table is made by the first node of the sequence (it is never empty
    // for names), and copied by the ones after.
    if (sorted->index.empty()) {
        index();
        sorted->index = m_index;
    } else {
        m_index = sorted->index;
    }
}

NameSieve::NameSieve(const QHash<QString, GenNode*>& index) : m_count(index.size()) {
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        const QString& name = it.key();
        if (name.isEmpty()) continue;
        m_lengths |= std::uint64_t(1) << std::min<qsizetype>(name.size(), 63);
        const QChar first = name.front(), last = name.back();
        m_first.set(std::size_t(slot(first)));
        m_last.set(std::size_t(slot(last)));
        m_lowerFirst.set(std::size_t(slot(first.toLower())));
        m_lowerLast.set(std::size_t(slot(last.toLower())));
        m_allAscii = m_allAscii && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 128; });
    }
}

bool NameSieve::mayHold(QStringView name) const {
    return !name.isEmpty() && (m_lengths >> std::min<qsizetype>(name.size(), 63) & 1) &&
           m_first.test(std::size_t(slot(name.front()))) && m_last.test(std::size_t(slot(name.back())));
}

bool NameSieve::mayHoldNoCase(QStringView name) const {
    // Case folding maps ASCII letters to lower case; beyond ASCII it is left
    // to the index. Names beyond ASCII could fold to anything: all pass.
    if (!m_allAscii) return true;
    const auto passes = [](const std::bitset<129>& set, QChar c) {
        return c.unicode() >= 128 || set.test(std::size_t(c.toLower().unicode()));
    };
    return !name.isEmpty() && passes(m_lowerFirst, name.front()) && passes(m_lowerLast, name.back());
}

namespace {

const GenNode& rootOf(const GenNode& n) {
    const GenNode* root = &n;
    while (root->parent) root = root->parent;
    return *root;
}

const NameSieve& sieveOf(const GenNode& root) {
    // Made when first asked and again should the index have grown since.
    if (!root.sieve || root.sieve->count() != root.index->size())
        const_cast<GenNode&>(root).sieve = std::make_shared<NameSieve>(*root.index);
    return *root.sieve;
}

} // namespace

GenNode* GenNode::find(const QString& name) const {
    const GenNode& root = rootOf(*this);
    if (!root.index || !sieveOf(root).mayHold(name)) return nullptr;
    return root.index->value(name, nullptr);
}

GenNode* GenNode::findNoCase(const QString& name) const {
    const GenNode& root = rootOf(*this);
    if (!root.index || !sieveOf(root).mayHoldNoCase(name)) return nullptr;
    if (GenNode* exact = find(name)) return exact;
    if (!root.foldedIndex) {
        auto folded = std::make_shared<QHash<QString, GenNode*>>();
        folded->reserve(root.index->size());
        // Names are unique without regard to case in a document; should two
        // differ only in case, the first one met keeps the key.
        for (auto it = root.index->cbegin(); it != root.index->cend(); ++it) {
            const QString key = it.key().toCaseFolded();
            if (!folded->contains(key)) folded->insert(key, it.value());
        }
        const_cast<GenNode&>(root).foldedIndex = std::move(folded);
    }
    return root.foldedIndex->value(name.toCaseFolded(), nullptr);
}

const GenNode* GenNode::topPage() const {
    for (const GenNode* n = this; n; n = n->parent)
        if (n->ownDocument) return n;
    return nullptr;
}

namespace {

// The name a property's value is converted under: a field's Text is its
// value, plain text rather than label markup.
const std::string& conversionName(const QString& className, const std::string& key) {
    static const std::string value = "Value";
    return HoldsPlainText(className, key) ? value : key;
}

// One property as the tree holds it, added in writing order.
void addProperty(std::vector<GenProps::Entry>& out, const QString& className, const std::string& name,
                 const stream::Value& v) {
    if (v.type == stream::ValueType::Binary) return;
    static const std::string height = "Height", width = "Width";
    const std::string& key = name == "ClientHeight" ? height : name == "ClientWidth" ? width : name;
    out.emplace_back(interned(key), GenValueText(conversionName(className, key), v));
}

// The properties of nodes being made: one list, reused.
std::vector<GenProps::Entry>& pendingProperties() {
    thread_local std::vector<GenProps::Entry> list;
    return list;
}

void addNode(GenNode& n, GenNode* parent, QHash<QString, GenNode*>& index) {
    n.parent = parent;
    if (!n.name.isEmpty()) index.insert(n.name, &n);
}

std::unique_ptr<GenNode> makeNode(const stream::ObjectNode& o, GenNode* parent, QHash<QString, GenNode*>& index,
                                  bool withChildren = true) {
    auto n = std::make_unique<GenNode>();
    n->name = qs(o.name);
    n->className = interned(o.className);
    std::vector<GenProps::Entry>& props = pendingProperties();
    for (const stream::Property& p : o.properties) addProperty(props, n->className, p.name, p.value);
    n->props.assignNamed(props);
    addNode(*n, parent, index);
    if (withChildren)
        for (const stream::ObjectNode& c : o.children) n->children.push_back(makeNode(c, n.get(), index));
    return n;
}

// Reads an object's properties as writing gives them. Texts go straight
// from the object to the tree: the stream's form of a text would only be
// turned back into the same characters.
class NodeWriter : public PropertyVisitor {
public:
    NodeWriter(const GenNode& node, std::vector<GenProps::Entry>& out) : m_node(node), m_out(out) {}
    void published(const std::string& prefix, const PropDesc& p, const TPersistent& object) override {
        m_path.assign(prefix).append(p.name);
        if (p.kind == PropKind::WideString || p.kind == PropKind::String) {
            QString text = p.getStr(object);
            // A narrow text keeps only what Windows-1252 holds: beyond ASCII it
            // takes the stream's way.
            if (p.kind == PropKind::WideString ||
                std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; })) {
                m_out.emplace_back(interned(m_path), stringText(conversionName(m_node.className, m_path), text));
                return;
            }
        }
        addProperty(m_out, m_node.className, m_path, publishedValue(object, p));
    }
    void custom(stream::Property&& p) override { addProperty(m_out, m_node.className, p.name, p.value); }

private:
    const GenNode& m_node;
    std::vector<GenProps::Entry>& m_out;
    std::string m_path;
};

std::unique_ptr<GenNode> makeNode(const TControlBase& c, GenNode* parent, QHash<QString, GenNode*>& index) {
    auto n = std::make_unique<GenNode>();
    n->name = c.name();
    thread_local std::string className;
    className.assign(c.className());
    n->className = interned(className);
    std::vector<GenProps::Entry>& props = pendingProperties();
    NodeWriter writer(*n, props);
    visitProperties(c, writer);
    n->props.assignNamed(props);
    addNode(*n, parent, index);
    for (const TControlBase* child : c.streamedChildren()) n->children.push_back(makeNode(*child, n.get(), index));
    return n;
}

void box(GenNode& n) {
    // The properties read here, found in one walk of the node's names.
    enum Key {
        RealAutoSizeXY, AutoSizeXY, Align, Anchors, Img, ClientLeft, ClientTop, ClientRight, ClientBottom, Width,
        Height, Left, Top, Right, Bottom, Rastering, BGRastering, NewPadding, KeyCount
    };
    struct Keys {
        QString sorted[KeyCount];
        int at[KeyCount]; // each key's place in `sorted`
        Keys() {
            const char* names[KeyCount] = {"RealAutoSizeXY", "AutoSizeXY", "Align", "Anchors", "img", "ClientLeft",
                                           "ClientTop", "ClientRight", "ClientBottom", "Width", "Height", "Left",
                                           "Top", "Right", "Bottom", "Style.Rastering", "Style.BGRastering",
                                           "Style.NewPadding"};
            for (int i = 0; i < KeyCount; ++i) sorted[i] = QString::fromLatin1(names[i]);
            GenProps::sortKeys(sorted, KeyCount);
            for (int i = 0; i < KeyCount; ++i)
                at[i] = int(std::find(sorted, sorted + KeyCount, QString::fromLatin1(names[i])) - sorted);
        }
    };
    static const Keys keys;
    const QString* found[KeyCount];
    n.props.findSorted(keys.sorted, KeyCount, found);
    static const QString none;
    auto find = [&](Key k) { return found[keys.at[k]]; };
    auto number = [](const QString* v) { return v ? v->toInt() : 0; };
    const QString* autoSize = find(RealAutoSizeXY);
    if (!autoSize) autoSize = find(AutoSizeXY);
    const QString& auto_ = autoSize ? *autoSize : none;
    n.autoWidth = auto_ == QLatin1String("asX") || auto_ == QLatin1String("asXY");
    n.autoHeight = auto_ == QLatin1String("asY") || auto_ == QLatin1String("asXY");
    const QString* al = find(Align);
    n.align = al && al->startsWith(QLatin1String("al")) ? al->mid(2).toLower() : QString();
    if (n.align == QLatin1String("none") || n.align == QLatin1String("custom")) n.align.clear();
    if (const QString* a = find(Anchors)) {
        n.aLeft = ContainsText(*a, QLatin1String("akLeft"));
        n.aTop = ContainsText(*a, QLatin1String("akTop"));
        n.aRight = ContainsText(*a, QLatin1String("akRight"));
        n.aBottom = ContainsText(*a, QLatin1String("akBottom"));
    }
    if (!n.align.isEmpty()) {
        const QString& a = n.align;
        n.aLeft = a != QLatin1String("right");
        n.aRight = a != QLatin1String("left");
        n.aTop = a != QLatin1String("bottom");
        n.aBottom = a != QLatin1String("top");
    }
    if (find(Img)) {
        // An image keeps its picture's size: it cannot stretch both ways.
        if (n.aLeft && n.aRight) n.aRight = false;
        if (n.aTop && n.aBottom) n.aBottom = false;
    }
    n.clientLeft = number(find(ClientLeft));
    n.clientTop = number(find(ClientTop));
    n.clientRight = number(find(ClientRight));
    n.clientBottom = number(find(ClientBottom));
    const GenNode* p = n.layoutParent();
    const int pw = p ? p->width : 0, ph = p ? p->height : 0;
    const QString *width = find(Width), *height = find(Height);
    const QString *left = find(Left), *top = find(Top);
    const QString *right = find(Right), *bottom = find(Bottom);
    n.width = number(width);
    n.height = number(height);
    n.left = number(left);
    n.top = number(top);
    const int r = number(right), b = number(bottom);
    if (!width && left && right) n.width = pw - n.left - r;
    if (!left && right) n.left = pw - r - n.width;
    if (!height && top && bottom) n.height = ph - n.top - b;
    if (!top && bottom) n.top = ph - b - n.height;
    // The image has the size it was drawn at; only a menu keeps growing with its items.
    if (find(Rastering) || find(BGRastering)) {
        n.autoWidth = false;
        if (n.className != QLatin1String("TplMenu")) n.autoHeight = false;
    } else if (const QString* padding = find(NewPadding)) {
        n.kindStyle += QStringLiteral("margin:0px; border:0px; padding:") + *padding + QLatin1Char(';');
    }
}

// A node drawn whole as an image takes nothing of its look from CSS.
void markRastered(GenNode& n) {
    n.rastered = n.has(QStringLiteral("TheoreticRastering"));
    for (auto& c : n.children) markRastered(*c);
}

void prepare(GenNode& n, const QHash<QString, GenNode*>& index) {
    box(n);
    if (n.has(QStringLiteral("Use"))) n.useNode = index.value(n.prop(QStringLiteral("Use")), nullptr);
    if (n.className == QLatin1String("TplPage")) {
        const bool inControl = n.parent && n.parent->className == QLatin1String("TplPageControl");
        n.tabPage = inControl;
        n.dynamicTab = inControl && n.parent->is(QStringLiteral("DynamicNavigation"), QStringLiteral("True"));
        n.embeddedTab = inControl && !n.dynamicTab;
        n.selected = n.is(QStringLiteral("Selected"), QStringLiteral("True"));
        n.ownDocument = !inControl && (!n.parent || !n.parent->className.startsWith(QLatin1String("Tpl")) ||
                                       n.is(QStringLiteral("UseIFrame"), QStringLiteral("True")));
        n.isPage = n.ownDocument || n.embeddedTab;
    }
    for (auto& c : n.children) prepare(*c, index);
    // A page whose page control embeds its pages writes their files instead of its own.
    std::function<bool(const GenNode&)> embeds = [&](const GenNode& x) {
        for (const auto& c : x.children) {
            if (c->embeddedTab) return true;
            if (c->ownDocument) continue;
            if (!c->isPage && embeds(*c)) return true;
        }
        return false;
    };
    if (n.isPage) n.hasEmbeddedPages = embeds(n);
    // Reading order: top-aligned children first by Top; others that do not
    // overlap by position, overlapping ones keep their z-order.
    std::vector<std::unique_ptr<GenNode>>& kids = n.children;
    std::vector<TOrderItem> items;
    items.reserve(kids.size());
    for (const auto& k : kids) items.push_back({QRect(k->left, k->top, k->width, k->height), k->align == QLatin1String("top")});
    const std::vector<std::size_t> order = ReadingOrderIndices(items);
    std::vector<std::unique_ptr<GenNode>> sorted;
    for (std::size_t i : order) sorted.push_back(std::move(kids[i]));
    kids = std::move(sorted);
}

} // namespace

std::unique_ptr<GenNode> BuildGenTree(const stream::ObjectNode& snapshot) {
    GenTreeBuilder builder;
    builder.root(snapshot);
    for (const stream::ObjectNode& c : snapshot.children) builder.child(c);
    return builder.finish();
}

void GenTreeBuilder::root(const stream::ObjectNode& node) {
    m_root = makeNode(node, nullptr, *m_index, false);
    m_root->index = m_index;
}

void GenTreeBuilder::child(const stream::ObjectNode& node) {
    if (!m_root) throw PlError(QStringLiteral("The snapshot has no root"));
    m_root->children.push_back(makeNode(node, m_root.get(), *m_index));
}

void GenTreeBuilder::child(const TControlBase& object) {
    if (!m_root) throw PlError(QStringLiteral("The snapshot has no root"));
    m_root->children.push_back(makeNode(object, m_root.get(), *m_index));
}

std::unique_ptr<GenNode> GenTreeBuilder::finish() {
    if (!m_root) throw PlError(QStringLiteral("The snapshot has no root"));
    std::unique_ptr<GenNode> root = std::move(m_root);
    QHash<QString, GenNode*>& index = *m_index;
    root->width = root->prop(QStringLiteral("Width")).toInt();
    root->height = root->prop(QStringLiteral("Height")).toInt();
    for (auto& c : root->children) prepare(*c, index);
    markRastered(*root);
    // Sub menus leave their items: a pop-up goes to the end of its page's
    // body (the script places it), an inline menu right after its item.
    std::vector<GenNode*> menus;
    std::function<void(GenNode&)> findMenus = [&](GenNode& n) {
        for (auto& c : n.children) {
            if (c->className == QLatin1String("TplMenu") && n.className == QLatin1String("TplLink")) menus.push_back(c.get());
            findMenus(*c);
        }
    };
    findMenus(*root);
    for (GenNode* menu : menus) {
        GenNode* item = menu->parent;
        menu->menuItem = item;
        menu->inlineMenu = menu->optionsSource(QStringLiteral("MenuOptions"), QLatin1String("moNoAuto"))
                               .prop(QStringLiteral("MenuOptions"))
                               .contains(QLatin1String("moInline"));
        GenNode* target = item->parent;
        if (!menu->inlineMenu)
            while (target && target->className != QLatin1String("TplPage")) target = target->parent;
        if (!target) continue;
        auto& from = item->children;
        auto it = std::find_if(from.begin(), from.end(), [&](const auto& c) { return c.get() == menu; });
        std::unique_ptr<GenNode> moved = std::move(*it);
        from.erase(it);
        moved->parent = target;
        if (menu->inlineMenu) {
            auto at = std::find_if(target->children.begin(), target->children.end(), [&](const auto& c) { return c.get() == item; });
            target->children.insert(at == target->children.end() ? at : at + 1, std::move(moved));
        } else {
            target->children.push_back(std::move(moved));
        }
        box(*menu);
    }
    // Style sources: attributes are inherited along the Use chain, and an
    // image keeps its picture's size.
    std::function<void(GenNode&)> sources = [&](GenNode& n) {
        int hops = 0;
        bool image = false;
        for (const GenNode* u = &n; u && hops < 1000; u = u->useNode, ++hops) {
            if (u->has(QStringLiteral("HTMLAttributes"))) {
                QString extra = u->prop(QStringLiteral("HTMLAttributes"));
                if (!extra.startsWith(QLatin1Char(' '))) extra.prepend(QLatin1Char(' '));
                n.attrs += extra;
            }
            if (u->has(QStringLiteral("img"))) image = true;
        }
        if (image) {
            n.autoWidth = n.autoHeight = false;
            n.kindStyle += QStringLiteral("overflow:hidden;");
        }
        for (auto& c : n.children) sources(*c);
    };
    for (auto& c : root->children) sources(*c);
    // File names: a page's own name, except that the selected page of an
    // embedded page control takes its enclosing page's file.
    std::function<void(GenNode&, const GenNode*)> names = [&](GenNode& n, const GenNode* enclosing) {
        if (n.isPage) {
            const QString ext = n.is(QStringLiteral("IsPHP"), QStringLiteral("True")) ? QStringLiteral(".php")
                                                                                      : QStringLiteral(".html");
            n.fileName = (n.embeddedTab && n.selected && enclosing) ? enclosing->fileName : n.name + ext;
            enclosing = &n;
        }
        for (auto& c : n.children) names(*c, enclosing);
    };
    names(*root, nullptr);
    // Minimum widths rise through parents that take their width from their
    // content (auto-width, top-aligned, not a page body); the outermost keeps
    // the larger of its own and the passed one.
    auto extra = [](const GenNode& n) {
        return n.has(QStringLiteral("Style.Width")) ? n.width - n.prop(QStringLiteral("Style.Width")).toInt() : 0;
    };
    std::function<void(GenNode&)> minWidths = [&](GenNode& n) {
        for (auto& c : n.children) minWidths(*c);
        n.minWidth = std::max(n.minWidth, n.prop(QStringLiteral("Constraints.MinWidth")).toInt());
        if (n.minWidth <= 0) return;
        GenNode* top = &n;
        int w = n.minWidth;
        while (top->parent && top->parent->autoWidth && top->parent->align == QLatin1String("top") &&
               top->parent->className != QLatin1String("TplPage")) {
            top = top->parent;
            w += extra(*top);
        }
        if (top != &n) {
            top->minWidth = std::max(top->minWidth, w);
            n.minWidth = 0;
        }
    };
    minWidths(*root);
    NumberFormFields(*root);
    return root;
}

} // namespace pl
