/*
 * Implements the label base that lays out and paints markup text. TextLayout builds a TLabelLayout
 * that is cached in m_layout and dropped whenever the text, the styles or a referenced element
 * change. When layouts are not kept, only the size measured for one width is cached in m_sized and
 * m_sizedWidth. Elements named in the text are tracked in m_referenced and registered through
 * addInlineUser and removeInlineUser; the list is cleared whenever the text must be parsed again.
 * While LabelSizeMemo is active, a size it kept can stand in for a layout. TplLabel adds its own
 * properties, reads an older Caption property and follows a rename when its text equals its old
 * name.
 */
#include "elements/pllabel.h"

#include "elements/labellayout.h"
#include "elements/labelmemo.h"
#include "elements/markup.h"
#include "model/messages.h"
#include "model/painting.h"

#include <QPainter>
#include <atomic>

namespace pl {

TplCustomLabel::TplCustomLabel() {
    SetAutoSizeXY(asY);
    setBounds(left(), top(), 100, height());
}

TplCustomLabel::~TplCustomLabel() {
    // Unregisters this label from every element it was recorded as using.
    for (TplCustomPanel* e : m_referenced) e->removeInlineUser(this);
}

void TplCustomLabel::ForgetReferences() {
    for (TplCustomPanel* e : m_referenced) e->removeInlineUser(this);
    m_referenced.clear();
}

void TplCustomLabel::NoteReference(TplCustomPanel* element) {
    // Self-references are not recorded; addInlineUser is called on each call, but the list holds
    // each element only once.
    if (element == this) return;
    element->addInlineUser(this);
    if (std::find(m_referenced.begin(), m_referenced.end(), element) == m_referenced.end()) m_referenced.push_back(element);
}

TLabelLayout* TplCustomLabel::TextLayout(int width) {
    if (!m_layout) m_layout = std::make_unique<TLabelLayout>();
    // The layout object is reused across calls; the result is null when LayoutLabel fails, though
    // the object stays allocated.
    return LayoutLabel(*this, *m_layout, width) ? m_layout.get() : nullptr;
}

void TplCustomLabel::DropTextLayout() {
    m_layout.reset();
    // Setting -1 invalidates the cached size for any non-negative width.
    m_sizedWidth = -1;
}

namespace {
// A process-wide switch read with relaxed atomics: it only decides whether measuring keeps full
// layouts, and no other data is ordered by it.
std::atomic<bool> g_keepTextLayouts{true};
}

void TplCustomLabel::setKeepTextLayouts(bool keep) { g_keepTextLayouts.store(keep, std::memory_order_relaxed); }
bool TplCustomLabel::keepTextLayouts() { return g_keepTextLayouts.load(std::memory_order_relaxed); }

QSize TplCustomLabel::TextSize(int width) {
    // The cached size is reused only when no full layout is held and the width matches the last
    // measured one.
    if (!m_layout && m_sizedWidth == width) return m_sized;
    // With the memo active, the size may come from it instead of a layout.
    if (!m_layout && LabelSizeMemo::active()) return sharedTextSize(width);
    const TLabelLayout* l = TextLayout(width);
    const QSize size = l ? QSize(l->naturalWidth, l->totalHeight) : QSize();
    // When layouts are not kept, the layout is discarded right after measuring and only the size
    // for this width is remembered, so measuring width 200 twice lays out once.
    if (l && !keepTextLayouts()) {
        m_layout.reset();
        m_sizedWidth = width;
        m_sized = size;
    }
    return size;
}

QSize TplCustomLabel::sharedTextSize(int width) {
    LabelSizeMemo::Sizing shared(*this, width);
    QSize size;
    if (shared.kept(size)) {
        // What parsing would leave: the kept text names no element.
        ForgetReferences();
        m_sizedWidth = width;
        m_sized = size;
        return size;
    }
    // Laid out as without the memo (it is not active while `shared` lives), watched.
    size = TextSize(width);
    // Only a valid size, from a layout that succeeded, is handed to the memo.
    if (size.isValid()) shared.laidOut(size);
    return size;
}

void TplCustomLabel::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    TplCustomPanel::AutoResize(false, false, width, height); // minimum sizes
    if ((!widthFlag && !heightFlag) || !CanMeasureText() || isLoading()) return;
    const int insH = inset(3) + inset(4), insV = inset(1) + inset(2);
    // Width autosizing measures the text without a width limit; otherwise the text wraps in the
    // current content width, so width 120 with insets of 10 wraps at 110.
    const QSize text = TextSize(widthFlag ? UnboundedWidth : std::max(0, width - insH));
    // A width of 0 skips the minimum-width floor; otherwise the text width plus insets must reach
    // resolvedMinWidth plus insets.
    if (widthFlag) width = std::max(width == 0 ? 0 : resolvedMinWidth() + insH, text.width() + insH);
    if (heightFlag) height = std::max(resolvedMinHeight() + insV, text.height() + insV);
}

