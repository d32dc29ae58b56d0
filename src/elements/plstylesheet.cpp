/*
 * Implements a designer-only panel that holds label and link style elements. It draws itself
 * either expanded, with a three-button title bar above its content, or collapsed to a square
 * glyph. setExpanded saves or restores m_expandedSize and calls setBounds, and setBounds caps the
 * size at GlyphSize while collapsed, except while loading. Pointer handling runs DesignButtonAt to
 * find a button, SetDesignButtonPressed to draw it sunken, then DesignButtonClicked to act. A
 * collapsed sheet writes its expanded size as ExpandedWidth and ExpandedHeight, which readCustom
 * reads back before loaded applies the glyph size. The free functions decide whether an element
 * lies in a sheet and may serve as another element's style.
 */
#include "elements/plstylesheet.h"

#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/plpage.h"
#include "model/cssvalues.h"
#include "model/messages.h"
#include "model/painting.h"

#include <QPainter>

namespace pl {

TplStyleSheet::TplStyleSheet() {
    // Not page content: hidden, with room for its title bar in the designer.
    setVisible(false);
    setBounds(0, 0, 100, 100);
    setScrolling(true);
    // The string "27" equals TitleBarHeight.
    style()->setMargin(0, QStringLiteral("1"));
    style()->setMargin(1, QStringLiteral("27"));
}

void TplStyleSheet::setExpanded(bool v) {
    // Returning on an unchanged state keeps a second collapse from overwriting the saved size with
    // the glyph size.
    if (v == m_expanded) return;
    if (!v) {
        // This must be saved before shrinking, because afterwards boundsRect holds the 28 by 28
        // glyph.
        m_expandedSize = boundsRect().size();
        m_expanded = false;
        if (!isLoading()) setBounds(left(), top(), GlyphSize, GlyphSize);
        return;
    }
    // The flag is set before setBounds, or the override would still cap the restored size at
    // GlyphSize.
    m_expanded = true;
    // While loading, the bounds come from the stream, so only the flag changes and loaded()
    // settles the size.
    if (!isLoading()) {
        setBounds(left(), top(), m_expandedSize.width(), m_expandedSize.height());
        // AlignControls lays out the children again now that they are shown.
        AlignControls();
    }
}

void TplStyleSheet::setBounds(int left, int top, int width, int height) {
    // Collapsed, the sheet is its glyph and grows no larger.
    if (!m_expanded && !isLoading()) width = std::min(width, int(GlyphSize)), height = std::min(height, int(GlyphSize));
    // For example, a request of 300 by 200 while collapsed becomes 28 by 28, and the position
    // passes through unchanged.
    TplCustomPanel::setBounds(left, top, width, height);
}

namespace {

// The red component is read from the low byte, green from the next and blue from the third, after
// the value passes through SystemColorToRGB.
QColor qColor(TCSSColor c) {
    c = SystemColorToRGB(c);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const QColor Grey(0x80, 0x80, 0x80);

// Title-bar buttons: left edges, 25 by 23 pixels from y 2.
constexpr int ButtonLeft[] = {2, 28, 54};
constexpr int ButtonWidth = 25, ButtonHeight = 23, ButtonTop = 2;
const QRect GlyphRect(4, 5, 20, 17);

// Draws a one-pixel bevel with the top and left edges light and the bottom and right edges dark.
// Sunken swaps white and grey so the button looks pressed. QRect's bottom() and right() lie inside
// the box.
void raisedOrSunken(QPainter& p, const QRect& r, bool sunken) {
    const QColor light = sunken ? Grey : QColor(Qt::white), dark = sunken ? QColor(Qt::white) : Grey;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
}

// Draws a plus with 2-pixel strokes 8 pixels long, crossing near (12, 12) from the button's
// corner.
void plus(QPainter& p, QPoint at, const QColor& color) {
    p.fillRect(QRect(at + QPoint(11, 8), QSize(2, 8)), color);
    p.fillRect(QRect(at + QPoint(8, 11), QSize(8, 2)), color);
}

// The collapsed sheet: a page of style lines, each with its colour swatch.
void glyph(QPainter& p, QPoint at) {
    // With a one-pixel pen, drawRect covers one pixel more than its size, so the 15 by 16 outline
    // borders the 16 by 17 fill.
    p.fillRect(QRect(at, QSize(16, 17)), Qt::white);
    p.setPen(Grey);
    p.drawRect(QRect(at, QSize(15, 16)));
    const QColor swatch[] = {QColor(0xC0, 0x30, 0x30), QColor(0x30, 0x80, 0x30), QColor(0x30, 0x50, 0xC0)};
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRect(at + QPoint(3, 3 + 4 * i), QSize(3, 3)), swatch[i]);
        p.fillRect(QRect(at + QPoint(7, 4 + 4 * i), QSize(6, 1)), Qt::black);
    }
    p.fillRect(QRect(at + QPoint(16, 2), QSize(2, 15)), Grey); // its shadow
}

} // namespace

