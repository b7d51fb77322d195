#include "ui/dialogs/free_space_dialog.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/field_exit.hpp"

namespace lks {

namespace {

constexpr double kFreqMinGHz = 0.03, kFreqMaxGHz = 1000;
constexpr double kDistMinKm = 0.01, kDistMaxKm = 1000;

bool freqOk(double f) { return f >= kFreqMinGHz && f <= kFreqMaxGHz; }
bool distOk(double d) { return d >= kDistMinKm && d <= kDistMaxKm; }

QLabel* caption(QWidget* parent, const QString& text, const QRect& g) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(g);
    return l;
}

}  // namespace

// Free-space basic transmission loss (ITU-R P.525, § 2.2), GHz and km.
double freeSpaceLossDb(double freqGHz, double distKm) {
    return 20.0 * std::log10(freqGHz) + 92.442 + 20.0 * std::log10(distKm);
}

FreeSpaceDialog::FreeSpaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Ослабление в свободном пространстве"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(411, 77);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    auto* l1 = caption(this, QStringLiteral("Частота, ГГц"), QRect(8, 4, 92, 20));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 26, 84, 26);
    Edit1->setToolTip(QStringLiteral("от 0.03 до 1000 ГГц"));
    Edit1->setAccessibleName(l1->text());
    Edit1->setAccessibleDescription(Edit1->toolTip());
    l1->setBuddy(Edit1);

    auto* l2 = caption(this, QStringLiteral("Расстояние, км"), QRect(100, 4, 120, 20));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(100, 26, 84, 26);
    Edit2->setToolTip(QStringLiteral("от 0.01 до 1000 км"));
    Edit2->setAccessibleName(l2->text());
    Edit2->setAccessibleDescription(Edit2->toolTip());
    l2->setBuddy(Edit2);

    Button1 = new QPushButton(QStringLiteral("Расчет"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    Button1->setGeometry(190, 25, 62, 28);
    Button1->setAutoDefault(false);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(256, 14, 154, 50);
    Label3->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 28px;"));
    Label3->setAccessibleName(QStringLiteral("Ослабление, дБ"));

    onFieldExit(Edit1, [this] { Edit1Exit(); });
    onFieldExit(Edit2, [this] { Edit2Exit(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void FreeSpaceDialog::Edit1Exit() {
    fsFreqGHz = parseLenient(Edit1->text().toStdString());
    if (!freqOk(fsFreqGHz)) {
        fsFreqGHz = 0;
        Edit1->clear();
        Label3->clear();
    }
}

void FreeSpaceDialog::Edit2Exit() {
    fsDistKm = parseLenient(Edit2->text().toStdString());
    if (!distOk(fsDistKm)) {
        fsDistKm = 0;
        Edit2->clear();
        Label3->clear();
    }
}

void FreeSpaceDialog::Button1Click() {
    if (freqOk(fsFreqGHz) && distOk(fsDistKm))
        Label3->setText(QString::fromStdString(formatFixed(freeSpaceLossDb(fsFreqGHz, fsDistKm), 1)) +
                        QStringLiteral(" дБ"));
    else
        Label3->clear();
}

}  // namespace lks