void TplCustomLabel::PaintContent(QPainter& p) {
    TplCustomPanel::PaintContent(p);
    // BoxOnly paints just the panel's box and leaves the text out.
    if (PaintedPart() == PaintPart::BoxOnly) return;
    // A layout is created if missing, since one may have been dropped after measuring.
    if (!m_layout) m_layout = std::make_unique<TLabelLayout>();
    // Content rect: inset(3) on the left, inset(4) on the right, inset(1) at the top and inset(2)
    // at the bottom.
    const QRect content(inset(3), inset(1), width() - inset(3) - inset(4), height() - inset(1) - inset(2));
    PaintLabel(*this, *m_layout, p, content);
}

namespace {
TEffectsOnText effectsOnText(const TplCustomLabel& l) {
    const TTransformations* fx = l.resolvedEffects();
    // Without resolved effects, the text counts as included.
    return fx ? fx->text() : etInclude;
}
} // namespace

bool TplCustomLabel::EffectsOnTextOnly() const { return effectsOnText(*this) == etOnly; }
bool TplCustomLabel::EffectsExcludeText() const { return effectsOnText(*this) == etExclude; }
bool TplCustomLabel::EffectsIncludeText() const { return effectsOnText(*this) == etInclude; }

bool TplCustomLabel::HasNonEffectContent(bool effects) const {
    if (TplCustomPanel::HasNonEffectContent(effects)) return true;
    // Text counts as non-effect content only when there is text and the effects exclude it.
    return !m_text.isEmpty() && EffectsExcludeText();
}

void TplCustomLabel::TagsRenamed(const QHash<QString, QString>& renames) {
    const QString renamed = RenameTags(m_text, renames);
    // setText is called only when a tag actually changed, so no relayout happens otherwise.
    if (renamed != m_text) setText(renamed);
}

void TplCustomLabel::ApplyCSS(ChangeSet set) {
    // Look and size of the text depend on every style around it.
    DropTextLayout();
    TplCustomPanel::ApplyCSS(set);
}

void TplCustomLabel::ReplaceReference(TplCustomPanel* old, TplCustomPanel* replacement, bool flag) {
    // An element named in the text went or was replaced: parse again.
    DropTextLayout();
    // old is dropped from the tracked list, so ForgetReferences and the destructor do not call
    // removeInlineUser on it.
    m_referenced.erase(std::remove(m_referenced.begin(), m_referenced.end(), old), m_referenced.end());
    TplCustomPanel::ReplaceReference(old, replacement, flag);
}

void TplCustomLabel::setText(const QString& text) {
    QString t = text;
    // Carriage returns are removed before comparing, so CRLF and LF text compare equal and cause
    // no relayout.
    t.remove(QLatin1Char('\r'));
    if (t == m_text) return;
    m_text = t;
    DropTextLayout();
    ForgetReferences();
    // While loading, no size or repaint request is sent.
    if (!isLoading()) CSSToWinControl(chSize | chContent | chTextLayout | chRepaintAll);
}

void TplCustomLabel::AdornText(QString&, QString& text, QString&) const {
    // An empty label that is not top-aligned gets a single blank as its text.
    if (text.isEmpty() && align() != alTop) text = QStringLiteral(" ");
}

const ClassProps& LabelProps() {
    using C = TplCustomLabel;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        PropDesc text;
        text.name = "Text";
        text.kind = PropKind::WideString;
        text.getStr = [](const TPersistent& o) { return self<C>(o).text(); };
        text.setStr = [](TPersistent& o, const QString& v) { self<C>(o).setText(v); };
        // Empty text is not written.
        text.stored = [](const TPersistent& o) { return !self<C>(o).text().isEmpty(); };
        c.props = {text};
        return c;
    }();
    return props;
}

const ClassProps& TplLabel::staticProps() {
    using C = TplLabel;
    static const ClassProps props = [] {
        ClassProps c{&LabelProps(), {}};
        // NoSiblingsBackground defaults to false; OnStateTransition is an event property.
        c.props = {boolProp<C>("NoSiblingsBackground", &C::noSiblingsBackground, &C::setNoSiblingsBackground, false),
                   eventProp("OnStateTransition")};
        return c;
    }();
    return props;
}

bool TplLabel::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    // Older documents: the text was a caption, and a rendered copy was stored.
    if (name == "Caption") {
        if (!value.isString()) throw PlError(QStringLiteral("Invalid property value"));
        const std::u16string w = value.toWide();
        setText(QString::fromUtf16(w.data(), qsizetype(w.size())));
        return true;
    }
    // HTMLText from older documents is read and discarded.
    if (name == "HTMLText") return true;
    return TplCustomLabel::readCustom(reader, name, value);
}

void TplLabel::nameChanged(const QString& oldName) {
    TplCustomLabel::nameChanged(oldName);
    const auto* doc = owner();
    bool ownerLoading = false;
    if (auto* c = dynamic_cast<const TControlBase*>(doc)) ownerLoading = c->isLoading();
    // Follows a rename only when the text still equals the old name and neither the label nor its
    // owning document is loading: a label Label1 with text Label1, renamed to Title, shows Title.
    if (!ownerLoading && !isLoading() && !oldName.isEmpty() && m_text == oldName) setText(name());
}

} // namespace pl
