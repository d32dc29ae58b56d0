#include "elements/pllabel.h"

#include "model/messages.h"

namespace pl {

TplCustomLabel::TplCustomLabel() {
    SetAutoSizeXY(asY);
    setBounds(left(), top(), 100, height());
}

void TplCustomLabel::setText(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('\r'));
    if (t == m_text) return;
    m_text = t;
    if (!isLoading()) CSSToWinControl(chSize | chContent | chTextLayout | chRepaintAll);
}

void TplCustomLabel::AdornText(QString&, QString& text, QString&) const {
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
    if (name == "HTMLText") return true;
    return TplCustomLabel::readCustom(reader, name, value);
}

void TplLabel::nameChanged(const QString& oldName) {
    TplCustomLabel::nameChanged(oldName);
    const auto* doc = owner();
    bool ownerLoading = false;
    if (auto* c = dynamic_cast<const TControlBase*>(doc)) ownerLoading = c->isLoading();
    if (!ownerLoading && !isLoading() && !oldName.isEmpty() && m_text == oldName) setText(name());
}

} // namespace pl
