/*
 * Supplies the name tables behind enum, colour, charset and cursor properties, the property lists
 * of TFont and TSizeConstraints, and the ownership and parenting bookkeeping of TControlBase. A
 * TComponentOwner keeps components in insertion order plus a case-insensitive name index, kept in
 * step by insertComponent, removeComponent and renamed, which TControlBase calls from setOwner,
 * setName and its destructor. A parent's m_children vector holds its children in z-order. A child
 * unlinks itself from that vector when destroyed, which is what lets destroyChildren loop until
 * the vector is empty. Destroy observers are process-wide and are called for every control before
 * its children are freed.
 */
#include "platform/control.h"

#include "model/messages.h"

#include <algorithm>
#include <cmath>

namespace pl {

namespace {
constexpr std::string_view alignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
constexpr std::string_view anchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr std::string_view fontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr std::string_view pitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};

// Plain colours are stored BGR, with red in the low byte (clRed is 0x0000FF). Values whose top
// byte is 0xFF are system colours, and colorToRGB uses their low byte as an index into systemRGB.
constexpr IdentMap::Entry colorEntries[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clScrollBar", std::int32_t(0xFF000000)}, {"clBackground", std::int32_t(0xFF000001)},
    {"clActiveCaption", std::int32_t(0xFF000002)}, {"clInactiveCaption", std::int32_t(0xFF000003)},
    {"clMenu", std::int32_t(0xFF000004)}, {"clWindow", std::int32_t(0xFF000005)},
    {"clWindowFrame", std::int32_t(0xFF000006)}, {"clMenuText", std::int32_t(0xFF000007)},
    {"clWindowText", std::int32_t(0xFF000008)}, {"clCaptionText", std::int32_t(0xFF000009)},
    {"clActiveBorder", std::int32_t(0xFF00000A)}, {"clInactiveBorder", std::int32_t(0xFF00000B)},
    {"clAppWorkSpace", std::int32_t(0xFF00000C)}, {"clHighlight", std::int32_t(0xFF00000D)},
    {"clHighlightText", std::int32_t(0xFF00000E)}, {"clBtnFace", std::int32_t(0xFF00000F)},
    {"clBtnShadow", std::int32_t(0xFF000010)}, {"clGrayText", std::int32_t(0xFF000011)},
    {"clBtnText", std::int32_t(0xFF000012)}, {"clInactiveCaptionText", std::int32_t(0xFF000013)},
    {"clBtnHighlight", std::int32_t(0xFF000014)}, {"cl3DDkShadow", std::int32_t(0xFF000015)},
    {"cl3DLight", std::int32_t(0xFF000016)}, {"clInfoText", std::int32_t(0xFF000017)},
    {"clInfoBk", std::int32_t(0xFF000018)},
};
constexpr IdentMap::Entry charsetEntries[] = {
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};
// Cursor values are 0 or negative; -5 has no name in this table.
constexpr IdentMap::Entry cursorEntries[] = {
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};

// Classic desktop values of the system colours, indexed by system colour number.
constexpr std::uint32_t systemRGB[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1,
};
} // namespace

// Each specialization builds its EnumInfo once, on first call, as a function-local static and
// returns the same reference afterwards.
template <> const EnumInfo& enumInfo<TAlign>() {
    static const EnumInfo i{"TAlign", alignNames};
    return i;
}
template <> const EnumInfo& enumInfo<TAnchorKind>() {
    static const EnumInfo i{"TAnchorKind", anchorNames};
    return i;
}
template <> const EnumInfo& enumInfo<TFontStyle>() {
    static const EnumInfo i{"TFontStyle", fontStyleNames};
    return i;
}
template <> const EnumInfo& enumInfo<TFontPitch>() {
    static const EnumInfo i{"TFontPitch", pitchNames};
    return i;
}

// The returned maps are statics, so PropDesc::idents can keep pointers to them for the life of the
// program.
const IdentMap& colorIdents() {
    static const IdentMap m{colorEntries};
    return m;
}
const IdentMap& charsetIdents() {
    static const IdentMap m{charsetEntries};
    return m;
}
const IdentMap& cursorIdents() {
    static const IdentMap m{cursorEntries};
    return m;
}

