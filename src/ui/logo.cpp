/*
 * Paints the program's picture with QPainter: drawLogo() works in a fixed 64 x 64 box, logoImage()
 * scales and centres that box in a transparent image, and appIcon() gathers such images into one
 * icon.
 */
#include "ui/logo.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lks {

namespace {

// The drawing in a 64 x 64 box (the SVG's view box).
void drawLogo(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x5e, 0x20));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    // Ground line and mast.
    p.setPen(QPen(QColor(0xc8, 0xe6, 0xc9), 2));
    p.drawLine(QPointF(10, 52), QPointF(54, 52));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath mast;
    mast.moveTo(24, 52);
    mast.lineTo(32, 18);
    mast.lineTo(40, 52);
    mast.moveTo(27, 40);
    mast.lineTo(37, 40);
    p.drawPath(mast);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(32, 16), 4, 4);

    // Waves to both sides.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0xd5, 0x4f), 3, Qt::SolidLine, Qt::RoundCap));
    for (int k = 1; k <= 2; ++k) {
        const double r = 8.0 * k;
        const QRectF box(32 - r, 16 - r, 2 * r, 2 * r);
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: this arc
        // runs from 30 down to -30 degrees.
        p.drawArc(box, 30 * 16, -60 * 16);   // right
        p.drawArc(box, 150 * 16, 60 * 16);   // left
    }
}

}  // namespace

QImage logoImage(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The shorter side sets the scale, so the picture is not distorted: 128 x 64 gives s = 1 and a
    // shift of 32 to the right.
    const double s = std::min(size.width(), size.height()) / 64.0;
    p.translate((size.width() - 64 * s) / 2, (size.height() - 64 * s) / 2);
    p.scale(s, s);
    drawLogo(p);
    return img;
}

QIcon appIcon() {
    QIcon icon;
    for (int px : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(logoImage(QSize(px, px))));
    return icon;
}

}  // namespace lks
