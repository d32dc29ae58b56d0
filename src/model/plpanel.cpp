/*
 * Implements the panel element: it publishes the persistence tables for TplCustomPanel and
 * TplPanel, keeps per-state styles, and links elements through Use references and back-lists of
 * users, inline users and targeters. A change enters through NotifyCSSChanged, which runs
 * CSSToWinControl on the element, on its users and on its descendants; CSSToWinControl then calls
 * ApplyCSS, Restack and Repaint. Re-entry guards and a collection mode fold in changes raised
 * while the state is recomputed. Generation mode, the forced state, live mode and the current link
 * are file-wide globals shared by every element. While a document loads, a Use name is only
 * stored, and loaded() resolves it after the whole stream is read.
 */
#include "model/plpanel.h"

#include <functional>

#include "model/messages.h"
#include "model/resolve.h"
#include "model/painting.h"

#include <algorithm>
#include <cmath>

namespace pl {

namespace {
// Read through generationMode(). When on, AppliesChanges answers true even for hidden elements,
// and writeCustom hands the element to the generation writer.
bool g_generationMode = false;
// -1 means no forced state. When it is 0 or more and live mode is off, ActiveStyle and
// RecomputeState take it as the state instead of ComputeState().
int g_forcedState = -1;
bool g_liveMode = false;
// ComputeState reports hsOver only for this element. The destructor clears it and g_underMouse so
// neither keeps pointing at a destroyed element.
TplCustomPanel* g_currentLink = nullptr;
TplCustomPanel* g_underMouse = nullptr;

// Fixed change sets used by parentChanged, setVisible, loaded and setImageType. chDescendMask
// keeps the bits passed down to descendants. chNotApplied keeps the bits an element still handles
// when AppliesChanges() is false.
constexpr ChangeSet chParentSet = 0x07DD;
constexpr ChangeSet chShown = 0x26FD;
constexpr ChangeSet chAfterLoad = 0x27FD;
constexpr ChangeSet chImageType = 0x0240;
constexpr ChangeSet chZChange = 0x00A0;
constexpr ChangeSet chDescendMask = 0x07DD;
constexpr ChangeSet chNotApplied = 0x3684;
} // namespace

bool generationMode() { return g_generationMode; }

// Null until setElementGenerationWriter is called. writeCustom checks it before calling it.
static ElementGenerationWriter g_elementGenWriter = nullptr;
void setElementGenerationWriter(ElementGenerationWriter w) { g_elementGenWriter = w; }

// Creates the caches on first use. The first call made while painting sets m_painted and counts
// the element in its parent element once; later calls see m_painted already set and do not count
// it again.
TPaintCaches& TplCustomPanel::ensurePaintCaches(bool painting) {
    if (!m_paintCaches) m_paintCaches = std::make_unique<TPaintCaches>();
    if (painting && !m_painted) {
        m_painted = true;
        countPainted();
    }
    return *m_paintCaches;
}

// Keeps exactly one parent element's m_paintedChildren holding this element. The target is the
// parent element while the element is painted and not being destroyed, otherwise nobody. The count
// moves from the old holder to the new one. For example, a painted element moved from A to B
// decrements A and increments B; an unchanged target returns early.
void TplCustomPanel::countPainted() {
    TplCustomPanel* p = m_painted && !isDestroying() ? asElementOf(parent()) : nullptr;
    if (p == m_countedIn) return;
    if (m_countedIn) --m_countedIn->m_paintedChildren;
    m_countedIn = p;
    if (p) ++p->m_paintedChildren;
}
void setGenerationMode(bool on) { g_generationMode = on; }

void TplCustomPanel::setForcedState(int state) { g_forcedState = state; }
int TplCustomPanel::forcedState() { return g_forcedState; }
bool TplCustomPanel::liveMode() { return g_liveMode; }
void TplCustomPanel::setLiveMode(bool live) { g_liveMode = live; }

// Only the normal-state style (index 0) exists from the start. Other states get theirs from
// makeStateStyle.
TplCustomPanel::TplCustomPanel() { m_styles[0] = std::make_unique<TStyle>(this, 0); }

// beginDestroy comes first so that isDestroying() is true for the calls below. With it,
// countPainted takes the element out of its parent's count and notifications stop early.
TplCustomPanel::~TplCustomPanel() {
    beginDestroy();
    InsetsChanged();
    countPainted();
    // Users keep our name so that a later element of that name takes over.
    const std::vector<TplCustomPanel*> users = m_usedBy;
    for (TplCustomPanel* u : users) {
        u->m_use = nullptr;
        u->m_pendingUse = name();
    }
    m_usedBy.clear();
    const std::vector<TplCustomPanel*> inlineUsers = m_inlineUsedBy;
    for (TplCustomPanel* u : inlineUsers) u->ReplaceReference(this, nullptr, false);
    m_inlineUsedBy.clear();
    const std::vector<TplCustomPanel*> targeters = m_targetedBy;
    m_targetedBy.clear();
    for (TplCustomPanel* u : targeters) u->ReplaceReference(this, nullptr, true);
    // Leaves the back-list of the element this one uses, so that list keeps no pointer to a
    // destroyed element.
    if (m_use) m_use->removeUser(this);
    m_use = nullptr;
    if (g_currentLink == this) g_currentLink = nullptr;
    if (g_underMouse == this) g_underMouse = nullptr;
    // Children are destroyed only after every reference to this element has been cut.
    destroyChildren();
}

// ---- properties

const ClassProps& TplCustomPanel::staticProps() {
    using C = TplCustomPanel;
    // A function-local static, so the table is built once on first call and shared. Its base is
    // TControlBase's table, so ClassProps::find also searches the base's names.
    static const ClassProps props = [] {
        // Left and Top are written only when the element is anchored on that side. Width and
        // Height are written only when it is not anchored on both opposite sides. For example,
        // anchors Left|Right skip Width, and Left alone writes it. All these rules use
        // effectiveAnchors, so a bitImage element that loses Right writes its Width.
        auto anchorsHave = [](TAnchors bits) {
            return [bits](const TPersistent& o) { return (self<C>(o).effectiveAnchors() & bits) == bits; };
        };
        auto anchorsLack = [](TAnchors bits) {
            return [bits](const TPersistent& o) { return (self<C>(o).effectiveAnchors() & bits) != bits; };
        };
        ClassProps c{&TControlBase::staticProps(), {}};
        c.props = {
            storedIf(intProp<C, int>("Left", &C::left, &C::setLeft), anchorsHave(anchorBit(akLeft))),
            storedIf(intProp<C, int>("Top", &C::top, &C::setTop), anchorsHave(anchorBit(akTop))),
            storedIf(intProp<C, int>("Width", &C::width, &C::setWidth),
                     anchorsLack(anchorBit(akLeft) | anchorBit(akRight))),
            storedIf(intProp<C, int>("Height", &C::height, &C::setHeight),
                     anchorsLack(anchorBit(akTop) | anchorBit(akBottom))),
            strProp<C>("Tooltip", &C::tooltip, &C::setTooltip, true),
        };
        return c;
    }();
    return props;
}

const ClassProps& TplPanel::staticProps() {
    using C = TplCustomPanel;
    // The order of c.props is the order of writing. Style is a nested record written as "Style.Sub
    // = ...". Use is written by name only while a resolved element is set; a name that is still
    // unresolved is written by writeCustom as SUse instead.
    static const ClassProps props = [] {
        ClassProps c{&TplCustomPanel::staticProps(), {}};
        PropDesc styleProp;
        styleProp.name = "Style";
        styleProp.kind = PropKind::Object;
        styleProp.object = [](TPersistent& o) -> TPersistent* { return self<C>(o).style(); };
        PropDesc useProp;
        useProp.name = "Use";
        useProp.kind = PropKind::Reference;
        useProp.getStr = [](const TPersistent& o) { return self<C>(o).useName(); };
        useProp.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setUseName(v); };
        useProp.stored = [](const TPersistent& o) { return self<C>(o).use() != nullptr; };
        PropDesc autoSize = enumProp<TASXY, C>("AutoSizeXY", &C::autoSizeXY, &C::SetAutoSizeXY);
        // The default is clBtnFace. As IdentInt the colour can be written through colorIdents, and
        // the numeric range still comes from TColor.
        PropDesc color = intProp<C, TColor>("Color", &C::color, &C::setColor, clBtnFace);
        color.kind = PropKind::IdentInt;
        color.idents = &colorIdents();
        // Font and Cursor, like Transparent, are marked neverStored. Their descriptors stay in the
        // table so that documents naming them can be read.
        PropDesc font = objProp<TControlBase, TFont>("Font", &TControlBase::font);
        font.neverStored = true;
        PropDesc anchors = intProp<C, TAnchors>("Anchors", &C::anchors, &C::setAnchors, DefaultAnchors);
        anchors.kind = PropKind::Set;
        anchors.info = &enumInfo<TAnchorKind>();
        PropDesc cursor = intProp<C, int>("Cursor", &C::cursor, &C::setCursor);
        cursor.kind = PropKind::IdentInt;
        cursor.idents = &cursorIdents();
        cursor.neverStored = true;
        // A distance to the parent's far edge only means something when anchored there.
        auto anchoredTo = [](TAnchorKind k, int (C::*get)() const) {
            return [k, get](const TPersistent& o) {
                const C& e = self<C>(o);
                return (e.effectiveAnchors() & anchorBit(k)) && (e.*get)() != 2147483647;
            };
        };
        c.props = {
            strProp<C>("HTMLAttributes", &C::htmlAttributes, &C::setHtmlAttributes, true),
            enumProp<TImageType, C>("ImageType", &C::imageType, &C::setImageType, bitInherit),
            enumProp<TImageFormat, C>("ImageFormat", &C::imageFormat, &C::setImageFormat, ifInherit),
            styleProp,
            useProp,
            never(boolProp<C>("Transparent", &C::transparent, &C::setTransparent)),
            autoSize,
            color,
            font,
            boolProp<C>("Visible", &C::visible, &C::setVisible, true),
            enumProp<TAlign, C>("Align", &C::align, &C::setAlign, alNone),
            anchors,
            objProp<TControlBase, TSizeConstraints>("Constraints", &TControlBase::constraints),
            cursor,
            boolProp<C>("Enabled", &C::enabled, &C::setEnabled, true),
            boolProp<C>("ParentShowHint", &C::parentShowHint, &C::setParentShowHint, true),
            boolProp<C>("ShowHint", &C::showHint, &C::setShowHint, false),
            storedIf(intProp<C, int>("Right", &C::right, &C::setRight), anchoredTo(akRight, &C::right)),
            storedIf(intProp<C, int>("Bottom", &C::bottom, &C::setBottom), anchoredTo(akBottom, &C::bottom)),
        };
        // Appended after every other property so that handler names in old documents are accepted
        // on reading.
        for (std::string_view e : {"OnCanResize", "OnClick", "OnConstrainedResize", "OnContextPopup",
                                   "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                   "OnMouseDown", "OnMouseEnter", "OnMouseLeave", "OnMouseMove", "OnMouseUp",
                                   "OnResize", "OnStartDrag"})
            c.props.push_back(eventProp(e));
        return c;
    }();
    return props;
}

