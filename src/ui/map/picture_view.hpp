// The height-map picture `Image1`: a 512 x 512 image drawn as it is, with the
// mouse positions in its own pixels.
#pragma once
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace lks {

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    QImage& picture() { return picture_; }  // call update() after drawing on it

signals:
    void mouseMove(QPoint pixel);
    void mouseUp(Qt::MouseButton button, QPoint pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

}  // namespace lks
