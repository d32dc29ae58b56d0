/*
 * Backs a property panel for the designer's selected page elements: it decides which tabs show for
 * the current selection, reads each property from the lead element, and writes edits back to the
 * selection's edited styles or to the elements themselves. Two tables indexed by enum value drive
 * it: one maps each tab to a test every selected object must pass, the other gives each property
 * its tab, a scheme and a caption. Reads go through the lead's edited style and the CSS cascade.
 * Writes either touch each selected element or change the lead and then copy the edge, background
 * or effects block onto the rest. A destroy observer keeps the selection and the colour backups
 * free of destroyed controls.
 */
#include "documents/panelmodel.h"

#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/session.h"
#include "elements/pldirecthtml.h"
#include "elements/plfile.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "elements/plstylesheet.h"
#include "model/messages.h"
#include "model/plpanel.h"
#include "model/resolve.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace pl {

namespace {

// Texts the message table may not carry yet: the English text stands in.
QString panelMessage(const char* key, const char* english) {
    // messageText handing back the key itself is taken to mean the table has no entry, so the
    // English text is used instead.
    const QString t = messageText(key);
    return t == QLatin1String(key) ? QString::fromLatin1(english) : t;
}
// Throws, so a write that calls this stops part way: changes already made to earlier elements stay
// in place.
[[noreturn]] void refuse(const char* key, const char* english) { throw PlError(panelMessage(key, english)); }
[[noreturn]] void unsupported() {
    refuse("UNSUPPORTEDSTYLE", "This style is not supported for this kind of object.");
}

// Compares the exact runtime class name, so unlike the dynamic_cast tests below it does not match
// subclasses of a listed class.
bool classIs(const TplCustomPanel& e, std::initializer_list<const char*> names) {
    const std::string_view cls = e.className();
    for (const char* n : names)
        if (cls == n) return true;
    return false;
}

// These tests use dynamic_cast, so they also accept any subclass; only the hidden-field test goes
// by exact class name.
bool isPageControl(const TplCustomPanel& e) { return dynamic_cast<const TplPageControl*>(&e) != nullptr; }
bool isStyleSheet(const TplCustomPanel& e) { return dynamic_cast<const TplStyleSheet*>(&e) != nullptr; }
bool isHiddenField(const TplCustomPanel& e) { return classIs(e, {"TplHiddenField"}); }
bool isLabel(const TplCustomPanel& e) { return dynamic_cast<const TplCustomLabel*>(&e) != nullptr; }
bool isPage(const TplCustomPanel& e) { return dynamic_cast<const TplPage*>(&e) != nullptr; }
bool isMenu(const TplCustomPanel& e) { return dynamic_cast<const TplMenu*>(&e) != nullptr; }
// A parent that is missing or is not a panel element fails the test.
bool parentIs(const TplCustomPanel& e, bool (*test)(const TplCustomPanel&)) {
    const TplCustomPanel* p = asElementOf(e.parent());
    return p && test(*p);
}

// The five style tabs (Font to Misc) share this test: page controls, style sheets and hidden
// fields get none of them.
bool styleTabObject(const TplCustomPanel& e) { return !isPageControl(e) && !isStyleSheet(e) && !isHiddenField(e); }

using TabTest = bool (*)(const TplCustomPanel&);
// One row per tab: what every selected object must be for the tab to show.
const std::array<std::pair<const char*, TabTest>, PanelTabCount>& tabTable() {
    // Rows are read by casting a TPanelTab to an index, so their order must match the enum's order
    // exactly; PanelTabCount fixes the row count.
    static const std::array<std::pair<const char*, TabTest>, PanelTabCount> table{{
        {"Font", styleTabObject},
        {"Edge", styleTabObject},
        {"Image", styleTabObject},
        {"Effect", styleTabObject},
        {"Misc", styleTabObject},
        {"Object", [](const TplCustomPanel&) { return true; }},
        {"Pos.", [](const TplCustomPanel&) { return true; }},
        {"Text", [](const TplCustomPanel& e) { return isLabel(e) && !IsEditFieldKind(e); }},
        {"Pages",
         [](const TplCustomPanel& e) {
             const auto* page = dynamic_cast<const TplPage*>(&e);
             // A page counts when it sits directly inside a page control or when its pageControl()
             // link is set, even if its parent is something else.
             return isPageControl(e) || parentIs(e, isPageControl) || (page && page->pageControl());
         }},
        {"Page", isPage},
        {"Edit", [](const TplCustomPanel& e) { return classIs(e, {"TplEdit", "TplFileField"}); }},
        {"Memo", [](const TplCustomPanel& e) { return classIs(e, {"TplMemo"}); }},
        {"Check", [](const TplCustomPanel& e) { return classIs(e, {"TplCheckBox", "TplRadioButton"}); }},
        {"Form", [](const TplCustomPanel& e) { return classIs(e, {"TplHTMLForm"}); }},
        {"Menu", [](const TplCustomPanel& e) { return isMenu(e) || parentIs(e, isMenu); }},
        {"Link", [](const TplCustomPanel& e) { return dynamic_cast<const TplLink*>(&e) != nullptr; }},
        {"Hidden", isHiddenField},
        {"OLE", [](const TplCustomPanel& e) { return classIs(e, {"TplOleContainer"}); }},
        {"List", [](const TplCustomPanel& e) { return classIs(e, {"TplSelect", "TplPopupDataList"}); }},
        {"HTML", [](const TplCustomPanel& e) { return dynamic_cast<const TplDirectHTML*>(&e) != nullptr; }},
        {"File", [](const TplCustomPanel& e) { return dynamic_cast<const TplFile*>(&e) != nullptr; }},
    }};
    return table;
}

// Rows are looked up by casting a TPanelProp to an index, so each row must sit at its property's
// enum position; a row out of place hands back another property's tab and scheme.
const std::vector<TPanelPropInfo>& propTable() {
    using P = TPanelProp;
    using T = TPanelTab;
    // Short aliases keep the rows narrow; the write code matches them: Edge and Image properties
    // change the lead and copy to the rest, while Name changes only a single selected element.
    constexpr auto E = TPanelScheme::Every;
    constexpr auto C = TPanelScheme::LeadAndCopy;
    constexpr auto L = TPanelScheme::LeadOnly;
    static const std::vector<TPanelPropInfo> table = {
        {P::FontFamily, T::Font, E, "Change Font Family"},
        {P::FontSize, T::Font, E, "Change Font Size"},
        {P::FontStyles, T::Font, E, "Change Font Styles"},
        {P::FontColor, T::Font, E, "Change Font Color"},
        {P::BackgroundColor, T::Font, E, "Change Background Color"},
        {P::Transparent, T::Font, E, "Change Background Color"},
        {P::Margin, T::Edge, C, "Change Margin"},
        {P::Padding, T::Edge, C, "Change Padding"},
        {P::BorderStyle, T::Edge, C, "Border Style"},
        {P::BorderWidth, T::Edge, C, "Border Width"},
        {P::BorderColor, T::Edge, C, "Border Color"},
        {P::ImageType, T::Image, C, "Change Image Type"},
        {P::ImageAttachment, T::Image, C, "Change Image Type"},
        {P::ImageRepeat, T::Image, C, "Change Tile Directions"},
        {P::ImagePosition, T::Image, C, "Image Position"},
        {P::EffectsEnabled, T::Effect, E, "Effects"},
        {P::EffectsAntiAliasing, T::Effect, E, "Effects"},
        {P::EffectsText, T::Effect, E, "Effects"},
        {P::BlurEnabled, T::Effect, E, "Effects"},
        {P::BlurColor, T::Effect, E, "Effects"},
        {P::BlurRadius, T::Effect, E, "Blur effects"},
        {P::BlurOpacity, T::Effect, E, "Blur effects"},
        {P::BlurOverflow, T::Effect, E, "Blur effects"},
        {P::BlurDistance, T::Effect, E, "Blur effects"},
        {P::BlurDegree, T::Effect, E, "Blur effects"},
        {P::ShiftX, T::Effect, E, "Transformations"},
        {P::ShiftY, T::Effect, E, "Transformations"},
        {P::Rotation, T::Effect, E, "Transformations"},
        {P::Opacity, T::Effect, E, "Transformations"},
        {P::SkewX, T::Effect, E, "Transformations"},
        {P::SkewY, T::Effect, E, "Transformations"},
        {P::ScaleX, T::Effect, E, "Transformations"},
        {P::ScaleY, T::Effect, E, "Transformations"},
        {P::Cursor, T::Misc, E, "Change Cursor"},
        {P::ZIndex, T::Misc, E, "Change Z-Index"},
        {P::Direction, T::Misc, E, "Change Direction"},
        {P::VerticalAlign, T::Misc, E, "Change Vertical-Align"},
        {P::TextAlign, T::Misc, E, "Change Text-Align"},
        {P::TextIndent, T::Misc, E, "Change Text-Indent"},
        {P::TextTransform, T::Misc, E, "Change Text-Transform"},
        {P::WhiteSpace, T::Misc, E, "Change White-Space"},
        {P::FontVariant, T::Misc, E, "Change Font-Variant"},
        {P::Name, T::Object, L, "Rename"},
        {P::Tooltip, T::Object, E, "Edit Tooltip"},
        {P::Use, T::Object, E, "Change Use"},
        {P::PreferDown, T::Object, E, "Styles"},
        {P::ImageFormat, T::Object, E, "Change Image Format"},
        {P::Left, T::Pos, E, "Left"},
        {P::Top, T::Pos, E, "Top"},
        {P::Width, T::Pos, E, "Width"},
        {P::Height, T::Pos, E, "Height"},
        {P::Alignment, T::Pos, E, "Alignment"},
        {P::Anchors, T::Pos, E, "Alignment"},
        {P::AutoSize, T::Pos, E, "Autosize"},
        {P::LabelText, T::Text, E, "Edit Text"},
        {P::PagesFixedHeight, T::Pages, L, "Page Control"},
        {P::PagesOneHTML, T::Pages, L, "Page Control"},
        {P::PageTitle, T::Page, E, "Edit Title"},
        {P::PageLanguage, T::Page, E, "Edit Language"},
        {P::PageOutputDirectory, T::Page, E, "Change Output Directory"},
        {P::PageScrolling, T::Page, E, "Change Scrolling"},
        {P::PageIFrame, T::Page, E, "Change Scrolling Implementation"},
        {P::EditText, T::Edit, E, "Input Text"},
        {P::EditReadOnly, T::Edit, E, "Input Options"},
        {P::EditPassword, T::Edit, E, "Input Options"},
        {P::MemoText, T::Memo, E, "Edit Memo Text"},
        {P::MemoReadOnly, T::Memo, E, "Memo"},
        {P::MemoWrap, T::Memo, E, "Edit Memo Options"},
        {P::CheckState, T::Check, E, "Check"},
        {P::CheckValue, T::Check, E, "Value"},
        {P::FormMethod, T::Form, E, "Change Form Request Method"},
        {P::FormAction, T::Form, E, "Edit HTML Form"},
        {P::FormTarget, T::Form, E, "Edit HTML Form"},
        {P::MenuOptions, T::Menu, E, "Menu"},
        {P::MenuSlidePixel, T::Menu, E, "Slide Pixel"},
        {P::MenuDelay, T::Menu, E, "Edit Delay"},
        {P::LinkPage, T::Link, E, "Edit Link"},
        {P::LinkAnchor, T::Link, E, "Edit Link"},
        {P::LinkURL, T::Link, E, "Custom Link Change"},
        {P::LinkTarget, T::Link, E, "Custom Link Change"},
        {P::LinkConditions, T::Link, E, "Link"},
        {P::LinkLayout, T::Link, E, "Link"},
        {P::LinkFormButton, T::Link, E, "Link"},
        {P::HiddenValue, T::Hidden, E, "Edit Hidden Field"},
        {P::OleTransparent, T::OLE, L, ""},
        {P::SelectType, T::List, E, "Select Type"},
        {P::SelectMultiple, T::List, E, "Multiple Selection"},
        {P::HTMLText, T::HTML, E, "Edit Direct HTML"},
        {P::HTMLContainer, T::HTML, E, "Generate containing element"},
        {P::FileLinked, T::File, E, "Changed Linked"},
        {P::FileUsage, T::File, E, "Changed File Usage"},
        {P::FileLoop, T::File, E, "Changed Loop"},
    };
    return table;
}

// Origin of a parent's inner area in its own coordinates: positions on the
// "Pos." tab count from there.
QPoint innerOrigin(const TControlBase* c) {
    // A null control, or one whose parent is not a panel element, counts from (0,0). Example: a
    // parent whose content rect starts at (4,6) and a child at left 14 shows Left as 10.
    const TplCustomPanel* p = asElementOf(c ? c->parent() : nullptr);
    return p ? p->ContentRect().topLeft() : QPoint();
}

// Example: " 12PX " is trimmed to "12PX" and loses its suffix to become "12"; "px" inside the text
// is left alone.
QString stripPx(QString text) {
    text = text.trimmed();
    if (text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) text.chop(2);
    return text;
}

// C++ % keeps the sign of the left side, hence the extra +360. Examples: -30 gives 330, 725 gives
// 5, 360 gives 0.
int wrapDegrees(int v) { return ((v % 360) + 360) % 360; }

// A page that writes its own HTML file only moves with its window.
bool skipsPlacement(const TplCustomPanel& e, bool fullParent) {
    const auto* page = dynamic_cast<const TplPage*>(&e);
    // Pages without their own document, and any other element, are always placed; fullParent lets
    // an own-document page take client alignment.
    return page && page->ownDocumentPage() && !fullParent;
}

} // namespace

