/*
 * Small helpers that colour widgets, build groups and labels at fixed geometry, and put values
 * into labels. Colours go either through the widget's palette or, for groups, through a style
 * sheet. The label functions set the visible text and the accessible text together, so a value
 * updated through them never leaves the two out of step.
 */
#include "ui/panel_style.hpp"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>

namespace lks {

void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // Without this a plain child widget would leave its Window colour unpainted and show its
    // parent through.
    w->setAutoFillBackground(true);
}

void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    // Labels draw with WindowText and buttons with ButtonText; setting both lets one call serve
    // either kind.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QGroupBox* styleGroup(QGroupBox* g, const char* name, const QString& title, QRect geometry, const QColor& bg,
                      bool boldTitle) {
    g->setTitle(title);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(geometry);
    g->setFlat(false);
    // The selector uses the object name set above, so groups nested inside don't inherit the frame
    // or colour. A titled group gets a 7px top margin for its caption, an untitled one 0.
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { background-color: %2; border: 1px solid #808080;"
                                    " margin-top: %3px; %4 }"
                                    "QGroupBox#%1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
                         .arg(QString::fromLatin1(name), bg.name(), title.isEmpty() ? "0" : "7",
                              boldTitle ? "font-weight: bold;" : ""));
    return g;
}

QGroupBox* newGroup(QWidget* parent, const char* name, const QString& title, QRect geometry, const QColor& bg,
                    bool boldTitle) {
    return styleGroup(new QGroupBox(parent), name, title, geometry, bg, boldTitle);
}

QLabel* newLabel(QWidget* parent, const QString& text, QRect geometry, const char* name) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

void showValue(QLabel* label, const QString& caption, const QString& value) {
    label->setText(value);
    // Caption "A" with value "5" is read as "A: 5".
    label->setAccessibleName(value.isEmpty() ? caption : caption + QStringLiteral(": ") + value);
}

void showLine(QLabel* label, const QString& caption, const QString& line) {
    label->setText(line);
    label->setAccessibleName(line.isEmpty() ? caption : line);
    label->setAccessibleDescription(caption);
}

}  // namespace lks