// Reads names of old documents that are not in the table. Names are compared case-sensitively,
// unlike ClassProps::find. AutoSizeVerticalOnly must be a boolean, but either value gives asY.
// AutoSize true gives asXY and false gives asNone. Any other value type throws. Unknown names
// return false to the caller.
bool TplCustomPanel::readCustom(TMyReader&, std::string_view name, const stream::Value& v) {
    auto boolean = [&]() -> bool {
        if (v.type == stream::ValueType::True) return true;
        if (v.type == stream::ValueType::False) return false;
        throw PlError(QStringLiteral("Invalid property value"));
    };
    if (name == "AutoSizeVerticalOnly") {
        boolean();
        m_autoSizeXY = asY;
        return true;
    }
    if (name == "AutoSize") {
        m_autoSizeXY = boolean() ? asXY : asNone;
        return true;
    }
    // These names are accepted and dropped, whatever their value.
    if (name == "Center" || name == "DesignSize" || name == "ExplicitLeft" || name == "ExplicitTop" ||
        name == "ExplicitWidth" || name == "ExplicitHeight" || name == "TabOrder")
        return true;
    // SUse accepts a string or a bare identifier, whose bytes are converted from Windows-1252. The
    // name is only stored; loaded() resolves it.
    if (name == "SUse") {
        if (!v.isString() && v.type != stream::ValueType::Ident) throw PlError(QStringLiteral("Invalid property value"));
        const std::u16string w = v.type == stream::ValueType::Ident ? stream::cp1252ToUtf16(v.bytes) : v.toWide();
        m_pendingUse = QString::fromUtf16(w.data(), qsizetype(w.size()));
        return true;
    }
    return false;
}