// ---------------------------------------------------------------------------

QString PanelTabCaption(TPanelTab tab) { return QString::fromLatin1(tabTable()[std::size_t(tab)].first); }

// Destroyed or null entries are ignored, so a selection holding only such entries, or none at all,
// shows no tab.
bool PanelTabShown(TPanelTab tab, const std::vector<TplCustomPanel*>& selection) {
    bool any = false;
    const TabTest test = tabTable()[std::size_t(tab)].second;
    for (const TplCustomPanel* e : selection) {
        if (!e || e->isDestroying()) continue;
        // One failing object hides the tab for the whole selection.
        if (!test(*e)) return false;
        any = true;
    }
    return any;
}

// Exact class names only; the Text tab leaves these out even though some may also be labels.
bool IsEditFieldKind(const TplCustomPanel& e) {
    return classIs(e, {"TplCustomEdit", "TplEdit", "TplMemo", "TplSelect", "TplPopupDataList", "TplFileField"});
}

// Decides both whether AutoSize is editable for the lead and which selected elements a write to it
// reaches.
bool TakesAutoSize(const TplCustomPanel& e) {
    return isLabel(e) || isMenu(e) || dynamic_cast<const TplFile*>(&e) || dynamic_cast<const TplDirectHTML*>(&e) ||
           classIs(e, {"TplOleContainer"});
}

// Relies on propTable's rows being in enum order; no range check is done.
const TPanelPropInfo& PanelPropInfo(TPanelProp prop) { return propTable()[std::size_t(prop)]; }

// Only the five style tabs have a reset action; other tabs get an empty caption.
QString PanelResetCaption(TPanelTab tab) {
    switch (tab) {
    case TPanelTab::Font: return QStringLiteral("Reset Font");
    case TPanelTab::Edge: return QStringLiteral("Reset Edge");
    case TPanelTab::Image: return QStringLiteral("Reset Image");
    case TPanelTab::Effect: return QStringLiteral("Reset Effects");
    case TPanelTab::Misc: return QStringLiteral("Reset Misc");
    default: return {};
    }
}

