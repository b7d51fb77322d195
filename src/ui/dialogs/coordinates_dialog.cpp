/*
 * Converts an angle between degrees, minutes and seconds and a decimal fraction. Leaving a field
 * stores its number in the matching dms member, and the two buttons compute from those members and
 * write the results back as text. The "-->" direction relies on what the field-exit handlers
 * stored, while "<--" reads its own field again first.
 */
#include "ui/dialogs/coordinates_dialog.hpp"

#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/field_exit.hpp"
#include "ui/field_number.hpp"

namespace lks {

namespace {

// The caption sits at a fixed y of 6, so only the x and width of `g` apply to it; the fields are
// expected in one row below, as at y 26 here.
QLineEdit* field(QWidget* parent, const char* name, const QString& header, const QRect& g) {
    auto* l = new QLabel(header, parent);
    l->setGeometry(g.x(), 6, g.width(), 18);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(g);
    e->setAccessibleName(header);
    l->setBuddy(e);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& accessible,
                    const QRect& g) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible);
    b->setGeometry(g);
    // A push button in a QDialog is auto-default, so without this Enter in a field could press a
    // conversion button.
    b->setAutoDefault(false);
    return b;
}

// A number with "." or ","; a text that is no number is cleared and reads 0.
double readField(QLineEdit* e) {
    const std::optional<double> v = fieldNumber(e->text());
    if (v) {
        // Only a text with a comma is rewritten; one with a point stays exactly as typed.
        if (e->text().contains(QLatin1Char(','))) e->setText(normalizedFieldText(e->text()));
        return *v;
    }
    // A field of nothing but spaces is left as it is and still reads 0.
    if (!e->text().trimmed().isEmpty()) e->clear();
    return 0;
}

QString general(double v) { return QString::fromStdString(formatGeneral(v)); }

}  // namespace

CoordinatesDialog::CoordinatesDialog(QWidget* parent) : QDialog(parent) {
    frameDialog(this, "Form5", QStringLiteral("Пересчет координат"), 479, 94);

    degreesEdit = field(this, "Edit1", QStringLiteral("град"), QRect(8, 26, 60, 26));
    minutesEdit = field(this, "Edit2", QStringLiteral("мин"), QRect(74, 26, 60, 26));
    secondsEdit = field(this, "Edit3", QStringLiteral("сек"), QRect(140, 26, 100, 26));
    toDecimalButton = button(this, "Button1", QStringLiteral("-->"), QStringLiteral("В десятичную дробь"),
                     QRect(248, 25, 44, 28));
    toDmsButton = button(this, "Button2", QStringLiteral("<--"), QStringLiteral("В градусы, минуты, секунды"),
                     QRect(298, 25, 44, 28));
    decimalEdit = field(this, "Edit4", QStringLiteral("десятичная дробь"), QRect(350, 26, 121, 26));
    auto* note = new QLabel(QStringLiteral("Для з.д. и ю.ш. изменить знак дроби на '-'."), this);
    note->setObjectName(QStringLiteral("Label5"));
    note->setGeometry(8, 62, 463, 22);

    setTabOrder(degreesEdit, minutesEdit);
    setTabOrder(minutesEdit, secondsEdit);
    setTabOrder(secondsEdit, toDecimalButton);
    setTabOrder(toDecimalButton, toDmsButton);
    setTabOrder(toDmsButton, decimalEdit);
    degreesEdit->setFocus();

    onFieldExit(degreesEdit, [this] { onDegreesEdited(); });
    onFieldExit(minutesEdit, [this] { onMinutesEdited(); });
    onFieldExit(secondsEdit, [this] { onSecondsEdited(); });
    onFieldExit(decimalEdit, [this] { onDecimalEdited(); });
    connect(toDecimalButton, &QPushButton::clicked, this, [this] { onToDecimal(); });
    connect(toDmsButton, &QPushButton::clicked, this, [this] { onToDms(); });
}

// The dialog is modal and nothing opens above it, so within the program it
// becomes the active window exactly when it is shown; switching to another
// program and back keeps the numbers.
void CoordinatesDialog::showEvent(QShowEvent* e) {
    // A spontaneous show event comes from the window system, for example on restoring a minimized
    // window, and must not zero the numbers.
    if (!e->spontaneous()) resetValues();
    QDialog::showEvent(e);
}

void CoordinatesDialog::resetValues() { dmsDeg = dmsMin = dmsSec = dmsDecimal = 0; }

void CoordinatesDialog::onDegreesEdited() { dmsDeg = readField(degreesEdit); }
void CoordinatesDialog::onMinutesEdited() { dmsMin = readField(minutesEdit); }
void CoordinatesDialog::onSecondsEdited() { dmsSec = readField(secondsEdit); }
void CoordinatesDialog::onDecimalEdited() { dmsDecimal = readField(decimalEdit); }

void CoordinatesDialog::onToDecimal() {
    // 55, 30 and 36 give 0.01 + (0.5 + 55) = 55.51. Each part keeps its own sign, so -55 with 30
    // minutes gives -54.5; for west and south the label asks for the sign on the fraction.
    dmsDecimal = dmsSec / 3600 + (dmsMin / 60 + dmsDeg);
    decimalEdit->setText(general(dmsDecimal));
}

void CoordinatesDialog::onToDms() {
    // Read again here, so the split uses the text now in the field; a text that is no number makes
    // all three parts 0.
    dmsDecimal = readField(decimalEdit);
    // Truncation goes toward zero, so the parts share the sign of the fraction: -55.51 splits into
    // -55, -30 and about -36, which onToDecimal() adds back to -55.51.
    dmsDeg = std::trunc(dmsDecimal);
    dmsMin = std::trunc((dmsDecimal - std::trunc(dmsDecimal)) * 60);
    dmsSec = (dmsDecimal - dmsDeg - dmsMin / 60) * 3600;
    degreesEdit->setText(general(dmsDeg));
    minutesEdit->setText(general(dmsMin));
    secondsEdit->setText(general(dmsSec));
}

}  // namespace lks