// SUse is written only while a Use name is pending, that is, unresolved. The generation writer
// adds its properties only in generation mode and not while loading.
void TplCustomPanel::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    if (!m_pendingUse.isEmpty()) {
        const QString use = m_pendingUse;
        out.push_back({prefix + "SUse", stream::Value::makeString(stream::utf16ToCp1252(std::u16string_view(
                                             reinterpret_cast<const char16_t*>(use.constData()), std::size_t(use.size()))))});
    }
    if (generationMode() && !isLoading() && g_elementGenWriter) g_elementGenWriter(*this, out, prefix);
}

// ---- styles

void TplCustomPanel::createStateStyles() {
    // Only raises the flag. The state styles themselves are made by makeStateStyle.
    InsetsChanged();
    m_hasStateStyles = true;
}

// Any style already in the slot is replaced. The index is not checked against the size of
// m_styles. Constness is cast away because the new style keeps this element as its owner.
TStyle* TplCustomPanel::makeStateStyle(int index) const {
    auto& slot = m_styles[std::size_t(index)];
    slot = std::make_unique<TStyle>(const_cast<TplCustomPanel*>(this), index);
    return slot.get();
}

void TplCustomPanel::SetStyle(int index, const TStyle* source) {
    TStyle* s = GetStyle(index);
    if (!s) return;
    if (source)
        s->assign(*source);
    else
        s->clear();
}

// Picks the state in this order: a template always uses hsNormal, then the forced state when not
// in live mode, then ComputeState(). It records m_state without calling StateChanged. When that
// state has no style, it falls back to style().
TStyle* TplCustomPanel::ActiveStyle() {
    const TState s = isTemplate() ? hsNormal
                     : (!liveMode() && g_forcedState >= 0) ? TState(g_forcedState)
                                                           : ComputeState();
    m_state = s;
    TStyle* st = GetStyle(int(s));
    return st ? st : style();
}

bool TplCustomPanel::transparent() const {
    return resolvedBackgroundColor() == CSSColorTransparent;
}

// First drops the own background colour; if the inherited result already matches, nothing more is
// set. Otherwise it sets transparent, or the colour that shows through. If the resolved value
// still differs, the own colour is reset to undefined.
void TplCustomPanel::setTransparent(bool v) {
    if (transparent() == v) return;
    TStyle* st = ActiveStyle();
    st->setBackgroundColor(CSSColorUndefined);
    if (transparent() == v) return;
    if (v) {
        st->setBackgroundColor(CSSColorTransparent);
    } else {
        // The colour that shows through: the nearest opaque ancestor's, else white.
        TCSSColor through = 0xFFFFFF;
        // Walks up the parents: the first non-element ancestor gives its control colour. The first
        // element with a non-transparent resolved background gives that colour. If neither is
        // found, white is used.
        for (TControlBase* p = parent(); p; p = p->parent()) {
            auto* e = asElementOf(p);
            if (!e) {
                through = colorToRGB(p->color());
                break;
            }
            const TCSSColor c = e->resolvedBackgroundColor();
            if (c != CSSColorTransparent) {
                through = c;
                break;
            }
        }
        st->setBackgroundColor(through);
    }
    if (transparent() != v) st->setBackgroundColor(CSSColorUndefined);
}

