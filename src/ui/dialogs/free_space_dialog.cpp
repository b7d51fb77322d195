/*
 * Computes the free-space loss for a frequency and a distance typed by the user. Leaving a field
 * stores its number when it is in range and 0 otherwise; as 0 lies outside both ranges, it marks a
 * missing input. The button works from the stored numbers, not from the texts, and shows a loss
 * only when both are in range.
 */
#include "ui/dialogs/free_space_dialog.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/field_exit.hpp"
#include "ui/field_number.hpp"
#include "ui/panel_style.hpp"

namespace lks {

namespace {

// The hints in the constructor spell out these limits as text, so both have to change together.
constexpr double kFreqMinGHz = 0.03, kFreqMaxGHz = 1000;
constexpr double kDistMinKm = 0.01, kDistMaxKm = 1000;

const QString kResultCaption = QStringLiteral("Ослабление");

// Both ends are included, and a NaN fails the comparisons.
bool freqOk(double f) { return f >= kFreqMinGHz && f <= kFreqMaxGHz; }
bool distOk(double d) { return d >= kDistMinKm && d <= kDistMaxKm; }

// An input field under its caption, with its range as the hint.
QLineEdit* field(QWidget* parent, const char* name, const QString& header, const QRect& captionRect,
                 const QRect& editRect, const QString& hint) {
    auto* l = new QLabel(header, parent);
    l->setGeometry(captionRect);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(editRect);
    e->setToolTip(hint);
    e->setAccessibleName(header);
    e->setAccessibleDescription(hint);
    l->setBuddy(e);
    return e;
}

}  // namespace

// Free-space basic transmission loss (ITU-R P.525, § 2.2), GHz and km.
double freeSpaceLossDb(double freqGHz, double distKm) {
    // 10 GHz over 10 km gives 20 + 92.442 + 20 = 132.442 dB, shown as 132.4. Both arguments must
    // be above zero for the logarithms; onCalculate() ensures that by its range checks.
    return 20.0 * std::log10(freqGHz) + 92.442 + 20.0 * std::log10(distKm);
}

FreeSpaceDialog::FreeSpaceDialog(QWidget* parent) : QDialog(parent) {
    frameDialog(this, "Form4", QStringLiteral("Ослабление в свободном пространстве"), 411, 77);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    freqEdit = field(this, "Edit1", QStringLiteral("Частота, ГГц"), QRect(8, 4, 92, 20), QRect(8, 26, 84, 26),
                     QStringLiteral("от 0.03 до 1000 ГГц"));
    distEdit = field(this, "Edit2", QStringLiteral("Расстояние, км"), QRect(100, 4, 120, 20), QRect(100, 26, 84, 26),
                     QStringLiteral("от 0.01 до 1000 км"));

    calcButton = new QPushButton(QStringLiteral("Расчет"), this);
    calcButton->setObjectName(QStringLiteral("Button1"));
    calcButton->setAccessibleName(calcButton->text());
    calcButton->setGeometry(190, 25, 62, 28);
    // Keeps Enter in a field from pressing the button as the dialog's automatic default.
    calcButton->setAutoDefault(false);

    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("Label3"));
    resultLabel->setGeometry(256, 14, 154, 50);
    resultLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 28px;"));
    showValue(resultLabel, kResultCaption, QString());

    onFieldExit(freqEdit, [this] { onFreqEdited(); });
    onFieldExit(distEdit, [this] { onDistEdited(); });
    connect(calcButton, &QPushButton::clicked, this, [this] { onCalculate(); });
}

// A field left: its number is taken when in range (and the text tidied),
// otherwise the field and the result are cleared.
void FreeSpaceDialog::takeField(QLineEdit* edit, double& value, bool (*inRange)(double)) {
    // A text that is no number becomes 0 and so fails the range test like any other value outside
    // it. `value` is the member itself, already overwritten at this point.
    value = fieldNumber(edit->text()).value_or(0);
    if (inRange(value)) {
        edit->setText(normalizedFieldText(edit->text()));
        return;
    }
    // Drops an out-of-range number such as 2000 GHz, so that onCalculate() cannot use it after the
    // field is cleared.
    value = 0;
    edit->clear();
    showValue(resultLabel, kResultCaption, QString());
}

void FreeSpaceDialog::onFreqEdited() { takeField(freqEdit, fsFreqGHz, freqOk); }

void FreeSpaceDialog::onDistEdited() { takeField(distEdit, fsDistKm, distOk); }

void FreeSpaceDialog::onCalculate() {
    // Both are tested because a field not yet filled in has left its member at 0.
    if (freqOk(fsFreqGHz) && distOk(fsDistKm))
        showValue(resultLabel, kResultCaption,
                  QString::fromStdString(formatFixed(freeSpaceLossDb(fsFreqGHz, fsDistKm), 1)) + QStringLiteral(" дБ"));
    else
        showValue(resultLabel, kResultCaption, QString());
}

}  // namespace lks
