/*
 * Implements a select element whose options each hold a text, a value and a selected flag, shown
 * either as a one-line drop-down or as a list. A pop-up list is also provided for drop-downs in
 * test mode. Whenever the items, type or multiple flag change, normalise keeps only the first
 * selected option unless the select is a list with Multiple, and Redisplay then shows
 * DisplayMarkup. The same options are written as HTML option tags, streamed as an Items collection
 * and read back, and changed in test mode by clicks, keys and the pop-up. TplPopupDataList copies
 * its drop-down's items and passes the chosen option back when the mouse is released.
 */
#include "elements/plselect.h"

#include "elements/labellayout.h"
#include "elements/markup.h"
#include "model/messages.h"

namespace pl {

namespace {

// Listed in the enum's order: stDropDown, then stList.
constexpr std::string_view selectTypeNames[] = {"stDropDown", "stList"};

QString wideOf(const stream::Value& v) {
    // Converts the stream's UTF-16 string using its length, so the result does not depend on a
    // terminator.
    const std::u16string w = v.toWide();
    return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

stream::Value wideValue(const QString& s) {
    // Reuses the QString's UTF-16 units as they are, without any conversion.
    return stream::Value::makeWide(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size())));
}

bool isItemSpan(const TStyleTree* s) {
    // These are the two tags DisplayMarkup wraps options in.
    return s->tagName == QLatin1String("listboxitem") || s->tagName == QLatin1String("selectedlistboxitem");
}

} // namespace

template <> const EnumInfo& enumInfo<TSelectType>() {
    static const EnumInfo i{"TSelectType", selectTypeNames};
    return i;
}

// Only the width is set, to 121; the height is left as it is.
TplSelect::TplSelect() { setBounds(left(), top(), 121, height()); }

void TplSelect::normalise() {
    if (MultiSelect()) return;
    // For example, flags [F,T,T,F] become [F,T,F,F]. A list with Multiple is left untouched.
    bool seen = false;
    for (TSelectOption& o : m_items) {
        if (o.selected && seen) o.selected = false;
        seen = seen || o.selected;
    }
}

void TplSelect::setItems(const TSelectOptions& items) {
    m_items = items;
    normalise();
    Redisplay();
}

void TplSelect::setSelectType(TSelectType t) {
    if (t == m_selectType) return;
    m_selectType = t;
    normalise();
    if (!isLoading() && CanMeasureText()) {
        const int lines = t == stList ? 4 : 1;
        setBounds(left(), top(), width(), inset(1) + inset(2) + lines * TextUnits(*this).height());
    }
    Redisplay();
}

void TplSelect::setMultiple(bool v) {
    if (v == m_multiple) return;
    m_multiple = v;
    normalise();
    Redisplay();
}

QString TplSelect::DisplayMarkup() const {
    // With no options, two non-breaking spaces are shown. An option with empty text shows one.
    if (m_items.empty()) return QStringLiteral("&nbsp;&nbsp;");
    auto shown = [&](int i) {
        QString text = m_items[std::size_t(i)].text;
        // The hook may change the shown text of option i; generated markup never passes through
        // it.
        if (onGetDisplayText) onGetDisplayText(*this, i, text);
        return text.isEmpty() ? QStringLiteral("&nbsp;") : EscapeMarkup(text, true);
    };
    QString out;
    const int n = int(m_items.size());
    // A list shows every option, each tagged by whether it is selected.
    if (m_selectType == stList) {
        for (int i = 0; i < n; ++i)
            out += m_items[std::size_t(i)].selected
                       ? QStringLiteral("<selectedlistboxitem>") + shown(i) + QStringLiteral("</selectedlistboxitem>")
                       : QStringLiteral("<listboxitem>") + shown(i) + QStringLiteral("</listboxitem>");
        return out;
    }
    // One option shows; the others keep the element as wide as the widest.
    int first = 0;
    // Option 0 is shown when none is selected. For example, with three options and the second
    // selected, item 1 is visible and items 0 and 2 follow hidden.
    for (int i = 0; i < n; ++i)
        if (m_items[std::size_t(i)].selected) {
            first = i;
            break;
        }
    out = QStringLiteral("<listboxitem>") + shown(first) + QStringLiteral("</listboxitem>");
    for (int i = 0; i < n; ++i)
        if (i != first)
            out += QStringLiteral("<listboxitem><hidden>") + shown(i) + QStringLiteral("</hidden></listboxitem>");
    return out;
}