bool TplCustomPanel::derivedValue(TPropChoose prop, TCascaded& out) const {
    return ResolveCSS(this, prop, 0, true, out);
}

namespace {
// The derived-setter rule: nothing when already so; else reset the own value
// and set it only if the derived value still differs.
template <class Get, class Reset, class Set> void deriveSet(Get get, Reset reset, Set set) {
    if (get()) return;
    reset();
    if (!get()) set();
}
} // namespace

// Bold and bolder, and the numeric weights from cfw600 to cfw900 by enum order, count as bold. A
// weight that cannot be resolved counts as not bold.
bool TplCustomPanel::bold() const {
    TCascaded c;
    if (!derivedValue(pcFontWeight, c)) return false;
    const TCSSFontWeight w = c.fontWeight;
    return w == cfwBold || w == cfwBolder || (w >= cfw600 && w <= cfw900);
}
void TplCustomPanel::setBold(bool v) {
    TStyle* st = ActiveStyle();
    deriveSet([&] { return bold() == v; }, [&] { st->setFontWeight(cfwInherit); },
              [&] { st->setFontWeight(v ? cfwBold : cfwNormal); });
}

bool TplCustomPanel::italic() const {
    TCascaded c;
    return derivedValue(pcFontStyle, c) && (c.fontStyle == cfsItalic || c.fontStyle == cfsOblique);
}
void TplCustomPanel::setItalic(bool v) {
    TStyle* st = ActiveStyle();
    deriveSet([&] { return italic() == v; }, [&] { st->setFontStyle(cfsInherit); },
              [&] { st->setFontStyle(v ? cfsItalic : cfsNormal); });
}

TCSSTextDecorations TplCustomPanel::decorations() const {
    TCascaded c;
    ResolveCSS(this, pcTextDecoration, 0, true, c);
    return c.textDecoration;
}

// Builds the wanted set, then sets it with notifications suspended. If the resolved decorations
// still differ, for example because of inherited lines, it stores the set plus ctdNone, or ctdNone
// alone when the set is empty. One notification follows, and only if the own value changed.
void TplCustomPanel::setDecorations(bool underline, bool overline, bool lineThrough, bool blink) {
    TCSSTextDecorations want;
    if (underline) want = want.with(ctdUnderline);
    if (overline) want = want.with(ctdOverline);
    if (lineThrough) want = want.with(ctdLineThrough);
    if (blink) want = want.with(ctdBlink);
    TStyle* st = ActiveStyle();
    const TCSSTextDecorations before = st->textDecoration();
    suspendNotifications(true);
    st->setTextDecoration(want);
    if (decorations() != want) st->setTextDecoration(want.isEmpty() ? TCSSTextDecorations{ctdNone} : want.with(ctdNone));
    suspendNotifications(false);
    if (st->textDecoration() != before) NotifyCSSChanged(propInfo(pcTextDecoration).changeSet);
}

TCSSColor TplCustomPanel::textColor() const {
    TCascaded c;
    return derivedValue(pcColor, c) ? c.color : CSSColorUndefined;
}
void TplCustomPanel::setTextColor(TCSSColor v) {
    TStyle* st = ActiveStyle();
    deriveSet([&] { return textColor() == v; }, [&] { st->setColor(CSSColorUndefined); }, [&] { st->setColor(v); });
}

QString TplCustomPanel::fontFamilyValue() const {
    TCascaded c;
    return derivedValue(pcFontFamily, c) ? c.fontFamily : QString();
}
void TplCustomPanel::setFontFamilyValue(const QString& family) {
    TStyle* st = ActiveStyle();
    // Families compare by the font they end up as on this machine.
    auto same = [&] { return FontFamilyToInstalled(fontFamilyValue()) == FontFamilyToInstalled(family); };
    deriveSet(same, [&] { st->setFontFamily(QString()); }, [&] { st->setFontFamily(family); });
}

QString TplCustomPanel::fontSizeValue() const {
    TCascaded c;
    return derivedValue(pcFontSize, c) ? c.fontSize : QString();
}
void TplCustomPanel::setFontSizeValue(const QString& size) {
    TStyle* st = ActiveStyle();
    deriveSet([&] { return fontSizeValue() == size; }, [&] { st->setFontSize(QString()); },
              [&] { st->setFontSize(size); });
}

// VisibilityChanged runs only on a real change outside loading and destroying. Showing also sends
// chShown, because while hidden, AppliesChanges() was false and CSSToWinControl masked the changes
// with chNotApplied.
void TplCustomPanel::setVisible(bool v) {
    const bool was = visible();
    TControlBase::setVisible(v);
    if (was == v || isLoading() || isDestroying()) return;
    VisibilityChanged();
    if (v) NotifyCSSChanged(chShown);
}

// Notifies even when the type is unchanged.
void TplCustomPanel::setImageType(TImageType t) {
    m_imageType = t;
    NotifyCSSChanged(chImageType);
}

void TplCustomPanel::SetAutoSizeXY(TASXY mode) {
    m_autoSizeXY = mode;
    if (!isLoading() && !isDestroying()) ApplyCSS(chSize);
}