void TplStyleSheet::PaintContent(QPainter& p) {
    const QColor face = qColor(CSSColorSystemBase + 15);
    if (m_expanded) {
        TplCustomPanel::PaintContent(p);
        // The title bar is filled inside the one-pixel frame drawn below, down to TitleBarHeight -
        // 1.
        p.fillRect(QRect(QPoint(1, 1), QPoint(width() - 2, TitleBarHeight - 1)), face);
        for (int b = 0; b < 3; ++b) {
            const QRect r(ButtonLeft[b], ButtonTop, ButtonWidth, ButtonHeight);
            // Button b is design button dbCollapse + b, so button 0 is pressed when m_pressed is
            // 1.
            raisedOrSunken(p, r, m_pressed == b + 1);
            const QPoint at = r.topLeft();
            // The collapse button gets a left-pointing triangle. The brush is reset afterwards so
            // later drawing is not filled.
            if (b == 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                const QPoint corners[] = {at + QPoint(12, 8), at + QPoint(12, 14), at + QPoint(9, 11)};
                p.drawPolygon(corners, 3);
                p.setBrush(Qt::NoBrush);
            } else {
                // Button 1 adds a label and draws a black plus; button 2 adds a link and draws a
                // blue plus.
                plus(p, at, b == 1 ? QColor(Qt::black) : QColor(Qt::blue));
            }
        }
    } else {
        p.fillRect(QRect(0, 0, width(), height()), face);
        // While pressed, the glyph moves one pixel right and down, from GlyphRect's (4, 5) to (5,
        // 6).
        glyph(p, m_pressed == dbExpand ? QPoint(5, 6) : GlyphRect.topLeft());
    }
    // The frame is drawn last in both states so nothing covers it.
    const QRect frame(0, 0, width(), height());
    p.fillRect(QRect(0, 0, frame.width(), 1), QColor(0xEE, 0xEE, 0xEE));
    p.fillRect(QRect(0, 0, 1, frame.height()), QColor(0xEE, 0xEE, 0xEE));
    p.fillRect(QRect(0, frame.height() - 1, frame.width(), 1), Grey);
    p.fillRect(QRect(frame.width() - 1, 0, 1, frame.height()), Grey);
}

bool TplStyleSheet::HitTest(QPoint point) {
    // The whole box, title bar and glyph included, is the sheet's.
    return QRect(0, 0, width(), height()).contains(point);
}

// When collapsed, only the glyph rectangle answers, with dbExpand. When expanded, y must be in
// 2..24, and then x picks the button. For example, x 30 is in button 1 (28..52) and gives
// dbAddLabel, while x 27 falls in the one-pixel gap after button 0 and gives dbNone.
int TplStyleSheet::DesignButtonAt(QPoint point) const {
    if (!m_expanded) return GlyphRect.contains(point) ? dbExpand : dbNone;
    if (point.y() < ButtonTop || point.y() >= ButtonTop + ButtonHeight) return dbNone;
    for (int b = 0; b < 3; ++b)
        if (point.x() >= ButtonLeft[b] && point.x() < ButtonLeft[b] + ButtonWidth) return dbCollapse + b;
    return dbNone;
}

void TplStyleSheet::SetDesignButtonPressed(int button) {
    // Repainting happens only on a change, so repeated moves over the same button draw nothing.
    if (button == m_pressed) return;
    m_pressed = button;
    Repaint(false);
}

// Returns a name for the action taken, or an empty string for dbNone or any other value.
QString TplStyleSheet::DesignButtonClicked(int button) {
    switch (button) {
    case dbCollapse:
        setExpanded(false);
        return QStringLiteral("Collapse Style Sheet");
    case dbExpand:
        setExpanded(true);
        return QStringLiteral("Expand Style Sheet");
    case dbAddLabel:
        AddStyleElement("TplLabel");
        return QStringLiteral("Insert Object");
    case dbAddLink:
        AddStyleElement("TplLink");
        return QStringLiteral("Insert Object");
    default:
        return QString();
    }
}

void TplStyleSheet::childInserted(TControlBase* c) {
    TplCustomPanel::childInserted(c);
    // Style elements stack from the top.
    if (!isLoading() && !c->isLoading()) c->setAlign(alTop);
}

