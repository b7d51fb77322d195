// Colours and small builders shared by the window's panels, and the one way
// a read-only value reaches assistive technology.
#pragma once
#include <QColor>
#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QWidget;

namespace lks {

inline const QColor kSilver(192, 192, 192);
inline const QColor kCream(255, 251, 240);
inline const QColor kLightGreen(200, 240, 200);
inline const QColor kGreen(120, 200, 120);
inline const QColor kAqua(0, 255, 255);
inline const QColor kRed(255, 0, 0);
inline const QColor kFuchsia(255, 0, 255);

void setBackground(QWidget* w, const QColor& c);
void setTextColor(QWidget* w, const QColor& c);
// A framed group with a coloured background; an empty title leaves no room for one.
QGroupBox* styleGroup(QGroupBox* g, const char* name, const QString& title, QRect geometry, const QColor& bg,
                      bool boldTitle);
QGroupBox* newGroup(QWidget* parent, const char* name, const QString& title, QRect geometry, const QColor& bg,
                    bool boldTitle);
QLabel* newLabel(QWidget* parent, const QString& text, QRect geometry, const char* name = nullptr);

// Shows `value` in a label that carries one output: a screen reader reads
// "caption: value" as its name (the caption alone while it is empty).
void showValue(QLabel* label, const QString& caption, const QString& value);
// Shows a line that already says what it is ("Широта: 55.5° N"): the line is
// the name, `caption` the description (and the name while the line is empty).
void showLine(QLabel* label, const QString& caption, const QString& line);

}  // namespace lks