QString TplSelect::HTMLOptions() const {
    QString out;
    for (const TSelectOption& o : m_items) {
        out += QStringLiteral("<option");
        // The value attribute is left out when the value is empty.
        if (!o.value.isEmpty()) out += QStringLiteral(" value=\"") + EscapeMarkup(o.value, true) + QLatin1Char('"');
        if (o.selected) out += QStringLiteral(" selected=\"selected\"");
        out += QLatin1Char('>') + EscapeMarkup(o.text, true) + QStringLiteral("</option>");
    }
    return out;
}

std::vector<int> TplSelect::SubmittedOptions() const {
    std::vector<int> out;
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[std::size_t(i)].selected) out.push_back(i);
    // A list with none selected submits nothing.
    if (out.empty() && m_selectType == stDropDown && !m_items.empty()) out.push_back(0);
    return out;
}

void TplSelect::SelectOption(int index, bool toggle) {
    // Out-of-range indexes are ignored. A toggle on anything but a list with Multiple acts as a
    // plain, exclusive selection.
    if (index < 0 || index >= int(m_items.size())) return;
    if (toggle && MultiSelect()) {
        m_items[std::size_t(index)].selected = !m_items[std::size_t(index)].selected;
    } else {
        for (TSelectOption& o : m_items) o.selected = false;
        m_items[std::size_t(index)].selected = true;
    }
    Redisplay();
}

void TplSelect::SelectNext(int step) {
    if (m_items.empty()) return;
    int current = -1;
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[std::size_t(i)].selected) {
            current = i;
            break;
        }
    // With nothing selected this picks the first option; otherwise the index is clamped, so Down
    // on the last option stays there. SelectOption clears any other selections.
    const int next = current < 0 ? 0 : std::clamp(current + step, 0, int(m_items.size()) - 1);
    SelectOption(next);
}

int TplSelect::OptionAt(QPoint point) {
    // The insets are removed from every side, and negative sizes are clamped to 0.
    const QRect content(inset(3), inset(1), std::max(0, width() - inset(3) - inset(4)),
                        std::max(0, height() - inset(1) - inset(2)));
    if (!content.contains(point)) return -1;
    const TLabelLayout* layout = TextLayout(content.width());
    if (!layout || !layout->text.root) return -1;
    // A row counts wherever it is hit, also beside a short option's text.
    const QPoint at = point - content.topLeft();
    for (const TLabelLine& line : layout->lines) {
        // Only the row containing the point counts; empty rows are skipped.
        if (at.y() < line.y || at.y() >= line.y + line.height || line.firstChar >= line.endChar) continue;
        const TStyleTree* item = layout->text.charSpans[std::size_t(line.firstChar)];
        while (item && !(isItemSpan(item) && item->parent == layout->text.root.get())) item = item->parent;
        if (!item) return -1;
        // The options are the item tags, in order, right below the root.
        int index = 0;
        for (const auto& c : layout->text.root->children) {
            if (c.get() == item) return index;
            // Only item tags are counted, so other children of the root do not shift the index.
            if (isItemSpan(c.get())) ++index;
        }
    }
    return -1;
}

void TplSelect::loaded() {
    // Normalised before the base class finishes loading.
    normalise(); // a document may select several options of a single select
    TplCustomEdit::loaded();
}

void TplSelect::CaptureInitialValue() {
    m_initial.clear();
    for (const TSelectOption& o : m_items) m_initial.push_back(o.selected);
}

void TplSelect::RestoreInitialValue() {
    // Nothing is redisplayed unless a flag actually changed.
    if (m_initial.size() != m_items.size()) return; // the options themselves changed: keep them
    bool changed = false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        changed = changed || m_items[i].selected != m_initial[i];
        m_items[i].selected = m_initial[i];
    }
    if (changed) Redisplay();
}

void TplSelect::GetWideText(QString& text) const {
    QStringList texts;
    for (const TSelectOption& o : m_items) texts << o.text;
    // Only option texts are joined, one per line; values are left out.
    text = texts.join(QLatin1Char('\n'));
}