// For bitImage, a pair of opposite anchors loses its far side. Example: Left|Right|Top becomes
// Left|Top.
TAnchors TplCustomPanel::effectiveAnchors() const {
    TAnchors a = anchors();
    if (m_imageType == bitImage) {
        if ((a & anchorBit(akTop)) && (a & anchorBit(akBottom))) a &= TAnchors(~anchorBit(akBottom));
        if ((a & anchorBit(akLeft)) && (a & anchorBit(akRight))) a &= TAnchors(~anchorBit(akRight));
    }
    return a;
}

bool TplCustomPanel::horizontallyCentered() const {
    return !(effectiveAnchors() & (anchorBit(akLeft) | anchorBit(akRight)));
}
bool TplCustomPanel::verticallyCentered() const {
    return !(effectiveAnchors() & (anchorBit(akTop) | anchorBit(akBottom)));
}

// ---- Use

QString TplCustomPanel::useName() const { return m_use ? m_use->name() : QString(); }

// While loading, the name is only stored, because the element it names may come later in the
// stream. Otherwise, a non-empty name that matches no element of the owner, or has no owner,
// raises an error. An empty name clears the Use.
void TplCustomPanel::setUseName(const QString& n) {
    if (isLoading()) {
        // Resolved after the whole stream is read; the element may come later.
        m_pendingUse = n;
        return;
    }
    TplCustomPanel* target = nullptr;
    if (!n.isEmpty() && owner()) target = asElementOf(owner()->findComponent(n));
    if (!n.isEmpty() && !target) raiseInvalidValue(n);
    SetUse(target);
}

// Removes every occurrence of the user.
void TplCustomPanel::removeUser(TplCustomPanel* u) {
    m_usedBy.erase(std::remove(m_usedBy.begin(), m_usedBy.end(), u), m_usedBy.end());
}

// Clears the pending name first, even when it then returns because the element is unchanged or
// would make a cycle. The cycle check follows the Use chain from the new element: if A uses B and
// B uses C, C.SetUse(A) visits A, B, C, finds itself, shows the diagnostic and changes nothing.
void TplCustomPanel::SetUse(TplCustomPanel* element) {
    m_pendingUse.clear();
    if (element == m_use) return;
    if (element) {
        for (TplCustomPanel* e = element; e; e = e->m_use) {
            if (e == this) {
                showDiagnostic(QStringLiteral("\"") + element->name() +
                               QStringLiteral("\" is not a valid value due to causing a circular reference"));
                return;
            }
        }
    }
    TplCustomPanel* old = m_use;
    if (old) old->removeUser(this);
    if (element) element->m_usedBy.push_back(this);
    m_use = element;
    InsetsChanged();
    UseChanged(old);
    NotifyCSSChanged(ChangeAll);
}

// Adds each element at most once, so one remove clears it.
void TplCustomPanel::addInlineUser(TplCustomPanel* e) {
    if (std::find(m_inlineUsedBy.begin(), m_inlineUsedBy.end(), e) == m_inlineUsedBy.end())
        m_inlineUsedBy.push_back(e);
}
void TplCustomPanel::removeInlineUser(TplCustomPanel* e) {
    m_inlineUsedBy.erase(std::remove(m_inlineUsedBy.begin(), m_inlineUsedBy.end(), e), m_inlineUsedBy.end());
}

void TplCustomPanel::addTargeter(TplCustomPanel* e) {
    if (std::find(m_targetedBy.begin(), m_targetedBy.end(), e) == m_targetedBy.end()) m_targetedBy.push_back(e);
}
void TplCustomPanel::removeTargeter(TplCustomPanel* e) {
    m_targetedBy.erase(std::remove(m_targetedBy.begin(), m_targetedBy.end(), e), m_targetedBy.end());
}

// With a report, it only lists the pending name. Without an owner, or when no element has that
// name, the name stays pending, and writeCustom writes it again as SUse.
void TplCustomPanel::ResolvePendingUse(QStringList* report) {
    if (m_pendingUse.isEmpty()) return;
    if (report) {
        report->append(m_pendingUse);
        return;
    }
    if (!owner()) return;
    if (auto* e = asElementOf(owner()->findComponent(m_pendingUse))) SetUse(e);
}

// ---- names

void TplCustomPanel::validateName(const QString& n) const {
    // The element-name rule is skipped while destroying; the base validation always runs.
    if (!isDestroying() && !IsValidElementName(n)) raiseInvalidValue(n);
    TControlBase::validateName(n);
}

// The map is keyed by the lower-cased old name. Every other element, from the root down, gets
// TagsRenamed. Inline users are refreshed with chName even while loading.
void TplCustomPanel::nameChanged(const QString& oldName) {
    InsetsChanged(); // templates are found by name
    // Every text of the document that names the element in a tag is
    // rewritten, also of labels that have not read their text yet.
    if (!oldName.isEmpty() && !isLoading() && !isDestroying()) {
        TControlBase* root = this;
        while (root->parent()) root = root->parent();
        const QHash<QString, QString> renames{{oldName.toLower(), name()}};
        std::function<void(TControlBase&)> visit = [&](TControlBase& c) {
            if (auto* e = asElementOf(&c); e && e != this) e->TagsRenamed(renames);
            for (TControlBase* child : c.children()) visit(*child);
        };
        visit(*root);
    }
    const std::vector<TplCustomPanel*> users = m_inlineUsedBy;
    for (TplCustomPanel* u : users) u->CSSToWinControl(chName);
}

