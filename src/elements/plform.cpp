/*
 * Implements the form container and what form fields share. A form detects file fields at any
 * depth below it and, when generating, writes a computed FileUpload flag. Fields likewise write
 * Rows and Columns computed from their current size, and both kinds ignore those names when
 * reading them back. TplCustomEdit sizes itself by snapping width and height to whole text columns
 * and lines, measured with ElementFont and TextUnits. It captures its value after loading so that
 * RestoreInitialValues can put it back. The free routines walk the control tree to capture or
 * restore field values, find the enclosing form and order children for reading.
 */
#include "elements/plform.h"
#include "elements/readingorder.h"

#include "elements/labellayout.h"
#include "elements/pledit.h"
#include "elements/templates.h"
#include "model/messages.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace pl {

namespace {
constexpr std::string_view methodNames[] = {"fmtGet", "fmtPost"};

// Depth-first: a field's own children are visited too, after the field itself; the starting
// control is never passed to f.
void visitFields(TControlBase& c, const std::function<void(IFormField&)>& f) {
    for (TControlBase* child : c.children()) {
        if (auto* field = dynamic_cast<IFormField*>(child)) f(*field);
        visitFields(*child, f);
    }
}
} // namespace

template <> const EnumInfo& enumInfo<TFormMethod>() {
    static const EnumInfo i{"TFormMethod", methodNames};
    return i;
}

// ---- the form

bool TplHTMLForm::HasFileUpload() const {
    // A recursive lambda held in std::function so it can call itself; it stops at the first file
    // field found at any depth.
    std::function<bool(const TControlBase&)> holds = [&](const TControlBase& c) {
        for (const TControlBase* child : c.children())
            if (dynamic_cast<const TplFileField*>(child) || holds(*child)) return true;
        return false;
    };
    return holds(*this);
}

bool TplHTMLForm::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    // The stored flag is ignored so it cannot disagree with the children actually present.
    if (name == "FileUpload") return true; // computed again when written
    return TplPanel::readCustom(reader, name, value);
}

void TplHTMLForm::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplPanel::writeCustom(out, prefix);
    // Outside generation mode, or while loading, the flag is never written.
    if (generationMode() && !isLoading() && HasFileUpload())
        out.push_back({prefix + "FileUpload", stream::Value::makeBool(true)});
}

const ClassProps& TplHTMLForm::staticProps() {
    using C = TplHTMLForm;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        c.props = {strProp<C>("Action", &C::action, &C::setAction),
                   enumProp<TFormMethod, C>("Method", &C::method, &C::setMethod, fmtGet),
                   strProp<C>("Target", &C::target, &C::setTarget)};
        return c;
    }();
    return props;
}

// ---- fields

TplCustomEdit::TplCustomEdit() = default;

const ClassProps& TplCustomEdit::staticProps() {
    // The panel's list: the value properties belong to each kind.
    return TplPanel::staticProps();
}

TplCustomPanel* TplCustomEdit::TypeTemplate() const { return FindTemplate(TemplateName()); }

// The label's text is replaced entirely by the value's markup; prefix and suffix are left
// untouched.
void TplCustomEdit::AdornText(QString&, QString& text, QString&) const { text = DisplayMarkup(); }

// The same steps as setting a label's text, used when the field's value changes instead of the
// text.
void TplCustomEdit::Redisplay() {
    DropTextLayout();
    ForgetReferences();
    if (!isLoading()) CSSToWinControl(chSize | chContent | chTextLayout | chRepaintAll);
}

void TplCustomEdit::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    TplCustomPanel::AutoResize(false, false, width, height); // minimum sizes
    // Nothing is measured without text support or while loading; the minimum sizes from the base
    // call still apply.
    if ((!widthFlag && !heightFlag) || !CanMeasureText() || isLoading()) return;
    const QSize unit = TextUnits(*this);
    const int insH = inset(3) + inset(4), insV = inset(1) + inset(2);
    if (heightFlag) {
        switch (HeightRule()) {
        // Height snaps to whole lines. Example: line height 16, insets 4 and height 45 give
        // (45+8-4)/16 = 3 lines and height 52, while height 10 gives 0 lines and is raised to 20.
        case SizeRule::Lines:
            // At least one line: a field without rows could not be seen.
            if (SnapToUnit(unit.height(), insV, height) < 1) height = insV + unit.height();
            break;
        // The text laid out within the current content width decides the height.
        case SizeRule::Natural: height = TextSize(std::max(0, width - insH)).height() + insV; break;
        // OneLine, and any other rule, gives exactly one line plus the insets.
        default: height = unit.height() + insV; break;
        }
    }
    if (widthFlag) {
        // ExtraWidth counts as part of the insets, so the snapped column count covers only the
        // text.
        const int extra = ExtraWidth();
        if (WidthRule() == SizeRule::Natural) {
            // Natural width lays the text out without a width limit and adds the insets and the
            // extra width.
            width = TextSize(UnboundedWidth).width() + insH + extra;
        } else if (SnapToUnit(unit.width(), insH + extra, width) < 1) {
            // Fewer than one column would leave nothing visible, so one column is the floor.
            width = insH + extra + unit.width();
        }
    }
}