// Lists built with "with" start with ClearValueItem, so their real choices begin at index 1; the
// others start at index 0.
QStringList PanelListItems(TPanelProp prop) {
    auto with = [](QStringList rest) { return QStringList{ClearValueItem} + rest; };
    switch (prop) {
    case TPanelProp::FontSize:
        // These are suggestions for an editable box; FontSize writes go through ValidateFontSize,
        // not through this list.
        return {"9", "10", "11", "12", "13", "14", "16", "18", "24", "36", "48"};
    case TPanelProp::BorderStyle:
        return {"none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};
    case TPanelProp::ImageType: return {"Tile", "Stretch", "Image in original size", "Split"};
    case TPanelProp::ImageRepeat: return {"X and Y", "Only X", "Only Y", "None"};
    case TPanelProp::Cursor:
        return with({"auto", "crosshair", "default", "pointer", "move", "e-resize", "ne-resize", "nw-resize",
                     "n-resize", "se-resize", "sw-resize", "s-resize", "w-resize", "text", "wait", "help"});
    case TPanelProp::ZIndex: return {"-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5"};
    case TPanelProp::Direction: return with({"left to right", "right to left"});
    case TPanelProp::VerticalAlign:
        return {"baseline", "text-top", "middle", "text-bottom", "10px", "-10px", "20%", "-20%"};
    case TPanelProp::TextAlign: return with({"left", "right", "center", "justify"});
    case TPanelProp::TextIndent: return {"50px", "10px", "-10px", "-50px"};
    case TPanelProp::TextTransform: return with({"capitalize", "uppercase", "lowercase", "none"});
    case TPanelProp::WhiteSpace: return with({"normal", "pre", "nowrap"});
    case TPanelProp::FontVariant: return with({"normal", "small-caps"});
    default: return {};
    }
}

// Example: "10px  50%" splits into x=10 with unit 0 (pixels) and y=50 with unit 1 (percent);
// "center" yields value 0 with unit 1.
TBackgroundPositionParts SplitBackgroundPosition(const QString& text) {
    TBackgroundPositionParts p;
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto part = [](const QString& s, int& value, int& unit) {
        // Any token holding "px" anywhere counts as pixels; everything else, including keywords,
        // counts as percent.
        unit = s.contains(QLatin1String("px")) ? 0 : 1;
        static const QRegularExpression number(QStringLiteral("^[-+]?\\d+"));
        const auto m = number.match(s);
        // Only a leading signed integer is read, so "12.5%" gives 12.
        value = m.hasMatch() ? m.captured().toInt() : 0;
    };
    // Missing tokens leave x, y and their units at the struct's own initial values.
    if (!parts.isEmpty()) part(parts[0], p.x, p.xUnit);
    if (parts.size() > 1) part(parts[1], p.y, p.yUnit);
    return p;
}

// Unit 0 writes "px" and any other unit "%", so x=10/unit 0 and y=50/unit 1 give "10px 50%".
QString JoinBackgroundPosition(const TBackgroundPositionParts& p) {
    auto unit = [](int u) { return u == 0 ? QStringLiteral("px") : QStringLiteral("%"); };
    return QString::number(p.x) + unit(p.xUnit) + QLatin1Char(' ') + QString::number(p.y) + unit(p.yUnit);
}

// ---------------------------------------------------------------------------

TPanelModel::TPanelModel() {
    // Every destroyed control passes through forget, so the selection and colour backups never
    // keep a pointer to a dead element after destruction.
    m_observer = TControlBase::addDestroyObserver([this](TControlBase* c) { forget(c); });
}

// The observer lambda captures this, so it must be removed before the model goes away.
TPanelModel::~TPanelModel() { TControlBase::removeDestroyObserver(m_observer); }

// Removes every copy of the pointer, including duplicates, from both lists.
void TPanelModel::forget(TControlBase* c) {
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), c), m_selection.end());
    m_backups.erase(std::remove_if(m_backups.begin(), m_backups.end(),
                                   [c](const ColorBackup& b) { return b.element == c; }),
                    m_backups.end());
}

// The selection is rebuilt at once; a null session leaves it empty.
void TPanelModel::setSession(TDocumentSession* session) {
    m_session = session;
    refreshSelection();
}

// Copies the designer's current selection in its order, leaving out null entries and elements
// being destroyed.
void TPanelModel::refreshSelection() {
    m_selection.clear();
    if (!m_session) return;
    for (TplCustomPanel* e : m_session->designer().selection())
        if (e && !e->isDestroying()) m_selection.push_back(e);
}

// Stored as given, without the null and destroying filter refreshSelection applies.
void TPanelModel::setSelection(const std::vector<TplCustomPanel*>& selection) { m_selection = selection; }

// Null in gives null out; callers skip elements for which this returns null.
TStyle* TPanelModel::editedStyle(TplCustomPanel* e) {
    if (!e) return nullptr;
    // Templates always edit their base style, whatever the current edit state is.
    if (e->isTemplate()) return e->style();
    // Outside templates the style for the current edit state is edited; when that state has no
    // style the base style stands in.
    TStyle* st = e->GetStyle(int(CurrentEditState()));
    return st ? st : e->style();
}

// Edge 0 means all edges; 1 to 4 are single edges, and values outside 0..4 are pinned to the
// nearest end.
void TPanelModel::setEdge(int edge) { m_edge = std::clamp(edge, 0, 4); }

// Tabs come back in enum order, which is also the order of the tab table.
std::vector<TPanelTab> TPanelModel::shownTabs() const {
    std::vector<TPanelTab> tabs;
    for (int t = 0; t < PanelTabCount; ++t)
        if (tabShown(TPanelTab(t))) tabs.push_back(TPanelTab(t));
    return tabs;
}

// Tells whether a tab has anything set: non-style tabs always report true, style tabs report true
// as soon as any selected element's edited style sets one of that tab's values.
bool TPanelModel::tabEmphasised(TPanelTab tab) const {
    if (!IsStyleTab(tab)) return true;
    for (TplCustomPanel* e : m_selection) {
        const TStyle* st = editedStyle(e);
        if (!st) continue;
        switch (tab) {
        case TPanelTab::Font:
            if (!st->fontSize().isEmpty() || !st->fontFamily().isEmpty() || st->fontStyle() != cfsInherit ||
                st->fontWeight() != cfwInherit || !st->textDecoration().isEmpty() || st->color() != CSSColorUndefined ||
                st->backgroundColor() != CSSColorUndefined)
                return true;
            break;
        case TPanelTab::Edge:
            // All five edge slots, 0 to 4, are checked, along with the corner radii.
            for (int k = 0; k < 5; ++k)
                if (!st->isEdgeEmpty(k)) return true;
            if (!st->borderRadius()->isEmpty()) return true;
            break;
        case TPanelTab::Image:
            if (!st->isBackgroundEmpty()) return true;
            break;
        case TPanelTab::Effect:
            if (!st->effects()->isDefault()) return true;
            break;
        case TPanelTab::Misc:
            if (st->cursor() != ccuInherit || st->zIndex() != CSSUnset || st->direction() != cdiInherit ||
                !st->verticalAlign().isEmpty() || st->textAlign() != ctaInherit || !st->textIndent().isEmpty() ||
                st->textTransform() != cttInherit || st->whiteSpace() != cwsInherit || st->fontVariant() != cfvInherit)
                return true;
            break;
        default: break;
        }
    }
    // No element set a Misc value of its own, so Misc still lights up when the lead has one of the
    // styles kept outside this tab.
    return tab == TPanelTab::Misc && specialStylesSet();
}

// True when any selected element's edited style sets something on the given edge slot.
bool TPanelModel::edgeDefined(int edge) const {
    for (TplCustomPanel* e : m_selection)
        if (const TStyle* st = editedStyle(e); st && !st->isEdgeEmpty(edge)) return true;
    return false;
}

bool TPanelModel::leadDefinesRadius() const {
    const TStyle* st = editedStyle(lead());
    return st && !st->borderRadius()->isEmpty();
}