QString TplCustomPanel::namePath() const { return name(); }

// Collects the ancestor elements nearest first, then reverses them so the outermost segment leads.
// Each segment loses a leading "./". Example: segments "./x" and "y" with the name "n" give "xyn".
QString TplCustomPanel::imageBaseName() const {
    QString segments;
    std::vector<const TplCustomPanel*> chain;
    for (TControlBase* p = parent(); p; p = p->parent())
        if (auto* e = asElementOf(p)) chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QString s;
        (*it)->PathSegment(s);
        if (s.startsWith(QLatin1String("./"))) s.remove(0, 2);
        segments += s;
    }
    return segments + namePath();
}

// Fails on the first user or inline user that is not in the deleting list, and names both elements
// in the message.
bool TplCustomPanel::checkReferencesOf(const std::vector<TplCustomPanel*>& deleting, QString& message) const {
    auto outside = [&](TplCustomPanel* u) { return std::find(deleting.begin(), deleting.end(), u) == deleting.end(); };
    for (TplCustomPanel* u : m_usedBy)
        if (outside(u)) {
            message = msg("REFOBJECT", {name(), u->name()});
            return false;
        }
    for (TplCustomPanel* u : m_inlineUsedBy)
        if (outside(u)) {
            message = msg("REFOBJECT", {name(), u->name()});
            return false;
        }
    return true;
}

bool TplCustomPanel::CheckReferences(const std::vector<TplCustomPanel*>& deleting, QString& message) const {
    return checkReferencesOf(deleting, message);
}

// ---- change propagation

void TplCustomPanel::NotifyCSSChanged(ChangeSet set) {
    // A collecting element only ORs the bits into m_collected; that happens during RecomputeState
    // inside CSSToWinControl. Suspended or loading elements drop the change. A nested call only
    // shows a diagnostic. The catch resets m_inNotify so a later notification is not refused.
    InsetsChanged();
    if (m_collecting) {
        m_collected |= set;
        return;
    }
    if (m_suspended > 0 || isLoading()) return;
    if (m_inNotify) {
        showDiagnostic(QStringLiteral("NotifyCSSChanged:") + name() + QStringLiteral(" "));
        return;
    }
    m_inNotify = true;
    try {
        CSSToWinControl(set);
        if (!(set & chNoUsers)) passToUsers(set);
        if ((set & chChildren) && set != chNoDescend) {
            const ChangeSet down = ChangeSet((set & chDescendMask) | chInherited);
            // A destroying child is skipped together with its subtree. Children that are not
            // elements are still walked, so elements below them are reached.
            std::function<void(TControlBase*)> descend = [&](TControlBase* c) {
                for (TControlBase* child : c->children()) {
                    if (child->isDestroying()) continue;
                    if (auto* e = asElementOf(child)) e->CSSToWinControl(down);
                    descend(child);
                }
            };
            descend(this);
        }
    } catch (...) {
        m_inNotify = false;
        throw;
    }
    m_inNotify = false;
}

// The lists are copied because users may change them. Inline users get the set without the
// chNoDescend bits. Direct users, last first, apply the set and pass it on to their own users;
// SetUse refuses cycles, so this recursion ends.
void TplCustomPanel::passToUsers(ChangeSet set) {
    const ChangeSet inlineSet = ChangeSet(set & ~chNoDescend);
    std::vector<TplCustomPanel*> inlineUsers = m_inlineUsedBy; // users may change the list
    for (TplCustomPanel* u : inlineUsers) u->CSSToWinControl(inlineSet);
    const std::vector<TplCustomPanel*> users = m_usedBy;
    for (auto it = users.rbegin(); it != users.rend(); ++it) {
        (*it)->CSSToWinControl(set);
        (*it)->passToUsers(set);
    }
}

void TplCustomPanel::CSSToWinControl(ChangeSet set) {
    if (m_suspended > 0) return;
    if (m_inApply) {
        showDiagnostic(QStringLiteral("Already executing CSSToWinControl!"));
        return;
    }
    if (isLoading() || isDestroying()) return;
    // A hidden element, outside generation mode, keeps only the chNotApplied bits.
    if (!AppliesChanges()) set &= chNotApplied;
    m_inApply = true;
    try {
        // Changes raised while the state is recomputed, for example by a StateChanged handler, are
        // collected and applied together with the set. Bits collected during ApplyCSS are added
        // for Restack and Repaint but are not applied again.
        if (set & chState) {
            Q_ASSERT_X(!m_collecting && m_collected == 0, "plPanel", "nested change collection");
            m_collecting = true;
            m_collected = 0;
            RecomputeState();
            const ChangeSet first = ChangeSet(set | m_collected);
            ApplyCSS(first);
            set = ChangeSet(first | m_collected);
            m_collecting = false;
            m_collected = 0;
        } else {
            ApplyCSS(set);
        }
        // Restack runs only for z-order changes. The repaint is full only when the set has
        // chRepaintAll bits. Generated images of every style are forgotten after each apply.
        if (set & chZOrder) Restack();
        Repaint(set & chRepaintAll);
        for (auto& s : m_styles)
            if (s) s->forgetGeneratedImage();
    } catch (...) {
        m_collecting = false;
        m_collected = 0;
        m_inApply = false;
        throw;
    }
    m_inApply = false;
}