// Zero unless height snaps to lines; snapping a local copy leaves the element's real height
// unchanged.
int TplCustomEdit::RowCount() {
    if (HeightRule() != SizeRule::Lines || !CanMeasureText()) return 0;
    int h = height();
    return SnapToUnit(TextUnits(*this).height(), inset(1) + inset(2), h);
}

int TplCustomEdit::ColumnCount() {
    if (WidthRule() != SizeRule::Columns || !CanMeasureText()) return 0;
    int w = width();
    // Example: column width 8, insets 4, no extra width and width 87 give (87+4-4)/8 = 10 columns.
    return SnapToUnit(TextUnits(*this).width(), inset(3) + inset(4) + ExtraWidth(), w);
}

void TplCustomEdit::loaded() {
    TplCustomLabel::loaded();
    // Captured after the base has finished loading, so the initial value is the one read from the
    // stream.
    CaptureInitialValue();
}

bool TplCustomEdit::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    if (name == "Rows" || name == "Columns") return true; // computed again when written
    return TplCustomLabel::readCustom(reader, name, value);
}

void TplCustomEdit::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplCustomLabel::writeCustom(out, prefix);
    if (!generationMode() || isLoading()) return;
    auto* self = const_cast<TplCustomEdit*>(this); // measuring caches fonts and layouts
    // Kinds whose rules give 0, or that cannot measure text, write nothing.
    if (const int rows = self->RowCount(); rows > 0) out.push_back({prefix + "Rows", stream::Value::makeInt(rows)});
    if (const int cols = self->ColumnCount(); cols > 0)
        out.push_back({prefix + "Columns", stream::Value::makeInt(cols)});
}

// ---- shared routines

int SnapToUnit(int unit, int insets, int& size) {
    // A unit of zero or less leaves size untouched and reports no units.
    if (unit <= 0) return 0;
    // Adding half a unit before dividing rounds to the nearest count, and a negative result clamps
    // to 0. Example: unit 10, insets 6 and size 30 give (30+5-6)/10 = 2, and size becomes 26.
    const int count = std::max(0, (size + unit / 2 - insets) / unit);
    size = insets + unit * count;
    return count;
}

QFont ElementFont(TplCustomPanel& e) {
    QFont f;
    f.setFamily(BrowserFontFamily(e.resolvedFontFamily()));
    // The pixel size is rounded and kept at least 1, so QFont never gets a zero size.
    f.setPixelSize(std::max(1, int(std::lround(e.FontSizePx()))));
    // Unhinted metrics keep the measurements independent of the screen's font hinting.
    f.setHintingPreference(QFont::PreferNoHinting);
    const TCSSFontWeight w = e.resolvedFontWeight();
    // Any weight other than bold and bolder stays at QFont's default.
    if (w == cfwBold || w == cfwBolder) f.setWeight(QFont::Bold);
    const TCSSFontStyle s = e.resolvedFontStyle();
    f.setItalic(s == cfsItalic || s == cfsOblique);
    return f;
}

QSize TextUnits(TplCustomPanel& e) {
    if (!CanMeasureText()) return QSize();
    // Column width is the advance of a capital X, and line height is the font's full height.
    const QFontMetrics m(ElementFont(e));
    // The extents of "Wg" and "X": the font's full height and a capital's advance.
    return QSize(m.horizontalAdvance(QStringLiteral("X")), m.height());
}

TplHTMLForm* EnclosingForm(const TControlBase* c) {
    // The walk starts at the parent, so a form passed in finds the form around it, not itself;
    // null input gives null.
    for (TControlBase* p = c ? c->parent() : nullptr; p; p = p->parent())
        if (auto* form = dynamic_cast<TplHTMLForm*>(p)) return form;
    return nullptr;
}

void CaptureInitialValues(TControlBase& root) {
    // The root itself is handled here because visitFields reaches only its descendants.
    if (auto* f = dynamic_cast<IFormField*>(&root)) f->CaptureInitialValue();
    visitFields(root, [](IFormField& f) { f.CaptureInitialValue(); });
}

void RestoreInitialValues(TControlBase& root) {
    if (auto* f = dynamic_cast<IFormField*>(&root)) f->RestoreInitialValue();
    visitFields(root, [](IFormField& f) { f.RestoreInitialValue(); });
}

std::vector<TControlBase*> ReadingOrder(const TControlBase& parent) {
    const std::vector<TControlBase*>& kids = parent.children();
    std::vector<TOrderItem> items;
    items.reserve(kids.size());
    // Each child contributes its bounds and whether it is top-aligned; ReadingOrderIndices returns
    // positions in kids, which are mapped back to the pointers.
    for (const TControlBase* c : kids) items.push_back({c->boundsRect(), c->align() == alTop});
    const std::vector<std::size_t> order = ReadingOrderIndices(items);
    std::vector<TControlBase*> out;
    out.reserve(kids.size());
    for (std::size_t i : order) out.push_back(kids[i]);
    return out;
}

} // namespace pl
