/*
 * Paints the stored image unscaled from the top left corner, so the widget positions sent with
 * mouse moves and releases are image pixels.
 */
#include "ui/map/picture_view.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace lks {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An opaque widget gets no cleared background, so the fill must cover it all.
    p.fillRect(rect(), palette().window());
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

void PictureView::mouseMoveEvent(QMouseEvent* event) { emit mouseMove(event->position().toPoint()); }

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), event->position().toPoint());
}

}  // namespace lks
