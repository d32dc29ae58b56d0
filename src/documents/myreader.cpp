/*
 * Builds elements from a parsed component-stream tree. Class names map to factories in a lazily
 * built registry, case-insensitively. readRoot and readComponents both go through readObject,
 * which makes an element, names it, reads its properties through readProperty's dotted-path walk
 * and then recurses into its children. Problems an element can survive become warning lines, while
 * ReadError ends the read. Each object made is recorded, and finish, run once at the end of each
 * read, reports bad values, applies renames to pasted tags, ends loading, calls loaded and lays
 * the elements out.
 */
#include "documents/myreader.h"

#include "documents/pagecontainer.h"
#include "elements/labelmemo.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "elements/pllink.h"
#include "elements/pldirecthtml.h"
#include "elements/plfile.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plhiddenfield.h"
#include "elements/plolecontainer.h"
#include "elements/plselect.h"
#include "elements/plmenu.h"
#include "elements/plstylesheet.h"
#include "generator/warnings.h"
#include "model/messages.h"

#include <QMap>
#include <QRegularExpression>

namespace pl {

using stream::ObjectNode;
using stream::Property;
using stream::Value;
using stream::ValueType;

namespace {

// Built once on first use from the element classes known here. registerElementClass adds to or
// replaces entries in this same map. Keys are lower case, so every lookup lower-cases the name
// first.
QMap<QString, ElementFactory>& registry() {
    static QMap<QString, ElementFactory> r = [] {
        QMap<QString, ElementFactory> m;
        m.insert(QStringLiteral("tplpanel"), [] { return new TplPanel; });
        m.insert(QStringLiteral("tplpage"), [] { return new TplPage; });
        m.insert(QStringLiteral("tplpagecontrol"), [] { return new TplPageControl; });
        m.insert(QStringLiteral("tpllabel"), [] { return new TplLabel; });
        m.insert(QStringLiteral("tpllink"), [] { return new TplLink; });
        m.insert(QStringLiteral("tplstylesheet"), [] { return new TplStyleSheet; });
        m.insert(QStringLiteral("tplmenu"), [] { return new TplMenu; });
        m.insert(QStringLiteral("tpldirecthtml"), [] { return new TplDirectHTML; });
        m.insert(QStringLiteral("tplfile"), [] { return new TplFile; });
        m.insert(QStringLiteral("tplhtmlform"), [] { return new TplHTMLForm; });
        m.insert(QStringLiteral("tpledit"), [] { return new TplEdit; });
        m.insert(QStringLiteral("tplmemo"), [] { return new TplMemo; });
        m.insert(QStringLiteral("tplselect"), [] { return new TplSelect; });
        m.insert(QStringLiteral("tplfilefield"), [] { return new TplFileField; });
        m.insert(QStringLiteral("tplcheckbox"), [] { return new TplCheckBox; });
        m.insert(QStringLiteral("tplradiobutton"), [] { return new TplRadioButton; });
        m.insert(QStringLiteral("tplhiddenfield"), [] { return new TplHiddenField; });
        m.insert(QStringLiteral("tplolecontainer"), [] { return new TplOleContainer; });
        return m;
    }();
    return r;
}

// Uses the view's length, so the view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Wide texts of old documents were stored UTF-7 encoded.
QString decodeUtf7(const QString& in) {
    // The base64 value of a character, or -1 for any other character, which ends a shifted run.
    auto b64 = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z') return u - 'A';
        if (u >= 'a' && u <= 'z') return u - 'a' + 26;
        if (u >= '0' && u <= '9') return u - '0' + 52;
        if (u == '+') return 62;
        if (u == '/') return 63;
        return -1;
    };
    QString out;
    qsizetype i = 0;
    while (i < in.size()) {
        if (in[i] != QLatin1Char('+')) {
            out += in[i++];
            continue;
        }
        // The pair "+-" stands for a literal plus sign.
        ++i;
        if (i < in.size() && in[i] == QLatin1Char('-')) {
            out += QLatin1Char('+');
            ++i;
            continue;
        }
        // Each base64 digit adds six bits, and once 16 are gathered one UTF-16 unit is emitted
        // while the leftover bits stay at the low end. Example "+AGE-": A, G and E give 0, 6 and
        // 4; after E, bits is 388 and nbits is 18, so (388 >> 2) & 0xFFFF = 97 is emitted and 2
        // bits remain.
        quint32 bits = 0;
        int nbits = 0;
        while (i < in.size()) {
            const int v = b64(in[i]);
            if (v < 0) break;
            bits = (bits << 6) | quint32(v);
            nbits += 6;
            if (nbits >= 16) {
                nbits -= 16;
                out += QChar(ushort((bits >> nbits) & 0xFFFF));
            }
            ++i;
        }
        // A closing '-' is dropped; any other character that ended the run is kept by the outer
        // loop.
        if (i < in.size() && in[i] == QLatin1Char('-')) ++i;
    }
    return out;
}

// Strictly longer, so a name that is only the suffix, such as "W", never matches and no empty base
// name is looked up.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace

// A class registered twice keeps the later factory, since insert replaces the entry.
void registerElementClass(const QString& className, ElementFactory factory) {
    registry().insert(className.toLower(), std::move(factory));
}

bool isRegisteredClass(const QString& className) { return registry().contains(className.toLower()); }

QStringList registeredClasses() { return registry().keys(); }

// Each call returns a new element from the factory.
TControlBase* createElement(const QString& className) {
    const auto it = registry().constFind(className.toLower());
    return it == registry().constEnd() ? nullptr : (*it)();
}

// Rewrites in place and recursively. The two form-button settings go before the node's own
// properties, and properties are read in order, so any of them the node sets itself is read later
// and wins.
void replaceLegacyClasses(ObjectNode& node) {
    if (node.className == "TplFormButton") {
        node.className = "TplLink";
        node.properties.insert(node.properties.begin(),
                               {Property{"FormButtonType", Value::makeIdent("fbSubmit")},
                                Property{"Layout", Value::makeIdent("ltButton")}});
    }
    for (ObjectNode& c : node.children) replaceLegacyClasses(c);
}

TMyReader::TMyReader(TPageContainer& document, TWarnings& errors) : m_doc(document), m_errors(errors) {}

// The lookup ignores case through the lower-case key. A name never renamed comes back unchanged,
// in its original case.
QString TMyReader::redirect(const QString& name) const {
    const auto it = m_renamed.constFind(name.toLower());
    return it == m_renamed.constEnd() ? name : *it;
}

void TMyReader::error(TControlBase& component, const std::string& path, const QString& message) {
    // An unnamed component is identified by its class name.
    const QString who = component.name().isEmpty() ? qs(component.className()) : component.name();
    m_errors.addLine(QStringLiteral("Error reading %1.%2: %3").arg(who, qs(path), message));
}

void TMyReader::readRoot(ObjectNode&& root) {
    // A document read is not a paste: tags follow renames as each object is read, and finish does
    // not apply them again.
    m_pasting = false;
    if (!root.name.empty()) {
        const QString n = qs(root.name);
        // The framework's name for a second window of the same name is not kept.
        static const QRegularExpression copyName(QStringLiteral("^PageContainer.*_\\d+$"));
        if (IsValidElementName(n) && !copyName.match(n).hasMatch()) m_doc.setName(n);
    }
    // Loading stays set on the document while its header and children are read, and is cleared
    // before finish lays the elements out. Unknown header properties are ignored silently.
    m_doc.setLoading(true);
    readProperties(m_doc, m_doc, root.properties, true);
    // Depth starts at 1, and release is set, so the root's tree is freed as it is read.
    readChildren(root.children, &m_doc, 1, true);
    m_doc.setLoading(false);
    finish();
}

std::vector<TControlBase*> TMyReader::readComponents(const std::vector<ObjectNode>& objects, TControlBase* parent,
                                                     const std::function<void(TControlBase*)>& created) {
    // In paste mode, renames reach the tags only in finish, and then across every pasted element
    // at once.
    m_pasting = true;
    std::vector<TControlBase*> top;
    for (const ObjectNode& node : objects) {
        // Not released: the caller keeps its nodes.
        TControlBase* c = readObject(const_cast<ObjectNode&>(node), parent, 1, false);
        // One entry per node in the nodes' order; readObject never returns nullptr, because an
        // unknown class becomes a panel.
        top.push_back(c);
    }
    finish();
    // Called after finish, so each top-level element is already loaded and laid out.
    if (created)
        for (TControlBase* c : top) created(c);
    return top;
}

// An invalid name is reported and replaced, and an empty name leaves the element unnamed. Only a
// replaced valid name is recorded in m_renamed, so later references to it follow the new name.
void TMyReader::assignName(TControlBase& c, const QString& streamName) {
    QString n = streamName;
    bool valid = true;
    if (!n.isEmpty() && !IsValidElementName(n)) {
        m_errors.addLine(msg("QUOTEINVALIDVALUE", {n}));
        valid = false;
    }
    if (n.isEmpty()) return;
    if (!valid || m_doc.findComponent(n)) {
        // Repeated (or pasted over an existing) name: the class name without
        // its prefix and the smallest free number.
        const QString cls = qs(c.className());
        // A TplCustomPanel drops three leading characters, other classes one. For example, a panel
        // class TplEdit gives base Edit, and UniqueName returns Edit2 when Edit1 is taken and
        // Edit2 is free.
        const QString base = dynamic_cast<TplCustomPanel*>(&c) ? cls.mid(3) : cls.mid(1);
        const QString fresh = m_doc.UniqueName(base);
        if (valid) m_renamed.insert(n.toLower(), fresh);
        n = fresh;
    }
    c.setName(n);
}

TControlBase* TMyReader::readObject(ObjectNode& node, TControlBase* parent, int depth, bool release) {
    // The limit stops a deeply nested stream with a ReadError before recursion exhausts the stack.
    if (depth > stream::MaxNesting) throw ReadError(QStringLiteral("Objects are nested too deeply"));
    const QString cls = qs(node.className);
    // The first object of a class is made as any new element is; the next
    // ones are made loading, so their constructors size and measure nothing
    // (a label lays out its empty text), and take the box the first one had.
    TControlBase* c = nullptr;
    if (const auto made = m_madeBounds.constFind(cls); made != m_madeBounds.constEnd()) {
        // The guard lives only in this branch, so only the createElement below is made loading.
        const TControlBase::LoadingConstruction loading;
        c = createElement(cls);
        if (c) c->setBounds(made->x(), made->y(), made->width(), made->height());
    } else {
        c = createElement(cls);
        // Only the first object of a class records its box; later ones reuse it.
        if (c) m_madeBounds.insert(cls, c->boundsRect());
    }
    if (!c) {
        // Keep what we can: a plain panel with the object's properties and children.
        c = new TplPanel;
        m_errors.addLine(msg("UNKNOWNOBJECT", {cls}));
    }
    // Loading stays set until finish clears it for every created object. The owner is always the
    // document, whatever the parent is.
    c->setLoading(true);
    c->setOwner(&m_doc);
    // Fallback panels are recorded too, so finish loads and lays them out like any other element.
    m_created.push_back(c);
    // Named before its properties are read, so a rename is already in m_renamed when later
    // objects' references are redirected.
    assignName(*c, qs(node.name));
    c->setParent(parent);
    readProperties(*c, *c, node.properties, false);
    // A document's tags follow the renames made so far, as its references
    // do; a paste's follow all of them once everything is read.
    if (!m_pasting && !m_renamed.isEmpty())
        if (auto* e = asElementOf(c)) e->TagsRenamed(m_renamed);
    // Swapping with an empty vector frees the storage, which clear would keep.
    if (release) std::vector<Property>().swap(node.properties);
    readChildren(node.children, c, depth + 1, release);
    return c;
}

void TMyReader::readChildren(std::vector<ObjectNode>& children, TControlBase* parent, int depth, bool release) {
    if (!release) {
        for (ObjectNode& child : children) readObject(child, parent, depth, false);
        return;
    }
    // Each node is freed once read; when half of them are, the rest move to
    // a smaller list, so a page of many elements does not keep a slot for
    // every one of them until its last is read.
    std::size_t i = 0;
    // Example with 1000 children: after 500 reads, i is 500, so the other 500 move to a new list
    // and i restarts. The next move comes at i = 256, since 512 ≥ 500, leaving 244.
    while (i < children.size()) {
        readObject(children[i], parent, depth, true);
        // The slot is reset as soon as its object is read, freeing the node's strings and lists.
        children[i] = ObjectNode();
        ++i;
        if (i >= 256 && i * 2 >= children.size()) {
            std::vector<ObjectNode> rest(std::make_move_iterator(children.begin() + std::ptrdiff_t(i)),
                                         std::make_move_iterator(children.end()));
            children.swap(rest);
            i = 0;
        }
    }
    // Frees the list's own storage once every node is read.
    std::vector<ObjectNode>().swap(children);
}

void TMyReader::readProperties(TPersistent& object, TControlBase& component, const std::vector<Property>& props,
                               bool ignoreUnknown) {
    for (const Property& p : props) readProperty(object, component, p, ignoreUnknown);
}

void TMyReader::readProperty(TPersistent& root, TControlBase& component, const Property& p, bool ignoreUnknown) {
    // MarkContentBegin is passed over as a property of no class.
    if (p.name == "MarkContentBegin") return;
    // The path's parts are objects down to the last, the property: walked
    // in place, as every property of every object is read this way.
    std::string_view last = p.name;
    TPersistent* object = &root;
    // Example: for "Font.Name", Font must be an object property. The walk moves into that object
    // and leaves last as "Name".
    for (std::size_t dot; (dot = last.find('.')) != std::string_view::npos; last.remove_prefix(dot + 1)) {
        const std::string_view part = last.substr(0, dot);
        const PropDesc* d = object->classProps().find(part);
        // Either way the property is dropped; it is reported only when unknown properties are not
        // ignored.
        if (!d || d->kind != PropKind::Object) {
            if (!ignoreUnknown)
                error(component, p.name, QStringLiteral("Property %1 does not exist").arg(qs(part)));
            return;
        }
        object = d->object(*object);
        if (!object) {
            error(component, p.name, QStringLiteral("Invalid property value"));
            return;
        }
    }
    const PropDesc* d = object->classProps().find(last);
    Value aliased;
    const Value* value = &p.value;
    if (!d) {
        // Custom properties: an error inside one cannot be recovered from.
        bool known = false;
        try {
            // readCustom returns true when the class took a property it does not declare itself.
            known = object->readCustom(*this, last, p.value);
        } catch (const PlError& e) {
            throw ReadError(QStringLiteral("Error reading %1.%2: %3")
                                .arg(component.name().isEmpty() ? qs(component.className()) : component.name(),
                                     qs(p.name), e.text()));
        }
        if (known) return;
        // Wide texts of older versions: "<name>W" and "<name>_UTF7".
        for (std::string_view suffix : {std::string_view("_UTF7"), std::string_view("W")}) {
            if (!endsWith(last, suffix)) continue;
            const PropDesc* w = object->classProps().find(last.substr(0, last.size() - suffix.size()));
            if (!w || w->kind != PropKind::WideString) continue;
            d = w;
            // A _UTF7 value that is not a string is assigned as it stands.
            if (suffix == "_UTF7" && p.value.isString()) {
                const std::u16string raw = p.value.toWide();
                const QString decoded = decodeUtf7(QString::fromUtf16(raw.data(), qsizetype(raw.size())));
                // aliased outlives every use of value in this call, so value may point at it.
                aliased = Value::makeWide(std::u16string_view(reinterpret_cast<const char16_t*>(decoded.constData()),
                                                              std::size_t(decoded.size())));
                value = &aliased;
            }
            break;
        }
        if (!d) {
            if (!ignoreUnknown) error(component, p.name, QStringLiteral("Property %1 does not exist").arg(qs(last)));
            return;
        }
    }
    // A reference given as an identifier or string goes through redirect, so it names the
    // element's new name if that element was renamed earlier in this read. Identifier bytes are
    // taken as Windows-1252.
    if (d->kind == PropKind::Reference && (value->type == ValueType::Ident || value->isString())) {
        const std::u16string raw = value->type == ValueType::Ident ? stream::cp1252ToUtf16(value->bytes) : value->toWide();
        const QString target = redirect(QString::fromUtf16(raw.data(), qsizetype(raw.size())));
        try {
            d->setStr(*object, target);
        } catch (const PlError& e) {
            error(component, p.name, e.text());
        }
        return;
    }
    try {
        // A false result is kept as "element/property" and reported by finish once the tree is
        // read.
        if (!assignProperty(*object, *d, *value)) {
            const QString owner = component.name().isEmpty() ? qs(component.className()) : component.name();
            m_badEnums.push_back(owner + QLatin1Char('/') + qs(d->name));
        }
    } catch (const PlError& e) {
        error(component, p.name, e.text());
    }
}

void TMyReader::finish() {
    for (const QString& where : m_badEnums) m_errors.addLine(msg("INVALIDPROPERTYVALUE", {where}));
    m_badEnums.clear();
    // Taken out and the member emptied, since a moved-from vector is left unspecified, so the next
    // read starts with no objects from this one.
    const std::vector<TControlBase*> created = std::move(m_created);
    m_created.clear();
    // A name the paste renamed always meant the pasted element.
    if (m_pasting && !m_renamed.isEmpty())
        for (TControlBase* c : created)
            if (auto* e = asElementOf(c)) e->TagsRenamed(m_renamed);
    // Loading is cleared for every object before any loaded runs, so each loaded call sees the
    // whole tree out of loading.
    for (TControlBase* c : created) c->setLoading(false);
    // Alignment stays deferred across all loaded calls and is turned back on even when one throws.
    TplCustomPanel::setAlignmentDeferred(true);
    try {
        for (TControlBase* c : created) c->loaded();
    } catch (...) {
        TplCustomPanel::setAlignmentDeferred(false);
        throw;
    }
    TplCustomPanel::setAlignmentDeferred(false);
    // Outermost first: a parent places its children, which then place theirs.
    // Insets a caller's pass found while the objects were read are not kept.
    TplCustomPanel::InsetsChanged();
    // The pass and the memo are guards that last to the end of finish, covering every
    // AlignControls call below.
    const TplCustomPanel::LayoutPass pass;
    // Sites repeat their texts: labels that would lay one out alike share its size.
    const LabelSizeMemo sizes;
    // created holds each object before its children, which gives the outermost-first order.
    for (TControlBase* c : created)
        if (auto* e = asElementOf(c)) e->AlignControls();
}

} // namespace pl
