/*
 * Writes the element tree as plain text, one line per control, depth first with two spaces of
 * indent per level. Every line has the class, name and bounds; panels add their content rectangle,
 * alignment, anchors, auto-size settings, a hidden mark and, when scrolling, their scroll state.
 */
#include "documents/dump.h"

#include "documents/pagecontainer.h"

namespace pl {

namespace {

// Formats a rectangle as (x,y wxh), e.g. (10,20 100x50).
QString rect(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// Each of the four low bits that is set adds that anchor kind's name, comma-separated inside
// brackets; no bits give [].
QString anchorsText(TAnchors a) {
    QStringList names;
    for (int k = 0; k < 4; ++k)
        if (a & (1 << k)) names << QString::fromLatin1(enumInfo<TAnchorKind>().name(k).data(),
                                                       qsizetype(enumInfo<TAnchorKind>().name(k).size()));
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

template <class E> QString name(E v) {
    const std::string_view n = enumInfo<E>().name(int(v));
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

void dump(const TControlBase& c, int depth, QStringList& out) {
    const QString indent(depth * 2, QLatin1Char(' '));
    QString line = indent + QString::fromLatin1(c.className().data(), qsizetype(c.className().size())) +
                   QLatin1Char(' ') + c.name() + QStringLiteral(" box=") + rect(c.boundsRect());
    if (auto* e = dynamic_cast<const TplCustomPanel*>(&c)) {
        line += QStringLiteral(" content=") + rect(e->ContentRect()) + QStringLiteral(" align=") + name(e->align()) +
                QStringLiteral(" anchors=") + anchorsText(e->anchors()) + QStringLiteral(" autosize=") +
                name(e->autoSizeXY()) + QStringLiteral(" real=") + name(e->RealAutoSize());
        if (!e->visible()) line += QStringLiteral(" hidden");
        if (e->isScrolling()) {
            const TScrollState& sc = e->scrollState();
            // Bars print as hv, h, v or nothing, depending on which scroll bars show.
            line += QStringLiteral(" scroll=(%1,%2) extent=%3x%4 view=%5x%6 bars=%7%8")
                        .arg(sc.h).arg(sc.v).arg(sc.contentW).arg(sc.contentH).arg(sc.viewW).arg(sc.viewH)
                        .arg(sc.hBar ? QStringLiteral("h") : QString(), sc.vBar ? QStringLiteral("v") : QString());
        }
    }
    out << line;
    // Children follow their parent, one level deeper.
    for (const TControlBase* child : c.children()) dump(*child, depth + 1, out);
}

} // namespace

QString LayoutDump(const TPageContainer& doc) {
    QStringList out;
    for (const TControlBase* c : doc.children()) dump(*c, 0, out);
    // A final newline ends even an empty document's dump, which is then just a newline.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace pl