// Checks only the lead, covering the styles the Misc tab does not list, plus the lead's extra HTML
// attributes.
bool TPanelModel::specialStylesSet() const {
    TplCustomPanel* l = lead();
    const TStyle* st = editedStyle(l);
    if (!st) return false;
    return !st->letterSpacing().isEmpty() || !st->wordSpacing().isEmpty() || !st->lineHeight().isEmpty() ||
           st->visibility() != cviInherit || st->display() != cdsInherit || !st->contentBefore().isEmpty() ||
           !st->contentAfter().isEmpty() || !st->other().isEmpty() || !l->htmlAttributes().isEmpty();
}

// An empty selection gives false, so PreferDown-related UI stays off with nothing selected.
bool TPanelModel::allDynamicLabels() const {
    if (m_selection.empty()) return false;
    for (TplCustomPanel* e : m_selection)
        if (!dynamic_cast<TplDynLabel*>(e)) return false;
    return true;
}

// ---- Effects

TBlurEffect* TPanelModel::blurOf(TTransformations* fx, TBlurChoice b) {
    // Maps the blur choice to the matching effect slot inside the transformations.
    switch (b) {
    case TBlurChoice::OuterShadow: return fx->outerShadow();
    case TBlurChoice::InnerShadow: return fx->innerShadow();
    case TBlurChoice::OuterGlow: return fx->outerGlow();
    case TBlurChoice::InnerGlow: return fx->innerGlow();
    case TBlurChoice::Blur: return fx->blur();
    }
    // Reached only for a value outside the enum; it falls back to the plain blur slot.
    return fx->blur();
}
// Reuses the non-const lookup; the result is handed back as const, so nothing is changed through
// it.
const TBlurEffect* TPanelModel::blurOf(const TTransformations* fx, TBlurChoice b) {
    return blurOf(const_cast<TTransformations*>(fx), b);
}

// The lead's own effects when its edited style has any, else what it inherits.
const TTransformations* TPanelModel::shownEffects() const {
    TplCustomPanel* l = lead();
    const TStyle* st = editedStyle(l);
    if (!st) return nullptr;
    // The edited style's own effects win as soon as any of them differs from the defaults.
    if (!st->effects()->isDefault()) return st->effects();
    TCascaded c;
    // Otherwise the cascade may supply transformations set further up; failing that the default
    // set of the style itself is shown.
    if (ResolveCSS(l, pcEffects, 0, false, c) && c.transformations) return c.transformations;
    return st->effects();
}

const TBlurEffect* TPanelModel::shownBlur() const {
    const TTransformations* fx = shownEffects();
    return fx ? blurOf(fx, m_blur) : nullptr;
}

bool TPanelModel::blurEnabled(TBlurChoice b) const {
    const TTransformations* fx = shownEffects();
    return fx && blurOf(fx, b)->enabled();
}

bool TPanelModel::effectTextNonDefault() const {
    const TTransformations* fx = shownEffects();
    // Defaults are anti-aliasing off and etInclude for text, so either differing marks the text
    // group as changed.
    return fx && (fx->antiAliasing() || fx->text() != etInclude);
}

bool TPanelModel::effectTransformNonDefault() const {
    const TTransformations* fx = shownEffects();
    // Defaults for the transform group are 0 for shifts, rotation and skews, 255 for opacity and
    // 100 for both scales.
    return fx && (fx->shiftX() || fx->shiftY() || fx->rotation() || fx->alpha() != 255 || fx->skewX() ||
                  fx->skewY() || fx->scaleX() != 100 || fx->scaleY() != 100);
}

// With an empty selection the loop never runs and the answer is true.
bool TPanelModel::allCarryEffects() const {
    for (TplCustomPanel* e : m_selection)
        if (!e->EffectsMayRaster()) return false;
    return true;
}

// True when some selected element has only default effects of its own yet the cascade hands it a
// different transformations object.
bool TPanelModel::someInheritEffects() const {
    for (TplCustomPanel* e : m_selection) {
        const TStyle* st = editedStyle(e);
        TCascaded c;
        if (st && st->effects()->isDefault() && ResolveCSS(e, pcEffects, 0, false, c) && c.transformations &&
            c.transformations != st->effects())
            return true;
    }
    return false;
}

// Turns inherited effects into the element's own: for each element that someInheritEffects would
// count, the resolved set is copied into its edited style and the change is reported.
void TPanelModel::duplicateInheritedEffects() {
    for (TplCustomPanel* e : m_selection) {
        TStyle* st = editedStyle(e);
        TCascaded c;
        if (st && st->effects()->isDefault() && ResolveCSS(e, pcEffects, 0, false, c) && c.transformations &&
            c.transformations != st->effects()) {
            TTransformations copy(nullptr);
            copy.assignFrom(*c.transformations);
            st->effects()->assignFrom(copy);
            st->report(propInfo(pcEffects).changeSet);
        }
    }
}

// ---- Values