bool TplSelect::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    // HTMLOptions is ignored when read, since it is written from the items.
    if (name == "HTMLOptions") return true; // computed again when written
    if (name != "Items") return TplCustomEdit::readCustom(reader, name, value);
    // Items that are not a collection throw. Unknown item properties are skipped. When both Text
    // and TextW are present, the later one wins.
    if (value.type != stream::ValueType::Collection) throw PlError(QStringLiteral("Invalid property value"));
    TSelectOptions items;
    for (const stream::CollectionItem& item : value.items()) {
        TSelectOption o;
        for (const stream::Property& p : item.properties) {
            if ((p.name == "Text" || p.name == "TextW") && p.value.isString())
                o.text = wideOf(p.value);
            else if ((p.name == "Value" || p.name == "ValueW") && p.value.isString())
                o.value = wideOf(p.value);
            else if (p.name == "Selected")
                o.selected = p.value.type == stream::ValueType::True;
        }
        items.push_back(o);
    }
    // No normalise happens here; loaded() does it. DropTextLayout replaces a full Redisplay.
    m_items = std::move(items);
    DropTextLayout();
    return true;
}

void TplSelect::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    TplCustomEdit::writeCustom(out, prefix);
    if (!m_items.empty()) {
        stream::Value v;
        v.type = stream::ValueType::Collection;
        for (const TSelectOption& o : m_items) {
            stream::CollectionItem item;
            // Empty texts, empty values and unselected flags are not written. With no options, no
            // Items property is written at all.
            if (!o.text.isEmpty()) item.properties.push_back({"Text", wideValue(o.text)});
            if (!o.value.isEmpty()) item.properties.push_back({"Value", wideValue(o.value)});
            if (o.selected) item.properties.push_back({"Selected", stream::Value::makeBool(true)});
            v.items().push_back(std::move(item));
        }
        out.push_back({prefix + "Items", std::move(v)});
    }
    // HTMLOptions is written only in generation mode, outside loading, when there are options.
    if (generationMode() && !isLoading() && !m_items.empty())
        out.push_back({prefix + "HTMLOptions", wideValue(HTMLOptions())});
}

const ClassProps& TplSelect::staticProps() {
    using C = TplSelect;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomEdit::staticProps(), {}};
        c.props = {enumProp<TSelectType, C>("SelectType", &C::selectType, &C::setSelectType),
                   boolProp<C>("Multiple", &C::multiple, &C::setMultiple, false), eventProp("OnGetDisplayText")};
        return c;
    }();
    return props;
}

// ---- the pop-up list of a drop-down

TplPopupDataList::TplPopupDataList(TplSelect& owner) : m_owner(owner) {
    // Switching to a list before the items are set resizes the pop-up to four lines. Since
    // Multiple stays off, setItems keeps only the first selected option.
    setSelectType(stList);
    setItems(owner.items());
    onGetDisplayText = owner.onGetDisplayText;
    // Grows vertically to fit the items, and takes the drop-down's width.
    SetAutoSizeXY(asY);
    setBounds(0, 0, owner.width(), height());
}

QRect TplPopupDataList::PlaceBelowOrAbove(const QRect& selectRect, int popupHeight, int screenBottom) {
    QRect r(selectRect.left(), selectRect.top() + selectRect.height(), selectRect.width(), popupHeight);
    // For example, a select at top 100 with height 20, a pop-up of 80 and a screen bottom of 180
    // would end at 200 below it, so the pop-up moves to top 20. Whether it fits above is not
    // checked.
    if (r.top() + r.height() > screenBottom) r.moveTop(selectRect.top() - popupHeight);
    return r;
}

void TplPopupDataList::Hover(QPoint point) {
    const int i = OptionAt(point);
    // Points outside every option leave the selection as it is.
    if (i >= 0) SelectOption(i);
}

bool TplPopupDataList::Release(bool inside) {
    if (!inside) return false;
    const std::vector<int> chosen = SubmittedOptions();
    // Returns false when released outside or when nothing is selected. Otherwise the single
    // selected option becomes the drop-down's only selection.
    if (chosen.empty()) return false;
    m_owner.SelectOption(chosen.front());
    return true;
}

} // namespace pl
