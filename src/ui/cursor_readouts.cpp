/*
 * Builds a fixed column of cursor readout labels, each carrying its own caption as a dynamic
 * property. Callers pass one of the public labels to setLine(), which looks the caption up on the
 * label itself and hands both to showLine(), so no caller has to know the captions.
 */
#include "ui/cursor_readouts.hpp"

#include <QLabel>

#include "ui/panel_style.hpp"

namespace lks {

namespace {
const char* const kCaptionProperty = "readoutCaption";
}

CursorReadouts::CursorReadouts(QWidget* parent) : QGroupBox(parent) {
    styleGroup(this, "GroupBox5", QString(), QRect(8, 528, 288, 120), kGreen, false);
    setAccessibleName(QStringLiteral("Показания курсора"));
    struct Item {
        QLabel** member;
        const char* name;
        const char* caption;
    };
    // Index 0 of distance and margin stays null, because both arrays are indexed by station
    // number.
    const Item items[] = {
        {&latitude, "Label28", "Широта курсора"},
        {&longitude, "Label38", "Долгота курсора"},
        {&height, "Label74", "Высота под курсором"},
        {&landCover, "Label81", "Покров под курсором"},
        {&distance[1], "Label79", "Расстояние от станции 1"},
        {&distance[2], "Label22", "Расстояние от станции 2"},
        {&margin[1], "Label1", "Запас от станции 1"},
        {&margin[2], "Label2", "Запас от станции 2"},
    };
    int y = 3;
    for (const Item& it : items) {
        QLabel* l = newLabel(this, QString(), QRect(6, y, 278, 14), it.name);
        l->setProperty(kCaptionProperty, QString::fromUtf8(it.caption));
        setLine(l, QString());
        *it.member = l;
        y += 14;
    }
    height->hide();
    landCover->hide();
    margin[1]->hide();
    margin[2]->hide();
}

void CursorReadouts::setLine(QLabel* line, const QString& text) {
    showLine(line, line->property(kCaptionProperty).toString(), text);
}

}  // namespace lks
