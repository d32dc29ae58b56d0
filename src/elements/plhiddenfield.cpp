/*
 * Implements the hidden form field: a value exposed as its text and as the Value property, a box
 * pinned to GlyphSize on each autosized axis, and a glyph painted in that box only in the
 * designer.
 */
#include "elements/plhiddenfield.h"

#include "model/painting.h"

#include <QPainter>

namespace pl {

TplHiddenField::TplHiddenField() {
    SetAutoSizeXY(asXY);
    setBounds(left(), top(), GlyphSize, GlyphSize);
}

void TplHiddenField::AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) {
    // The base minimum sizes are not applied: an autosized side is always exactly GlyphSize.
    if (widthFlag) width = GlyphSize;
    if (heightFlag) height = GlyphSize;
}

void TplHiddenField::PaintContent(QPainter& p) {
    // Nothing at run time; in the designer the glyph "TPLHIDDENFIELDPURE":
    // a dashed field frame with a closed eye.
    if (!Designing()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    // Half-pixel offsets put the 1-pixel dashed lines on pixel centres; the frame is 19 by 13
    // inside the 24-pixel glyph.
    p.drawRect(QRectF(2.5, 5.5, GlyphSize - 5, GlyphSize - 11));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: the arc starts at 200 degrees and sweeps 140.
    p.drawArc(QRectF(6, 6, 12, 8), 200 * 16, 140 * 16);
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(8 + 4 * i, 14), QPointF(7.5 + 4.5 * i, 16.5));
    p.restore();
}

const ClassProps& TplHiddenField::staticProps() {
    using C = TplHiddenField;
    static const ClassProps props = [] {
        ClassProps c{&TplCustomPanel::staticProps(), {}};
        c.props = {strProp<C>("Value", &C::value, &C::setValue, true)};
        return c;
    }();
    return props;
}

} // namespace pl