TPanelValue TPanelModel::value(TPanelProp prop) const {
    // Properties after LabelText belong to element-specific tabs and are read by elementValue,
    // which this switch never sees.
    if (prop > TPanelProp::LabelText) return elementValue(prop);
    TPanelValue v;
    TplCustomPanel* l = lead();
    const TStyle* st = editedStyle(l);
    // With no lead or no style the panel gets number -1, which list controls take as no choice.
    if (!l || !st) {
        v.number = -1;
        return v;
    }
    const int edge = m_edge;
    const int shownEdge = edge == 0 ? 1 : edge; // "All" shows what the top edge resolves to
    // Tells whether the edited style itself sets the property; each inherited flag is its
    // negation.
    auto own = [&](TPropChoose p, int k = 0) {
        TCascaded c;
        return st->GetVal(p, k, c);
    };
    // Resolves through the cascade from the lead; used for the values a list or box should
    // display.
    auto resolved = [&](TPropChoose p, TCascaded& c) { return ResolveCSS(l, p, 0, true, c); };
    // Fills a list choice from a cascaded field. A cascade miss and a resolved enum value of 0
    // both end as -1, so value 0 never shows as a list row.
    auto listed = [&](TPropChoose p, auto field) {
        TCascaded c;
        v.number = resolved(p, c) ? int(c.*field) : 0;
        if (v.number == 0) v.number = -1; // an unset property shows an empty list
        v.inherited = !own(p);
    };
    switch (prop) {
    case TPanelProp::FontFamily:
        v.text = l->fontFamilyValue();
        v.inherited = !own(pcFontFamily);
        break;
    case TPanelProp::FontSize:
        v.text = l->fontSizeValue();
        v.inherited = !own(pcFontSize);
        break;
    case TPanelProp::FontStyles:
        // Builds a bit mask from the lead's resolved flags, so bits inherited from a parent appear
        // set too.
        v.number = (l->bold() ? fsbBold : 0) | (l->italic() ? fsbItalic : 0) | (l->underline() ? fsbUnderline : 0) |
                   (l->lineThrough() ? fsbLineThrough : 0) | (l->overline() ? fsbOverline : 0);
        // Counts as inherited only when weight, style and text decoration are all left unset in
        // the edited style.
        v.inherited = !own(pcFontWeight) && !own(pcFontStyle) && !own(pcTextDecoration);
        break;
    case TPanelProp::FontColor:
        v.color = l->textColor();
        v.inherited = !own(pcColor);
        break;
    case TPanelProp::BackgroundColor:
        v.color = l->resolvedBackgroundColor();
        v.inherited = !own(pcBackgroundColor);
        break;
    case TPanelProp::Transparent:
        v.number = l->transparent();
        v.inherited = !own(pcBackgroundColor);
        break;
    case TPanelProp::Margin:
        v.number = l->resolvedMargin(shownEdge);
        v.inherited = !own(pcMargin, edge);
        break;
    case TPanelProp::Padding:
        v.number = l->resolvedPadding(shownEdge);
        v.inherited = !own(pcPadding, edge);
        break;
    case TPanelProp::BorderStyle: {
        const TCSSBorderStyle bs = l->resolvedBorderStyle(shownEdge);
        // List row = enum value - 1, matching the +1 in write: row 4 ("solid") is TCSSBorderStyle
        // 5; an inherited style gives -1.
        v.number = bs == cbsInherit ? -1 : int(bs) - 1;
        v.inherited = !own(pcBorderStyle, edge);
        break;
    }
    case TPanelProp::BorderWidth:
        v.number = l->resolvedBorderWidth(shownEdge);
        v.inherited = !own(pcBorderWidth, edge);
        break;
    case TPanelProp::BorderColor:
        v.color = l->resolvedBorderColor(shownEdge);
        v.inherited = !own(pcBorderColor, edge);
        break;
    case TPanelProp::ImageType: {
        const TImageType t = EffectiveImageType(l);
        // Same offset as border style, except an inherited type shows as row 0 ("Tile") and the
        // flag below tells it apart.
        v.number = t == bitInherit ? 0 : int(t) - 1;
        v.inherited = l->imageType() == bitInherit;
        break;
    }
    case TPanelProp::ImageAttachment:
        // 1 for a fixed background, 0 for anything else, including scroll and inherited.
        v.number = l->resolvedBackgroundAttachment() == cbaFixed;
        v.inherited = !own(pcBackgroundAttachment);
        break;
    case TPanelProp::ImageRepeat: {
        const TCSSBackgroundRepeat r = l->resolvedBackgroundRepeat();
        v.number = r == cbrInherit ? 0 : int(r) - 1;
        v.inherited = !own(pcBackgroundRepeat);
        break;
    }
    case TPanelProp::ImagePosition: {
        const QString pos = l->resolvedBackgroundPosition();
        // An empty resolved position is shown as "0% 0%".
        v.text = pos.isEmpty() ? QStringLiteral("0% 0%") : pos;
        v.inherited = !own(pcBackgroundPosition);
        break;
    }
    case TPanelProp::Cursor: listed(pcCursor, &TCascaded::cursor); break;
    case TPanelProp::Direction: listed(pcDirection, &TCascaded::direction); break;
    case TPanelProp::TextAlign: listed(pcTextAlign, &TCascaded::textAlign); break;
    case TPanelProp::TextTransform: listed(pcTextTransform, &TCascaded::textTransform); break;
    case TPanelProp::WhiteSpace: listed(pcWhiteSpace, &TCascaded::whiteSpace); break;
    case TPanelProp::FontVariant: listed(pcFontVariant, &TCascaded::fontVariant); break;
    case TPanelProp::ZIndex: {
        TCascaded c;
        if (resolved(pcZIndex, c)) v.text = QString::number(c.zIndex);
        v.inherited = !own(pcZIndex);
        break;
    }
    case TPanelProp::VerticalAlign: {
        TCascaded c;
        if (resolved(pcVerticalAlign, c)) v.text = c.verticalAlign;
        v.inherited = !own(pcVerticalAlign);
        break;
    }
    case TPanelProp::TextIndent: {
        TCascaded c;
        if (resolved(pcTextIndent, c)) v.text = c.textIndent;
        v.inherited = !own(pcTextIndent);
        break;
    }
    case TPanelProp::Name: v.text = l->name(); break;
    case TPanelProp::Tooltip: v.text = l->tooltip(); break;
    case TPanelProp::Use: v.text = l->useName(); break;
    case TPanelProp::PreferDown:
        if (auto* d = dynamic_cast<TplDynLabel*>(l)) v.number = d->PreferDownStyles();
        break;
    case TPanelProp::ImageFormat: v.number = int(l->imageFormat()); break;
    // Left and Top are shown relative to the parent's inner area, and write adds the same origin
    // back.
    case TPanelProp::Left: v.number = l->left() - innerOrigin(l).x(); break;
    case TPanelProp::Top: v.number = l->top() - innerOrigin(l).y(); break;
    case TPanelProp::Width: v.number = l->width(); break;
    case TPanelProp::Height: v.number = l->height(); break;
    case TPanelProp::Alignment: v.number = int(l->align()); break;
    case TPanelProp::Anchors: v.number = int(l->anchors()); break;
    case TPanelProp::AutoSize: v.number = int(l->autoSizeXY()); break;
    case TPanelProp::LabelText:
        if (auto* label = dynamic_cast<TplCustomLabel*>(l)) v.text = label->text();
        break;
    default: {
        // Effects.
        const TTransformations* fx = shownEffects();
        const TBlurEffect* b = shownBlur();
        // Effects count as inherited when the edited style's own set is still all default, even if
        // the shown values come from the cascade.
        v.inherited = st->effects()->isDefault();
        switch (prop) {
        case TPanelProp::EffectsEnabled: v.number = fx->enabled(); break;
        case TPanelProp::EffectsAntiAliasing: v.number = fx->antiAliasing(); break;
        case TPanelProp::EffectsText: v.number = int(fx->text()); break;
        case TPanelProp::BlurEnabled: v.number = b->enabled(); break;
        case TPanelProp::BlurColor: v.color = b->color(); break;
        case TPanelProp::BlurRadius: v.number = b->deciRadius(); break;
        case TPanelProp::BlurOpacity: v.number = b->alpha(); break;
        case TPanelProp::BlurOverflow: v.number = b->flood(); break;
        case TPanelProp::BlurDistance: v.number = b->distance(); break;
        case TPanelProp::BlurDegree: v.number = b->degree(); break;
        case TPanelProp::ShiftX: v.number = fx->shiftX(); break;
        case TPanelProp::ShiftY: v.number = fx->shiftY(); break;
        case TPanelProp::Rotation: v.number = fx->rotation(); break;
        case TPanelProp::Opacity: v.number = fx->alpha(); break;
        case TPanelProp::SkewX: v.number = fx->skewX(); break;
        case TPanelProp::SkewY: v.number = fx->skewY(); break;
        case TPanelProp::ScaleX: v.number = fx->scaleX(); break;
        case TPanelProp::ScaleY: v.number = fx->scaleY(); break;
        default: break;
        }
    }
    }
    return v;
}

// No lead disables every property, element-specific ones included.
bool TPanelModel::enabled(TPanelProp prop) const {
    TplCustomPanel* l = lead();
    if (!l) return false;
    if (prop > TPanelProp::LabelText) return elementEnabled(prop);
    const TAlign a = l->align();
    switch (prop) {
    // Renaming needs exactly one selected element; write enforces the same rule.
    case TPanelProp::Name: return m_selection.size() == 1;
    // PreferDown needs a dynamic label that does not use another element.
    case TPanelProp::PreferDown: return dynamic_cast<TplDynLabel*>(l) && !l->use();
    case TPanelProp::Left:
    case TPanelProp::Top:
    // Position and anchors can be edited only while the element has no alignment.
    case TPanelProp::Anchors: return a == alNone;
    // Width is fixed by client, top and bottom alignment; Height by client, left and right
    // alignment.
    case TPanelProp::Width: return a != alClient && a != alTop && a != alBottom;
    case TPanelProp::Height: return a != alClient && a != alLeft && a != alRight;
    case TPanelProp::AutoSize: return TakesAutoSize(*l);
    case TPanelProp::ImageRepeat:
    // Repeat and position apply only while the shown image type is row 0, which also covers an
    // inherited type.
    case TPanelProp::ImagePosition: return value(TPanelProp::ImageType).number == 0; // the "Tile" group
    case TPanelProp::BlurDistance:
    case TPanelProp::BlurDegree:
        // Distance and angle exist only for the two shadows; colour, opacity and overflow apply to
        // every choice except plain blur.
        return m_blur == TBlurChoice::OuterShadow || m_blur == TBlurChoice::InnerShadow;
    case TPanelProp::BlurColor:
    case TPanelProp::BlurOpacity:
    case TPanelProp::BlurOverflow: return m_blur != TBlurChoice::Blur;
    default: return true;
    }
}