// A top byte of 0xFF marks a system colour. Its table entry is 0xRRGGBB and is swapped into BGR;
// for example clHighlight 0xFF00000D gives index 13, 0x3399FF, and returns 0xFF9933. An index of
// 25 or more returns 0. Every other value just loses its top byte.
std::uint32_t colorToRGB(TColor color) {
    const std::uint32_t c = std::uint32_t(color);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        const std::uint32_t i = c & 0xFF;
        // Stored as BGR like every other colour value.
        if (i < std::size(systemRGB)) {
            const std::uint32_t rgb = systemRGB[i];
            return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        }
        return 0;
    }
    return c & 0xFFFFFF;
}

// ---- TFont

int TFont::size() const { return int(std::lround(-m_height * 72.0 / 96.0)); }
// Points become a negative pixel height at 96 dpi, and size() reverses this. For example, 10 pt
// gives 13.33, rounded to 13, so m_height is -13; size() then gives 9.75, rounded back to 10.
void TFont::setSize(int points) { m_height = -int(std::lround(points * 96.0 / 72.0)); }

// The list is built once in a lambda. Charset and Color become IdentInt so their values can be
// written as identifiers, and Style becomes a Set over TFontStyle names.
const ClassProps& TFont::classProps() const {
    static const ClassProps props = [] {
        ClassProps c;
        PropDesc charset = intProp<TFont, int>("Charset", &TFont::charset, &TFont::setCharset);
        charset.kind = PropKind::IdentInt;
        charset.idents = &charsetIdents();
        PropDesc color = intProp<TFont, TColor>("Color", &TFont::color, &TFont::setColor);
        color.kind = PropKind::IdentInt;
        color.idents = &colorIdents();
        PropDesc style = intProp<TFont, int>("Style", &TFont::style, &TFont::setStyle);
        style.kind = PropKind::Set;
        style.info = &enumInfo<TFontStyle>();
        c.props = {charset, color, intProp<TFont, int>("Height", &TFont::height, &TFont::setHeight),
                   strProp<TFont>("Name", &TFont::name, &TFont::setName),
                   enumProp<TFontPitch, TFont>("Pitch", &TFont::pitch, &TFont::setPitch, fpDefault),
                   never(intProp<TFont, int>("Size", &TFont::size, &TFont::setSize)), style};
        // Index 3 is Name only because of the order of the list built just above (Charset, Color,
        // Height, Name); reordering that list changes what this line touches.
        c.props[3].stored = nullptr; // the name is written even when empty
        return c;
    }();
    return props;
}

const ClassProps& TSizeConstraints::classProps() const {
    using C = TSizeConstraints;
    // Each of the four limits has a default of 0.
    static const ClassProps props{nullptr,
                                  {intProp<C, int>("MaxHeight", &C::maxHeight, &C::setMaxHeight, 0),
                                   intProp<C, int>("MaxWidth", &C::maxWidth, &C::setMaxWidth, 0),
                                   intProp<C, int>("MinHeight", &C::minHeight, &C::setMinHeight, 0),
                                   intProp<C, int>("MinWidth", &C::minWidth, &C::setMinWidth, 0)}};
    return props;
}

// ---- TComponentOwner

namespace {
// Lower case one UTF-16 unit at a time (names are ASCII; the rest keeps a
// consistent meaning for hash and comparison).
inline char16_t foldUnit(char16_t u) {
    // In the ASCII range only A-Z are shifted by 32. Any other unit goes to QChar::toLower on its
    // own, so a surrogate pair is folded one half at a time.
    if (u < 128) return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    return QChar::toLower(u);
}
} // namespace