TplCustomPanel* TplStyleSheet::AddStyleElement(std::string_view kind) {
    if (m_fromFrame) throw PlError(QStringLiteral("Cannot add a style within a frame"));
    TplCustomPanel* e = nullptr;
    QString base;
    // Any kind other than "TplLink" makes a label.
    if (kind == "TplLink") {
        e = new TplLink;
        base = QStringLiteral("Link");
    } else {
        e = new TplLabel;
        base = QStringLiteral("Label");
    }
    // "Label1" or "Link1" is used when the owner is not a TPageContainer.
    QString name = base + QLatin1Char('1');
    if (auto* doc = dynamic_cast<TPageContainer*>(owner())) name = doc->UniqueName(base);
    e->setOwner(owner());
    e->setName(name);
    int bottom = 0;
    // bottom is the lowest child edge. For example, children ending at 80 in a 100-high sheet
    // place the new element at y 180, below all of them, before alTop is applied.
    for (TControlBase* c : children()) bottom = std::max(bottom, c->top() + c->height());
    e->setBounds(0, bottom + height(), e->width(), e->height());
    e->setParent(this);
    e->setAlign(alTop);
    // The new style shows: the sheet grows to hold it.
    if (m_expanded) {
        // Uses the element's top after alignment, plus one pixel. The sheet only grows here, never
        // shrinks.
        const int needed = e->top() + e->height() + 1;
        if (needed > height()) setBounds(left(), top(), width(), needed);
    }
    return e;
}

bool TplStyleSheet::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    auto integer = [&] {
        // Any non-integer value for these two names throws PlError; all other names go to the base
        // class.
        if (!value.isInteger()) throw PlError(QStringLiteral("Invalid property value"));
        return int(value.integer);
    };
    if (name == "ExpandedWidth") {
        m_expandedSize.setWidth(integer());
        return true;
    }
    if (name == "ExpandedHeight") {
        m_expandedSize.setHeight(integer());
        return true;
    }
    return TplCustomPanel::readCustom(reader, name, value);
}

void TplStyleSheet::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplCustomPanel::writeCustom(out, prefix);
    // When expanded, the bounds already hold the size, so the pair is written only for a collapsed
    // sheet.
    if (m_expanded) return;
    out.push_back({prefix + "ExpandedWidth", stream::Value::makeInt(m_expandedSize.width())});
    out.push_back({prefix + "ExpandedHeight", stream::Value::makeInt(m_expandedSize.height())});
}

void TplStyleSheet::loaded() {
    // The flag is taken before the base call, and only a sheet stored collapsed is set to the
    // glyph size.
    const bool wasExpanded = m_expanded;
    TplCustomPanel::loaded();
    // A stored collapsed sheet keeps its glyph size; its stored bounds were read as they are.
    if (!wasExpanded) setBounds(left(), top(), GlyphSize, GlyphSize);
}

// Built once, on the first call, and chained to TplPanel's properties. Visible defaults to false,
// matching the constructor. ParentColor always reports 1, ignores writes and is never stored.
const ClassProps& TplStyleSheet::staticProps() {
    using C = TplStyleSheet;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        auto ignoredBool = [](std::string_view name) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::Boolean;
            d.getInt = [](const TPersistent&) { return std::int64_t(1); };
            d.setInt = [](TPersistent&, std::int64_t) {};
            d.neverStored = true;
            return d;
        };
        PropDesc visible = boolProp<TControlBase>("Visible", &TControlBase::visible, &TControlBase::setVisible, false);
        c.props = {boolProp<C>("Expanded", &C::expanded, &C::setExpanded),
                   intProp<C, int>("VertPosition", &C::vertPosition, &C::setVertPosition, 0),
                   intProp<C, int>("HorzPosition", &C::horzPosition, &C::setHorzPosition, 0),
                   visible,
                   ignoredBool("ParentColor"),
                   never(boolProp<TControlBase>("ParentFont", &TControlBase::parentFont, &TControlBase::setParentFont)),
                   eventProp("OnMouseMove")};
        return c;
    }();
    return props;
}

TplStyleSheet* EnclosingStyleSheet(const TplCustomPanel* element) {
    // Walks LogicalParent for panels and parent() for other controls. A null element gives null.
    for (const TControlBase* c = element ? element->LogicalParent() : nullptr; c;) {
        if (auto* sheet = dynamic_cast<const TplStyleSheet*>(c)) return const_cast<TplStyleSheet*>(sheet);
        auto* e = dynamic_cast<const TplCustomPanel*>(c);
        c = e ? e->LogicalParent() : c->parent();
    }
    return nullptr;
}

bool CanServeAsStyle(const TplCustomPanel* candidate, const TplCustomPanel* element) {
    // Both elements must be non-null and different, the candidate must lie in a sheet, and both
    // must share a top-level page.
    if (!candidate || !element || candidate == element || !EnclosingStyleSheet(candidate)) return false;
    if (TopLevelPage(candidate) != TopLevelPage(element)) return false;
    // The page whose content may use the sheet's styles: a document page or a tab page.
    const TplPage* scope = nullptr;
    // The scope is the nearest page above the candidate that is its own document page or a paged
    // page.
    for (const TControlBase* c = candidate->parent(); c && !scope; c = c->parent())
        if (auto* page = dynamic_cast<const TplPage*>(c); page && (page->ownDocumentPage() || page->IsPagedPage()))
            scope = page;
    // A candidate with no such page above it serves no element. Otherwise the element qualifies
    // when the scope is the element itself or one of its ancestors.
    if (!scope) return false;
    for (const TControlBase* c = element; c; c = c->parent())
        if (c == scope) return true;
    return false;
}

} // namespace pl