// ---- Writes

void TPanelModel::copyEdgeFromLead() {
    // The first selected entry is skipped, as is any entry sharing the lead's style, so no style
    // copies onto itself.
    TStyle* from = editedStyle(lead());
    for (std::size_t i = 1; i < m_selection.size(); ++i) {
        TStyle* st = editedStyle(m_selection[i]);
        if (!st || st == from) continue;
        st->copyEdge(*from, m_edge);
        // All five radius corners travel with the edge, whichever edge is selected.
        for (int k = 0; k < 5; ++k) st->borderRadius()->setCorner(k, from->borderRadius()->corner(k));
    }
}

// Copies the lead's whole background block and image type onto the other selected elements,
// skipping the first entry and any entry sharing the lead's style.
void TPanelModel::copyImageFromLead() {
    TplCustomPanel* l = lead();
    TStyle* from = editedStyle(l);
    for (std::size_t i = 1; i < m_selection.size(); ++i) {
        TplCustomPanel* e = m_selection[i];
        TStyle* st = editedStyle(e);
        if (!st || st == from) continue;
        st->copyBackground(*from);
        // The image type lives on the element, not in the style, so it is copied apart from
        // copyBackground.
        e->setImageType(l->imageType());
    }
}

// clear means revert to inherited, which overrides the value passed in.
void TPanelModel::write(TPanelProp prop, const TPanelValue& v, bool clear) {
    // Element-specific properties go to elementWrite, which gets no clear flag.
    if (prop > TPanelProp::LabelText) {
        elementWrite(prop, v);
        return;
    }
    TplCustomPanel* l = lead();
    TStyle* leadStyle = editedStyle(l);
    if (!l || !leadStyle) return;
    const int n = v.number;
    // Runs f for each selected element that has an edited style; elements without one are passed
    // over.
    auto every = [&](auto&& f) {
        for (TplCustomPanel* e : m_selection)
            if (TStyle* st = editedStyle(e)) f(e, st);
    };
    switch (prop) {
    case TPanelProp::FontFamily:
        every([&](TplCustomPanel* e, TStyle* st) {
            if (clear || v.text.trimmed().isEmpty()) st->setFontFamily(QString());
            else e->setFontFamilyValue(v.text.trimmed());
        });
        break;
    case TPanelProp::FontSize: {
        // Validated once, before the loop; an empty result, from clearing or from
        // ValidateFontSize, clears every element's size.
        const QString size = clear ? QString() : ValidateFontSize(v.text.trimmed());
        every([&](TplCustomPanel* e, TStyle* st) {
            if (size.isEmpty()) st->setFontSize(QString());
            else e->setFontSizeValue(size);
        });
        break;
    }
    case TPanelProp::FontStyles:
        every([&](TplCustomPanel* e, TStyle*) {
            e->setBold(n & fsbBold);
            e->setItalic(n & fsbItalic);
            e->setDecorations(n & fsbUnderline, n & fsbOverline, n & fsbLineThrough, e->blink());
        });
        // The flags are read back from the lead after writing. If a bit the user cleared is still
        // set because the parent supplies it, the write is refused after the changes are made.
        if (value(TPanelProp::FontStyles).number != n)
            refuse("DELETEINHERITEDERROR", "This flag is inherited from the parent object and cannot be deleted");
        break;
    case TPanelProp::FontColor:
        every([&](TplCustomPanel* e, TStyle* st) {
            if (clear) st->setColor(CSSColorUndefined);
            else e->setTextColor(v.color);
        });
        break;
    case TPanelProp::BackgroundColor:
        every([&](TplCustomPanel*, TStyle* st) { st->setBackgroundColor(clear ? CSSColorUndefined : v.color); });
        break;
    case TPanelProp::Transparent: {
        // Any element that does not end up with the asked-for setting makes the whole write fail,
        // after the others have taken it.
        bool stuck = true;
        every([&](TplCustomPanel* e, TStyle*) {
            e->setTransparent(n != 0);
            stuck &= e->transparent() == (n != 0);
        });
        if (!stuck) unsupported();
        break;
    }
    case TPanelProp::Margin:
        // Margin is stored as text and padding as a number; both go to the lead's current edge and
        // are then copied to the rest.
        leadStyle->setMargin(m_edge, clear ? QString() : QString::number(n));
        copyEdgeFromLead();
        break;
    case TPanelProp::Padding:
        leadStyle->setPadding(m_edge, clear ? CSSUnset : n);
        copyEdgeFromLead();
        break;
    case TPanelProp::BorderStyle:
        // A negative row means no choice and maps to inherit, the same as clearing; otherwise row
        // + 1 is the enum value.
        leadStyle->border(m_edge)->setBorderStyle(clear || n < 0 ? cbsInherit : TCSSBorderStyle(n + 1));
        copyEdgeFromLead();
        break;
    case TPanelProp::BorderWidth:
        leadStyle->border(m_edge)->setWidth(clear ? CSSUnset : n);
        copyEdgeFromLead();
        break;
    case TPanelProp::BorderColor:
        leadStyle->border(m_edge)->setColor(clear ? CSSColorUndefined : v.color);
        copyEdgeFromLead();
        break;
    case TPanelProp::ImageType: {
        // Row 0 ("Tile") becomes TImageType 1; a negative row or clearing asks for bitInherit.
        const TImageType want = clear || n < 0 ? bitInherit : TImageType(n + 1);
        const TImageType before = l->imageType();
        l->setImageType(want);
        // An element that refuses the type keeps it unchanged; the old type is put back so the
        // lead is not left half-changed before the error.
        if (l->imageType() != want) {
            l->setImageType(before);
            unsupported();
        }
        copyImageFromLead();
        break;
    }
    case TPanelProp::ImageAttachment:
        // clear gives inherit, any non-zero value gives fixed and 0 gives scroll.
        leadStyle->setBackgroundAttachment(clear ? cbaInherit : n ? cbaFixed : cbaScroll);
        copyImageFromLead();
        break;
    case TPanelProp::ImageRepeat:
        leadStyle->setBackgroundRepeat(clear || n < 0 ? cbrInherit : TCSSBackgroundRepeat(n + 1));
        copyImageFromLead();
        break;
    case TPanelProp::ImagePosition:
        leadStyle->setBackgroundPosition(clear ? QString() : v.text);
        copyImageFromLead();
        break;
    case TPanelProp::Cursor:
        every([&](TplCustomPanel*, TStyle* st) { st->setCursor(clear || n < 0 ? ccuInherit : TCSSCursor(n)); });
        break;
    case TPanelProp::Direction:
        every([&](TplCustomPanel*, TStyle* st) { st->setDirection(clear || n < 0 ? cdiInherit : TCSSDirection(n)); });
        break;
    case TPanelProp::TextAlign:
        every([&](TplCustomPanel*, TStyle* st) { st->setTextAlign(clear || n < 0 ? ctaInherit : TCSSTextAlign(n)); });
        break;
    case TPanelProp::TextTransform:
        every([&](TplCustomPanel*, TStyle* st) {
            st->setTextTransform(clear || n < 0 ? cttInherit : TCSSTextTransform(n));
        });
        break;
    case TPanelProp::WhiteSpace:
        every([&](TplCustomPanel*, TStyle* st) { st->setWhiteSpace(clear || n < 0 ? cwsInherit : TCSSWhiteSpace(n)); });
        break;
    case TPanelProp::FontVariant:
        every([&](TplCustomPanel*, TStyle* st) {
            st->setFontVariant(clear || n < 0 ? cfvInherit : TCSSFontVariant(n));
        });
        break;
    case TPanelProp::ZIndex: {
        const QString t = v.text.trimmed();
        // An empty box clears z-index like the clear flag; other text goes through StrToInt.
        const TCSSInteger z = clear || t.isEmpty() ? CSSUnset : StrToInt(t);
        every([&](TplCustomPanel*, TStyle* st) { st->setZIndex(z); });
        break;
    }
    case TPanelProp::VerticalAlign: {
        // Example: "10px" loses its suffix and "10" is passed to ValidateVerticalAlign; the result
        // is applied to each selected style.
        const QString t = clear ? QString() : ValidateVerticalAlign(stripPx(v.text));
        every([&](TplCustomPanel*, TStyle* st) { st->setVerticalAlign(t); });
        break;
    }
    case TPanelProp::TextIndent: {
        const QString t = clear ? QString() : ValidateMargin(stripPx(v.text));
        every([&](TplCustomPanel*, TStyle* st) { st->setTextIndent(t); });
        break;
    }
    case TPanelProp::Name:
        // The untrimmed text is compared with the current name but the trimmed text is stored, so
        // " Box" against "Box" still calls setName.
        if (m_selection.size() == 1 && v.text != l->name()) l->setName(v.text.trimmed());
        break;
    case TPanelProp::Tooltip:
        every([&](TplCustomPanel* e, TStyle*) { e->setTooltip(v.text); });
        break;
    case TPanelProp::Use: {
        const QString name = v.text.trimmed();
        TplCustomPanel* target = nullptr;
        // An empty name leaves target null, so the loop below clears the use link of each selected
        // element.
        if (!name.isEmpty()) {
            // Matches case-insensitively among the allowed candidates; if several match, the last
            // one found wins.
            for (const QString& c : useCandidates())
                if (c.compare(name, Qt::CaseInsensitive) == 0 && m_session)
                    target = asElementOf(m_session->document().findComponent(c));
            if (!target) {
                // A stored name whose element is missing stays as it is.
                if (name.compare(l->useName(), Qt::CaseInsensitive) == 0) break;
                // A name that is neither an allowed candidate nor the stored name is refused
                // before any element changes.
                refuse("INVALIDVALUE", "Invalid value");
            }
        }
        // An element is never set to use itself.
        every([&](TplCustomPanel* e, TStyle*) {
            if (e != target) e->SetUse(target);
        });
        break;
    }
    case TPanelProp::PreferDown:
        every([&](TplCustomPanel* e, TStyle*) {
            if (auto* d = dynamic_cast<TplDynLabel*>(e)) d->setPreferDownStyles(n != 0);
        });
        break;
    case TPanelProp::ImageFormat:
        // Formats outside 0..3 are pinned to the nearest end.
        every([&](TplCustomPanel* e, TStyle*) { e->setImageFormat(TImageFormat(std::clamp(n, 0, 3))); });
        break;
    case TPanelProp::Left:
    case TPanelProp::Top:
        for (TplCustomPanel* e : m_selection) {
            // Pages with their own document keep their place here unless they are client-aligned.
            if (skipsPlacement(*e, e->align() == alClient)) continue;
            const QPoint o = innerOrigin(e);
            if (prop == TPanelProp::Left) e->setLeft(n + o.x());
            else e->setTop(n + o.y());
        }
        break;
    case TPanelProp::Width:
        for (TplCustomPanel* e : m_selection) e->setWidth(std::max(0, n));
        break;
    case TPanelProp::Height:
        for (TplCustomPanel* e : m_selection) e->setHeight(std::max(0, n));
        break;
    case TPanelProp::Alignment: {
        // Each aligned side sets the anchors it pins: alTop gives left, right and top; alClient
        // gives all four; alNone gives none.
        const auto a = TAlign(n);
        TAnchors anchors = 0;
        if (a == alLeft || a == alTop || a == alBottom || a == alClient) anchors |= anchorBit(akLeft);
        if (a == alRight || a == alTop || a == alBottom || a == alClient) anchors |= anchorBit(akRight);
        if (a == alTop || a == alLeft || a == alRight || a == alClient) anchors |= anchorBit(akTop);
        if (a == alBottom || a == alLeft || a == alRight || a == alClient) anchors |= anchorBit(akBottom);
        for (TplCustomPanel* e : m_selection) {
            if (skipsPlacement(*e, a == alClient)) continue;
            e->setAlign(a);
            // With alNone the anchors are left as they were, so a manual anchor choice survives
            // unaligning.
            if (a != alNone) e->setAnchors(anchors);
        }
        break;
    }
    case TPanelProp::Anchors:
        for (TplCustomPanel* e : m_selection) e->setAnchors(TAnchors(n));
        break;
    case TPanelProp::AutoSize:
        for (TplCustomPanel* e : m_selection)
            if (TakesAutoSize(*e)) e->SetAutoSizeXY(TASXY(std::clamp(n, 0, 3)));
        break;
    case TPanelProp::LabelText:
        for (TplCustomPanel* e : m_selection)
            if (auto* label = dynamic_cast<TplCustomLabel*>(e)) label->setText(v.text);
        break;
    default: writeEffects(prop, v, clear); break;
    }
}

