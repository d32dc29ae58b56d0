#include "elements/inlinestyle.h"

#include "elements/markup.h"
#include "model/cssvalues.h"
#include "model/messages.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace pl {

std::optional<QString> TagAttribute(const QString& tagText, const QString& name) {
    // Attributes after the first word: name, optional "=" and a value in
    // double quotes, single quotes or none.
    static const QRegularExpression attribute(
        QStringLiteral("\\s([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    for (auto it = attribute.globalMatch(tagText); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        for (int group : {2, 3, 4})
            if (m.capturedStart(group) >= 0) return DecodeEntities(m.captured(group));
        return QString();
    }
    return std::nullopt;
}

namespace {

// "#rgb", "#rrggbb", "rgb(r,g,b)", "rgba(r,g,b,a)", a colour name or "transparent".
std::optional<TCSSColor> parseColor(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("transparent")) return CSSColorTransparent;
    if (t.startsWith(QLatin1Char('#'))) {
        QString hex = t.mid(1);
        if (hex.size() == 3) hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
        bool ok = false;
        const uint rgb = hex.size() == 6 ? hex.toUInt(&ok, 16) : 0;
        if (!ok) return std::nullopt;
        return TCSSColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    static const QRegularExpression function(QStringLiteral("^rgba?\\(([^)]*)\\)$"));
    if (const auto m = function.match(t); m.hasMatch()) {
        const QStringList parts = m.captured(1).split(QLatin1Char(','));
        if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            QString p = parts[i].trimmed();
            bool ok = false;
            double v = p.endsWith(QLatin1Char('%')) ? p.chopped(1).toDouble(&ok) * 2.55 : p.toDouble(&ok);
            if (!ok) return std::nullopt;
            channel[i] = int(std::lround(std::clamp(v, 0.0, 255.0)));
        }
        int transparency = 0;
        if (parts.size() == 4) {
            bool ok = false;
            const double a = parts[3].trimmed().toDouble(&ok);
            if (!ok) return std::nullopt;
            transparency = 255 - int(std::lround(std::clamp(a, 0.0, 1.0) * 255));
        }
        return TCSSColor(channel[0] | (channel[1] << 8) | (channel[2] << 16) | (TCSSColor(transparency) << 24));
    }
    return CSSColorFromName(t);
}

// The ordinal of a CSS keyword of an enumeration (0, "inherit", is not set).
template <class E> std::optional<E> keyword(const QString& text) {
    const EnumInfo& info = enumInfo<E>();
    for (int i = 1; i < info.count(); ++i)
        if (CSSKeyword(info, i) == text) return E(i);
    return std::nullopt;
}

// Lengths as the style stores them: whole pixels without a unit, or "em".
std::optional<QString> length(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^([-+]?(?:\\d+\\.?\\d*|\\.\\d+))(px|pt|em|%)?$"));
    const auto m = number.match(text);
    if (!m.hasMatch()) return text.isEmpty() ? std::nullopt : std::optional<QString>(text); // keywords
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("em")) return m.captured(1) + unit;
    if (unit == QLatin1String("%")) return QString::number(v / 100.0) + QStringLiteral("em");
    const double px = unit == QLatin1String("pt") ? v * 4.0 / 3.0 : v;
    if (!std::isfinite(px) || std::abs(px) > 1e6) return std::nullopt;
    return QString::number(std::lround(px));
}

using Apply = std::function<bool(TStyle&, const QString&)>;

template <class E> Apply enumSetter(void (TStyle::*set)(E)) {
    return [set](TStyle& s, const QString& v) {
        const auto e = keyword<E>(v);
        if (e) (s.*set)(*e);
        return e.has_value();
    };
}

Apply colorSetter(void (TStyle::*set)(TCSSColor)) {
    return [set](TStyle& s, const QString& v) {
        const auto c = parseColor(v);
        if (c) (s.*set)(*c);
        return c.has_value();
    };
}