// The lengths are compared first, then each unit, raw or folded, so "Button1" equals "BUTTON1".
// qHash folds with the same foldUnit, so keys that compare equal also hash equal.
bool operator==(const NameKey& a, const NameKey& b) {
    if (a.name.size() != b.name.size()) return false;
    const char16_t* x = reinterpret_cast<const char16_t*>(a.name.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.name.constData());
    for (qsizetype i = 0; i < a.name.size(); ++i)
        if (x[i] != y[i] && foldUnit(x[i]) != foldUnit(y[i])) return false;
    return true;
}

// The 64-bit FNV offset basis and prime are used, with the seed XORed into the starting value.
size_t qHash(const NameKey& key, size_t seed) noexcept {
    // FNV-1a over the folded units, mixed with the seed.
    size_t h = 1469598103934665603ull ^ seed;
    const char16_t* p = reinterpret_cast<const char16_t*>(key.name.constData());
    for (qsizetype i = 0; i < key.name.size(); ++i) h = (h ^ foldUnit(p[i])) * 1099511628211ull;
    return h;
}

TControlBase* TComponentOwner::findComponent(const QString& name) const {
    // Empty names are never entered into m_byName (see insertComponent), so looking one up would
    // be pointless.
    if (name.isEmpty()) return nullptr;
    return m_byName.value(NameKey{name}, nullptr);
}

// Every component is appended to the list, but only a named one is indexed. Inserting a name
// already in the index replaces its entry; only validateName refuses duplicates.
void TComponentOwner::insertComponent(TControlBase* c) {
    m_components.push_back(c);
    if (!c->name().isEmpty()) m_byName.insert(NameKey{c->name()}, c);
}

namespace {
// Removes one entry, searching from the back: controls are freed in the
// reverse of the order they were added, so freeing a whole tree stays linear.
void eraseFromBack(std::vector<TControlBase*>& list, const TControlBase* c) {
    // The search runs backwards and removes only the match nearest the back; next(it).base() turns
    // the reverse iterator into the matching forward iterator.
    const auto it = std::find(list.rbegin(), list.rend(), c);
    if (it != list.rend()) list.erase(std::next(it).base());
}
} // namespace

void TComponentOwner::removeComponent(TControlBase* c) {
    eraseFromBack(m_components, c);
    const NameKey key{c->name()};
    // The index entry is dropped only if it still points at c, so another component now holding
    // that name keeps its entry.
    if (!key.name.isEmpty() && m_byName.value(key) == c) m_byName.remove(key);
}

void TComponentOwner::renamed(TControlBase* c, const QString& oldName) {
    const NameKey oldKey{oldName};
    if (!oldKey.name.isEmpty() && m_byName.value(oldKey) == c) m_byName.remove(oldKey);
    if (!c->name().isEmpty()) m_byName.insert(NameKey{c->name()}, c);
}

// ---- TControlBase

TControlBase::TControlBase() = default;

namespace {
// The count is per thread and nested guards add up; constructingLoaded is true while any guard is
// alive on this thread.
thread_local int t_loadingConstructions = 0;
} // namespace

TControlBase::LoadingConstruction::LoadingConstruction() { ++t_loadingConstructions; }
TControlBase::LoadingConstruction::~LoadingConstruction() { --t_loadingConstructions; }
bool TControlBase::constructingLoaded() { return t_loadingConstructions > 0; }

namespace {
std::vector<std::pair<int, TControlBase::DestroyObserver>>& destroyObservers() {
    static std::vector<std::pair<int, TControlBase::DestroyObserver>> list;
    return list;
}
} // namespace

// Ids start at 1 and only increase, so an id removed once is never handed out again.
int TControlBase::addDestroyObserver(DestroyObserver observer) {
    static int next = 0;
    destroyObservers().emplace_back(++next, std::move(observer));
    return next;
}

void TControlBase::removeDestroyObserver(int id) {
    auto& list = destroyObservers();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }), list.end());
}

// m_destroying is set first, so observers and children see the control as going away. Observers
// run before the children are freed, and unlinking from parent and owner comes last. Derived
// destructors have already run by now.
TControlBase::~TControlBase() {
    m_destroying = true;
    for (const auto& o : destroyObservers()) o.second(this);
    destroyChildren();
    if (m_parent) eraseFromBack(m_parent->m_children, this);
    if (m_owner) m_owner->removeComponent(this);
}

