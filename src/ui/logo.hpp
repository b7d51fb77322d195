// The program's picture: a mast between two stations' radio waves, drawn
// in code so that the window, the About box and the icon share one design
// (data/lks.svg is the same drawing for the desktop).
#pragma once
#include <QIcon>
#include <QImage>
#include <QSize>

namespace lks {

// The logo on a transparent background, scaled into `size`.
QImage logoImage(QSize size);
// The application icon at the usual sizes.
QIcon appIcon();

}  // namespace lks