// Builds one complete effects set from the lead's, changes the one value, then assigns that whole
// set to each selected style, so the others take on all of the lead's effects, not just the edited
// field.
void TPanelModel::writeEffects(TPanelProp prop, const TPanelValue& v, bool clear) {
    TStyle* leadStyle = editedStyle(lead());
    // A detached set, so the lead's own style is not changed until the loop below.
    TTransformations fx(nullptr);
    fx.assignFrom(*leadStyle->effects());
    // Clearing resets the whole set, not only the chosen property.
    if (clear) {
        // Reverting to inherited effects: the lead's style had none of its own.
        fx.clear();
    } else {
        // The blur slot is picked by the current blur choice, which must be the one the panel
        // shows.
        TBlurEffect* b = blurOf(&fx, m_blur);
        const int n = v.number;
        switch (prop) {
        case TPanelProp::EffectsEnabled: fx.setEnabled(n != 0); break;
        case TPanelProp::EffectsAntiAliasing: fx.setAntiAliasing(n != 0); break;
        case TPanelProp::EffectsText: fx.setText(TEffectsOnText(std::clamp(n, 0, 2))); break;
        case TPanelProp::BlurEnabled: b->setEnabled(n != 0); break;
        case TPanelProp::BlurColor: b->setColor(v.color); break;
        case TPanelProp::BlurRadius: b->setDeciRadius(std::clamp(n, 0, 250)); break;
        case TPanelProp::BlurOpacity: b->setAlpha(std::clamp(n, 0, 255)); break;
        case TPanelProp::BlurOverflow: b->setFlood(std::clamp(n, 0, 100)); break;
        case TPanelProp::BlurDistance: b->setDistance(std::max(0, n)); break;
        case TPanelProp::BlurDegree: b->setDegree(wrapDegrees(n)); break;
        case TPanelProp::ShiftX: fx.setShiftX(std::clamp(n, -5000, 5000)); break;
        case TPanelProp::ShiftY: fx.setShiftY(std::clamp(n, -5000, 5000)); break;
        case TPanelProp::Rotation: fx.setRotation(wrapDegrees(n)); break;
        case TPanelProp::Opacity: fx.setAlpha(std::clamp(n, 0, 255)); break;
        case TPanelProp::SkewX: fx.setSkewX(std::clamp(n, -10000, 10000)); break;
        case TPanelProp::SkewY: fx.setSkewY(std::clamp(n, -10000, 10000)); break;
        case TPanelProp::ScaleX: fx.setScaleX(std::clamp(n, -10000, 10000)); break;
        case TPanelProp::ScaleY: fx.setScaleY(std::clamp(n, -10000, 10000)); break;
        // Properties that are not effects return here and nothing is written.
        default: return;
        }
    }
    // Styles already equal to the new set are skipped, so no change is reported for them.
    for (TplCustomPanel* e : m_selection) {
        TStyle* st = editedStyle(e);
        if (!st || *st->effects() == fx) continue;
        st->effects()->assignFrom(fx);
        st->report(propInfo(pcEffects).changeSet);
    }
}