void TControlBase::destroyChildren() {
    // Children see their parent as going away while they are freed; a
    // parent that only empties itself (a document being reloaded) lives on.
    const bool was = m_destroying;
    m_destroying = true;
    // The loop ends only because each child's destructor erases itself from this vector. Deleting
    // from the back means the reverse search finds each child at once.
    while (!m_children.empty()) {
        TControlBase* c = m_children.back();
        delete c; // unlinks itself from m_children
    }
    m_destroying = was;
}

// Throws when another component of the same owner has the name under case-insensitive comparison.
// An empty name, a control without an owner, or the control's own current name never conflicts.
void TControlBase::validateName(const QString& name) const {
    if (m_owner && !name.isEmpty()) {
        TControlBase* other = m_owner->findComponent(name);
        if (other && other != this)
            throw PlError(QStringLiteral("A component named %1 already exists").arg(name));
    }
}

// The equality test is case-sensitive, so a case-only rename still proceeds; validateName finds
// this control and passes. Validating before any change means a throw leaves the name and the
// index untouched.
void TControlBase::setName(const QString& name) {
    if (name == m_name) return;
    validateName(name);
    const QString old = m_name;
    m_name = name;
    if (m_owner) m_owner->renamed(this, old);
    nameChanged(old);
}

void TControlBase::setOwner(TComponentOwner* owner) {
    if (owner == m_owner) return;
    if (m_owner) m_owner->removeComponent(this);
    m_owner = owner;
    if (m_owner) m_owner->insertComponent(this);
}

// The old parent is told through childRemoved after the unlink. The new parent gets this control
// at the end of its list and is told through childInserted. parentChanged fires after both steps,
// including when the new parent is null.
void TControlBase::setParent(TControlBase* parent) {
    if (parent == m_parent) return;
    if (m_parent) {
        eraseFromBack(m_parent->m_children, this);
        m_parent->childRemoved(this);
    }
    m_parent = parent;
    if (m_parent) {
        m_parent->m_children.push_back(this);
        m_parent->childInserted(this);
    }
    parentChanged();
}

int TControlBase::childIndex(const TControlBase* child) const {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    return it == m_children.end() ? -1 : int(it - m_children.begin());
}

void TControlBase::setZIndex(int index) {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    const int cur = m_parent->childIndex(this);
    // The index is clamped to the sibling range; with 3 siblings, setZIndex(10) moves this control
    // to 2, the last place.
    index = std::clamp(index, 0, int(sib.size()) - 1);
    if (cur == index) return;
    sib.erase(sib.begin() + cur);
    sib.insert(sib.begin() + index, this);
}

void TControlBase::bringToFront() {
    if (m_parent) setZIndex(int(m_parent->m_children.size()) - 1);
}
void TControlBase::sendToBack() { setZIndex(0); }

void TControlBase::setBounds(int l, int t, int w, int h) {
    const QRect old = m_bounds;
    m_bounds = QRect(ClampGeometry(l), ClampGeometry(t), ClampGeometry(w), ClampGeometry(h));
    // boundsChanged fires only when the clamped rectangle differs from the old one.
    if (old != m_bounds) boundsChanged(old);
}

std::vector<const TControlBase*> TControlBase::streamedChildren() const {
    std::vector<const TControlBase*> out;
    for (const TControlBase* c : m_children)
        if (c->isStored()) out.push_back(c);
    return out;
}

// Unlike setBounds, these setters call no change hook.
void TControlBase::setAlign(TAlign a) { m_align = a; }
void TControlBase::setAnchors(TAnchors a) { m_anchors = a; }
void TControlBase::setVisible(bool v) { m_visible = v; }

const ClassProps& TControlBase::staticProps() {
    static const ClassProps props{nullptr, {}};
    return props;
}

} // namespace pl