void TplCustomPanel::ApplyCSS(ChangeSet set) {
    if (set & chFont) {
        // -1 makes FontSizePx compute the size again.
        m_fontSizeCache = -1;
        InsetsChanged(); // margins in em
    }
    // The element's own size is adjusted first, then its children are aligned, then the parent
    // element realigns around this one.
    if ((set & chSize) && !isLoading()) {
        // Own size and the children's alignment follow the new box.
        AdjustSize();
        AlignControls();
        if (auto* p = asElementOf(parent())) p->AlignControls(this);
    }
}

void TplCustomPanel::Repaint(bool all) {
    ++m_repaints;
    if (all) {
        ++m_fullRepaints;
        InvalidateElement(*this);
    } else {
        InvalidatePartially(*this);
    }
}

// Unlike ActiveStyle, the template override comes after the forced state and replaces it.
// StateChanged runs only on a real change outside loading and destroying.
void TplCustomPanel::RecomputeState() {
    const TState old = m_state;
    TState now;
    if (liveMode() || g_forcedState < 0)
        now = ComputeState();
    else
        now = TState(g_forcedState);
    if (isTemplate()) now = hsNormal;
    m_state = now;
    if (now != old && !isLoading() && !isDestroying()) StateChanged(old);
}

TState TplCustomPanel::ComputeState() const { return g_currentLink == this ? hsOver : hsNormal; }

void TplCustomPanel::StateChanged(TState oldState) {
    if (onStateTransition) onStateTransition(*this, oldState);
}

// The z-index outweighs any index: one z step adds 8*n. Example: index 2 of 5 siblings, z 1, not
// top-aligned, with a parent gives 2+5+40=47; top-aligned gives 42. So same-z top-aligned siblings
// come before the others.
std::int64_t TplCustomPanel::StackKey(int index, int siblingCount) const {
    const std::int64_t z = resolvedZIndex();
    const bool topAligned = align() == alTop;
    return std::int64_t(index) + ((topAligned || !parent()) ? 0 : siblingCount) + std::int64_t(siblingCount) * 8 * z;
}

// The cached index is trusted only when the sibling in that slot is still this element; otherwise
// it is looked up and cached again.
int TplCustomPanel::siblingIndex() const {
    const TControlBase* p = parent();
    if (!p) return -1;
    const auto& sib = p->children();
    if (m_indexHint < 0 || std::size_t(m_indexHint) >= sib.size() || sib[std::size_t(m_indexHint)] != this)
        m_indexHint = p->childIndex(this);
    return m_indexHint;
}

void TplCustomPanel::Restack() {
    if (!parent()) return;
    Repaint(false);
    const auto& sib = parent()->children();
    const int n = int(sib.size());
    const int me = siblingIndex();
    const std::int64_t myKey = StackKey(me, n);
    auto keyAt = [&](int i) -> std::int64_t {
        auto* e = asElementOf(sib[std::size_t(i)]);
        return e ? e->StackKey(i, n) : i;
    };
    // Siblings are kept in key order, so a place between its neighbours' keys is final.
    if ((me == 0 || keyAt(me - 1) < myKey) && (me == n - 1 || keyAt(me + 1) > myKey)) return;
    TControlBase* below = nullptr;
    std::int64_t best = 0;
    // Picks the sibling with the smallest key above its own. If there is none, the element goes to
    // the front.
    for (int i = 0; i < n; ++i) {
        TControlBase* c = sib[std::size_t(i)];
        if (c == this) continue;
        auto* e = asElementOf(c);
        const std::int64_t key = e ? e->StackKey(i, n) : std::int64_t(i);
        if (key > myKey && (!below || key < best)) below = c, best = key;
    }
    if (!below) {
        bringToFront();
        return;
    }
    int target = parent()->childIndex(below);
    // When this element comes before the target, removing it shifts the target down one place.
    if (parent()->childIndex(this) < target) --target;
    setZIndex(target);
}

void TplCustomPanel::childInserted(TControlBase* c) { ChildInsertedOrRemoved(c, true); }
void TplCustomPanel::childRemoved(TControlBase* c) { ChildInsertedOrRemoved(c, false); }

void TplCustomPanel::parentChanged() {
    InsetsChanged();
    countPainted();
    // A new child goes last.
    m_indexHint = parent() ? int(parent()->children().size()) - 1 : -1;
    if (parent()) NotifyCSSChanged(chParentSet);
}

// The order matters: after the base finishes loading, the pending Use can find elements read later
// in the stream, and only then is the whole after-load set applied.
void TplCustomPanel::loaded() {
    TControlBase::loaded();
    ResolvePendingUse(nullptr);
    CSSToWinControl(chAfterLoad);
}

bool TplCustomPanel::AppliesChanges() const {
    if (generationMode()) return true;
    // Any hidden element on the path from this element to the top, itself included, stops changes
    // from applying.
    for (const TControlBase* c = this; c; c = c->parent())
        if (!c->visible()) return false;
    return true;
}

void TplCustomPanel::EvaluationStyleChanged(bool refresh) {
    if (!refresh) return;
    // Applies this fixed set, then repaints partly.
    CSSToWinControl(0x2684);
    Repaint(false);
}