Apply lengthSetter(void (TStyle::*set)(const QString&), bool percentOwn = false) {
    return [set, percentOwn](TStyle& s, const QString& v) {
        // Line heights keep their percentage: it is computed on the span.
        const std::optional<QString> l = percentOwn && v.endsWith(QLatin1Char('%')) ? std::optional<QString>(v) : length(v);
        if (!l) return false;
        (s.*set)(*l);
        return true;
    };
}

const QHash<QString, Apply>& setters() {
    static const QHash<QString, Apply> table = {
        {QStringLiteral("color"), colorSetter(&TStyle::setColor)},
        {QStringLiteral("background-color"), colorSetter(&TStyle::setBackgroundColor)},
        {QStringLiteral("background"), colorSetter(&TStyle::setBackgroundColor)}, // a colour alone
        {QStringLiteral("font-family"),
         [](TStyle& s, const QString& v) {
             s.setFontFamily(v);
             return true;
         }},
        {QStringLiteral("font-size"), lengthSetter(&TStyle::setFontSize)},
        {QStringLiteral("font-weight"), enumSetter(&TStyle::setFontWeight)},
        {QStringLiteral("font-style"), enumSetter(&TStyle::setFontStyle)},
        {QStringLiteral("font-variant"), enumSetter(&TStyle::setFontVariant)},
        {QStringLiteral("text-align"), enumSetter(&TStyle::setTextAlign)},
        {QStringLiteral("text-transform"), enumSetter(&TStyle::setTextTransform)},
        {QStringLiteral("white-space"), enumSetter(&TStyle::setWhiteSpace)},
        {QStringLiteral("display"), enumSetter(&TStyle::setDisplay)},
        {QStringLiteral("visibility"), enumSetter(&TStyle::setVisibility)},
        {QStringLiteral("direction"), enumSetter(&TStyle::setDirection)},
        {QStringLiteral("cursor"), enumSetter(&TStyle::setCursor)},
        {QStringLiteral("list-style-type"), enumSetter(&TStyle::setListStyleType)},
        {QStringLiteral("line-height"), lengthSetter(&TStyle::setLineHeight, true)},
        {QStringLiteral("letter-spacing"), lengthSetter(&TStyle::setLetterSpacing)},
        {QStringLiteral("word-spacing"), lengthSetter(&TStyle::setWordSpacing)},
        {QStringLiteral("text-indent"), lengthSetter(&TStyle::setTextIndent)},
        {QStringLiteral("vertical-align"), lengthSetter(&TStyle::setVerticalAlign)},
        {QStringLiteral("text-decoration"),
         [](TStyle& s, const QString& v) {
             TCSSTextDecorations set;
             for (const QString& word : v.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                 const auto d = keyword<TCSSTextDecoration>(word);
                 if (!d && word != QLatin1String("none")) return false;
                 set = set.with(d ? *d : ctdNone);
             }
             if (set.isEmpty()) return false;
             s.setTextDecoration(set);
             return true;
         }},
    };
    return table;
}

} // namespace

std::unique_ptr<TStyle> ParseInlineStyle(const QString& declarations) {
    auto style = std::make_unique<TStyle>(nullptr, 0);
    bool any = false;
    for (const QString& declaration : declarations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon <= 0) continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        QString value = declaration.mid(colon + 1).simplified();
        static const QRegularExpression important(QStringLiteral("\\s*!\\s*important$"), QRegularExpression::CaseInsensitiveOption);
        value.remove(important);
        if (property != QLatin1String("font-family")) value = value.toLower();
        const auto it = setters().constFind(property);
        if (it == setters().constEnd() || value.isEmpty()) continue;
        try {
            any = (*it)(*style, value) || any;
        } catch (const PlError&) {
            // An invalid value: the browser passes over the declaration too.
        }
    }
    if (!any) return nullptr;
    return style;
}

} // namespace pl
