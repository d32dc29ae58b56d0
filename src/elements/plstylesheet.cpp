#include "elements/plstylesheet.h"

#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/plpage.h"
#include "model/messages.h"

namespace pl {

TplStyleSheet::TplStyleSheet() {
    // Not page content: hidden, with room for its title bar in the designer.
    setVisible(false);
    setBounds(0, 0, 100, 100);
    setScrolling(true);
    style()->setMargin(0, QStringLiteral("1"));
    style()->setMargin(1, QStringLiteral("27"));
}

void TplStyleSheet::setExpanded(bool v) {
    if (v == m_expanded) return;
    if (!v) {
        m_expandedSize = boundsRect().size();
        m_expanded = false;
        if (!isLoading()) setBounds(left(), top(), GlyphSize, GlyphSize);
        return;
    }
    m_expanded = true;
    if (!isLoading()) {
        setBounds(left(), top(), m_expandedSize.width(), m_expandedSize.height());
        AlignControls();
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
    if (kind == "TplLink") {
        e = new TplLink;
        base = QStringLiteral("Link");
    } else {
        e = new TplLabel;
        base = QStringLiteral("Label");
    }
    QString name = base + QLatin1Char('1');
    if (auto* doc = dynamic_cast<TPageContainer*>(owner())) name = doc->UniqueName(base);
    e->setOwner(owner());
    e->setName(name);
    int bottom = 0;
    for (TControlBase* c : children()) bottom = std::max(bottom, c->top() + c->height());
    e->setBounds(0, bottom + height(), e->width(), e->height());
    e->setParent(this);
    e->setAlign(alTop);
    return e;
}

bool TplStyleSheet::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    auto integer = [&] {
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
    if (m_expanded) return;
    out.push_back({prefix + "ExpandedWidth", stream::Value::makeInt(m_expandedSize.width())});
    out.push_back({prefix + "ExpandedHeight", stream::Value::makeInt(m_expandedSize.height())});
}

void TplStyleSheet::loaded() {
    const bool wasExpanded = m_expanded;
    TplCustomPanel::loaded();
    // A stored collapsed sheet keeps its glyph size; its stored bounds were read as they are.
    if (!wasExpanded) setBounds(left(), top(), GlyphSize, GlyphSize);
}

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
    for (const TControlBase* c = element ? element->LogicalParent() : nullptr; c;) {
        if (auto* sheet = dynamic_cast<const TplStyleSheet*>(c)) return const_cast<TplStyleSheet*>(sheet);
        auto* e = dynamic_cast<const TplCustomPanel*>(c);
        c = e ? e->LogicalParent() : c->parent();
    }
    return nullptr;
}

bool CanServeAsStyle(const TplCustomPanel* candidate, const TplCustomPanel* element) {
    if (!candidate || !element || candidate == element || !EnclosingStyleSheet(candidate)) return false;
    if (TopLevelPage(candidate) != TopLevelPage(element)) return false;
    // The page whose content may use the sheet's styles: a document page or a tab page.
    const TplPage* scope = nullptr;
    for (const TControlBase* c = candidate->parent(); c && !scope; c = c->parent())
        if (auto* page = dynamic_cast<const TplPage*>(c); page && (page->ownDocumentPage() || page->IsPagedPage()))
            scope = page;
    if (!scope) return false;
    for (const TControlBase* c = element; c; c = c->parent())
        if (c == scope) return true;
    return false;
}

} // namespace pl