// Only the five style tabs reset anything; no selection or no lead style means nothing happens.
void TPanelModel::reset(TPanelTab tab) {
    TplCustomPanel* l = lead();
    TStyle* leadStyle = editedStyle(l);
    if (!leadStyle) return;
    switch (tab) {
    case TPanelTab::Font:
        for (TplCustomPanel* e : m_selection) {
            TStyle* st = editedStyle(e);
            st->setFontSize(QString());
            st->setFontFamily(QString());
            st->setFontStyle(cfsInherit);
            st->setFontWeight(cfwInherit);
            st->setTextDecoration({});
            st->setColor(CSSColorUndefined);
            st->setBackgroundColor(CSSColorUndefined);
        }
        break;
    case TPanelTab::Edge:
        // Edge reset clears only the current edge slot of the lead and then copies it, with the
        // radii, to the others.
        leadStyle->clearEdge(m_edge);
        copyEdgeFromLead();
        break;
    case TPanelTab::Image: {
        // An empty style with the lead's state index serves as the source, so copyBackground wipes
        // the lead's background.
        TStyle empty(nullptr, leadStyle->stateIndex());
        leadStyle->copyBackground(empty);
        l->setImageType(bitInherit);
        copyImageFromLead();
        break;
    }
    case TPanelTab::Effect:
        for (TplCustomPanel* e : m_selection) {
            TStyle* st = editedStyle(e);
            st->effects()->clear();
            st->report(propInfo(pcEffects).changeSet);
        }
        break;
    case TPanelTab::Misc:
        for (TplCustomPanel* e : m_selection) {
            TStyle* st = editedStyle(e);
            st->setCursor(ccuInherit);
            st->setZIndex(CSSUnset);
            st->setDirection(cdiInherit);
            st->setVerticalAlign(QString());
            st->setTextIndent(QString());
            st->setTextAlign(ctaInherit);
            st->setTextTransform(cttInherit);
            st->setWhiteSpace(cwsInherit);
            st->setFontVariant(cfvInherit);
        }
        break;
    default: break;
    }
}

// Lists the names the lead may use. Elements without a name, or being destroyed, are left out.
QStringList TPanelModel::useCandidates() const {
    QStringList names;
    TplCustomPanel* l = lead();
    if (!l || !m_session) return names;
    for (TControlBase* c : m_session->document().components()) {
        TplCustomPanel* e = asElementOf(c);
        if (!e || e->isDestroying() || e->name().isEmpty()) continue;
        // No selected element may end up using itself along the chain.
        bool cycle = false;
        // The hop cap ends the walk if a use chain loops back on itself without reaching the
        // selection.
        int hops = 0;
        // Walks the use chain starting at the element itself, so selected elements are excluded
        // from their own list.
        for (TplCustomPanel* u = e; u && hops < 1000 && !cycle; u = u->use(), ++hops)
            cycle = std::find(m_selection.begin(), m_selection.end(), u) != m_selection.end();
        // The lead's current target is kept even if it would count as a cycle, so the box can
        // still show the present value.
        if (!cycle || e == l->use()) names << e->name();
    }
    // Sorted without regard to case, before the stored name is added.
    names.sort(Qt::CaseInsensitive);
    // A stored use name with no resolved element is appended at the end, unsorted, so write can
    // accept it unchanged.
    if (!l->use() && !l->useName().isEmpty() && !names.contains(l->useName(), Qt::CaseInsensitive))
        names << l->useName();
    return names;
}

// True when the lead names a used element that is not linked.
bool TPanelModel::useNameMissing() const {
    TplCustomPanel* l = lead();
    return l && !l->use() && !l->useName().isEmpty();
}

// Sets the background file on the lead, then copies the whole background block to the rest of the
// selection.
void TPanelModel::defineImage(const QString& storedPath) {
    TStyle* st = editedStyle(lead());
    if (!st) return;
    st->setBackgroundFile(storedPath);
    copyImageFromLead();
}

QString TPanelModel::borderRadius(int corner) const {
    const TStyle* st = editedStyle(lead());
    return st ? st->borderRadius()->corner(corner) : QString();
}

// Validated once and written to each selected style; selected elements without an edited style are
// skipped.
void TPanelModel::setBorderRadius(int corner, const QString& text) {
    const QString v = ValidateBorderRadius(text.trimmed());
    for (TplCustomPanel* e : m_selection)
        if (TStyle* st = editedStyle(e)) st->borderRadius()->setCorner(corner, v);
}

// One entry per selected element, in selection order; an element without a style gets five empty
// strings.
std::vector<std::array<QString, 5>> TPanelModel::radiusBackup() const {
    std::vector<std::array<QString, 5>> backup;
    for (TplCustomPanel* e : m_selection) {
        std::array<QString, 5> corners;
        if (const TStyle* st = editedStyle(e))
            for (int k = 0; k < 5; ++k) corners[std::size_t(k)] = st->borderRadius()->corner(k);
        backup.push_back(corners);
    }
    return backup;
}

// Entries are paired by position and stop at the shorter list, so the selection must keep the same
// order between backup and restore.
void TPanelModel::restoreRadius(const std::vector<std::array<QString, 5>>& backup) {
    for (std::size_t i = 0; i < m_selection.size() && i < backup.size(); ++i)
        if (TStyle* st = editedStyle(m_selection[i]))
            for (int k = 0; k < 5; ++k) st->borderRadius()->setCorner(k, backup[i][std::size_t(k)]);
}

// ---- Colour previews

void TPanelModel::backupColors(TPanelProp prop) {
    // Remembers which property was backed up; restoreColors uses it, not whatever property is
    // previewed later.
    m_backupProp = prop;
    m_backups.clear();
    for (TplCustomPanel* e : m_selection) {
        TStyle* st = editedStyle(e);
        // A property without a colour slot records CSSColorUndefined.
        TCSSColor c = CSSColorUndefined;
        switch (prop) {
        case TPanelProp::FontColor: c = st->color(); break;
        case TPanelProp::BackgroundColor: c = st->backgroundColor(); break;
        case TPanelProp::BorderColor: c = st->border(m_edge)->color(); break;
        case TPanelProp::BlurColor: c = blurOf(st->effects(), m_blur)->color(); break;
        default: break;
        }
        m_backups.push_back({e, c});
    }
}

// Previews change styles directly without recording anything; backupColors should run first so
// restoreColors can undo them.
void TPanelModel::previewColor(TPanelProp prop, TCSSColor color) {
    for (TplCustomPanel* e : m_selection) {
        TStyle* st = editedStyle(e);
        switch (prop) {
        case TPanelProp::FontColor: e->setTextColor(color); break;
        case TPanelProp::BackgroundColor: st->setBackgroundColor(color); break;
        case TPanelProp::BorderColor: st->border(m_edge)->setColor(color); break;
        case TPanelProp::BlurColor:
            blurOf(st->effects(), m_blur)->setColor(color);
            st->report(propInfo(pcEffects).changeSet);
            break;
        default: break;
        }
    }
}

// Writes back to the edge and blur slot selected now, so m_edge and m_blur must stay as they were
// at backup time.
void TPanelModel::restoreColors() {
    for (const ColorBackup& b : m_backups) {
        TStyle* st = editedStyle(b.element);
        switch (m_backupProp) {
        case TPanelProp::FontColor: st->setColor(b.color); break;
        case TPanelProp::BackgroundColor: st->setBackgroundColor(b.color); break;
        case TPanelProp::BorderColor: st->border(m_edge)->setColor(b.color); break;
        case TPanelProp::BlurColor:
            blurOf(st->effects(), m_blur)->setColor(b.color);
            st->report(propInfo(pcEffects).changeSet);
            break;
        default: break;
        }
    }
    // The backup is used once; a second restore does nothing.
    m_backups.clear();
}

// Without a session nothing is recorded.
void TPanelModel::record(const QString& caption, TRecordMode mode) {
    if (m_session) m_session->recordChange(caption, mode);
}

} // namespace pl