// Lists only the direct Use, once.
void TplCustomPanel::CollectDependencies(std::vector<TplCustomPanel*>& list) const {
    if (m_use && std::find(list.begin(), list.end(), m_use) == list.end()) list.push_back(m_use);
}

// Cached until a font change resets it. Only the own font size is resolved, without inheritance,
// and it is taken relative to the parent element's pixel size, recursively. A parent that is not
// an element gives the absolute value of its font height. Without a parent, the size is 13.
float TplCustomPanel::FontSizePx() {
    if (m_fontSizeCache >= 0) return m_fontSizeCache;
    float px = 13;
    // The own text only: the parent's size already carries what it inherited.
    TCascaded c;
    const QString text = ResolveCSS(this, pcFontSize, 0, false, c) ? c.fontSize : QString();
    if (auto* p = asElementOf(parent()))
        px = FontSizeToPixels(text, p->FontSizePx());
    else if (parent())
        px = FontSizeToPixels(text, float(std::abs(double(parent()->font()->height()))));
    m_fontSizeCache = px;
    return px;
}

// True for children or inline users, otherwise true when any direct user has such content,
// recursively.
bool TplCustomPanel::HasNonEffectContent(bool effects) const {
    if (!m_inlineUsedBy.empty() || !children().empty()) return true;
    for (TplCustomPanel* u : m_usedBy)
        if (u->HasNonEffectContent(effects)) return true;
    return false;
}

// When absorbing, the source's type is taken only if the own type is bitInherit. When pushing, the
// type is copied only if the source's type is not bitInherit.
void TplCustomPanel::CopyImageTypeFrom(const TplCustomPanel& source, bool absorb) {
    if (absorb ? m_imageType == bitInherit : source.m_imageType != bitInherit) setImageType(source.m_imageType);
}

bool TplCustomPanel::HasScrollingBackground() const {
    return resolvedBackgroundAttachment() == cbaScroll && resolvedBackgroundImage() != nullptr;
}

bool TplCustomPanel::ContentOverImage(bool rastered) const {
    if (!rastered) return false;
    for (const TControlBase* c : children())
        if (c->anchors() & anchorBit(akTop)) return true;
    return false;
}

bool TplCustomPanel::HitTest(QPoint point) { return BaseHitTest(*this, point); }

void TplCustomPanel::PaintContent(QPainter& p) { PaintElementContent(*this, p); }

// ---- style transfer

void TplCustomPanel::PushStylesToUse() {
    TplCustomPanel* u = m_use;
    if (!u) return;
    for (int i = 0; i < 4; ++i) {
        TStyle* mine = GetStyle(i);
        TStyle* theirs = u->GetStyle(i);
        if (mine && theirs) TStyle::Merge(*theirs, *mine, false);
    }
    u->CopyImageTypeFrom(*this, false);
    u->NotifyCSSChanged(ChangeAll);
    RepointUsers(u, false);
    ClearStyles(false);
}

// Takes in the used element's styles and image type, then uses what that element used. Example: if
// A uses B and B uses C, then A absorbs B and afterwards uses C.
void TplCustomPanel::AbsorbUse() {
    TplCustomPanel* u = m_use;
    if (!u) return;
    for (int i = 0; i < 4; ++i) {
        TStyle* mine = GetStyle(i);
        TStyle* theirs = u->GetStyle(i);
        if (mine && theirs) TStyle::Merge(*mine, *theirs, true);
    }
    CopyImageTypeFrom(*u, true);
    NotifyCSSChanged(ChangeAll);
    SetUse(u->m_use);
}

void TplCustomPanel::ClearStyles(bool alsoUse) {
    // Suspended so that clearing each style does not notify; one notification follows at the end.
    suspendNotifications(true);
    for (auto& s : m_styles)
        if (s) s->clear();
    ClearImageType();
    suspendNotifications(false);
    if (alsoUse) SetUse(nullptr);
    NotifyCSSChanged(ChangeAll);
}

// SetUse clears the pending name, so the name is stored only after SetUse returns.
void TplCustomPanel::RepointUsers(TplCustomPanel* newElement, bool rememberName) {
    const std::vector<TplCustomPanel*> users = m_usedBy;
    for (TplCustomPanel* u : users) {
        u->SetUse(newElement);
        if (rememberName) u->m_pendingUse = name();
    }
    const std::vector<TplCustomPanel*> inlineUsers = m_inlineUsedBy;
    for (TplCustomPanel* u : inlineUsers) u->ReplaceReference(this, newElement, false);
}

void TplCustomPanel::CopyStateStyle(int from, int to) {
    TStyle* src = GetStyle(from);
    TStyle* dst = GetStyle(to);
    if (!src || !dst) return;
    // Clears the target and copies the source into it with notifications suspended, then notifies
    // once.
    suspendNotifications(true);
    dst->clear();
    TStyle::Merge(*dst, *src, true);
    suspendNotifications(false);
    NotifyCSSChanged(ChangeAll);
}

void TplCustomPanel::SwapOverDown() {
    if (!GetStyle(1) || !GetStyle(2)) return;
    // After the swap, each style's state index is renumbered to match its new slot.
    std::swap(m_styles[1], m_styles[2]);
    m_styles[1]->setStateIndex(1);
    m_styles[2]->setStateIndex(2);
    NotifyCSSChanged(ChangeAll);
}

} // namespace pl
