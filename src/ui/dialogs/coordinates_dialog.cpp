#include "ui/dialogs/coordinates_dialog.hpp"

#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/field_exit.hpp"

namespace lks {

namespace {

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
    b->setAutoDefault(false);
    return b;
}

QString general(double v) { return QString::fromStdString(formatGeneral(v)); }

}  // namespace

CoordinatesDialog::CoordinatesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Пересчет координат"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(479, 94);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Edit1 = field(this, "Edit1", QStringLiteral("град"), QRect(8, 26, 60, 26));
    Edit2 = field(this, "Edit2", QStringLiteral("мин"), QRect(74, 26, 60, 26));
    Edit3 = field(this, "Edit3", QStringLiteral("сек"), QRect(140, 26, 100, 26));
    Button1 = button(this, "Button1", QStringLiteral("-->"), QStringLiteral("В десятичную дробь"),
                     QRect(248, 25, 44, 28));
    Button2 = button(this, "Button2", QStringLiteral("<--"), QStringLiteral("В градусы, минуты, секунды"),
                     QRect(298, 25, 44, 28));
    Edit4 = field(this, "Edit4", QStringLiteral("десятичная дробь"), QRect(350, 26, 121, 26));
    auto* note = new QLabel(QStringLiteral("Для з.д. и ю.ш. изменить знак дроби на '-'."), this);
    note->setObjectName(QStringLiteral("Label5"));
    note->setGeometry(8, 62, 463, 22);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit4);
    Edit1->setFocus();

    onFieldExit(Edit1, [this] { Edit1Exit(); });
    onFieldExit(Edit2, [this] { Edit2Exit(); });
    onFieldExit(Edit3, [this] { Edit3Exit(); });
    onFieldExit(Edit4, [this] { Edit4Exit(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// The dialog is modal and nothing opens above it, so within the program it
// becomes the active window exactly when it is shown; switching to another
// program and back keeps the numbers.
void CoordinatesDialog::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) FormActivate();
    QDialog::showEvent(e);
}

void CoordinatesDialog::FormActivate() { dmsDeg = dmsMin = dmsSec = dmsDecimal = 0; }

void CoordinatesDialog::Edit1Exit() { dmsDeg = parseLenient(Edit1->text().toStdString()); }
void CoordinatesDialog::Edit2Exit() { dmsMin = parseLenient(Edit2->text().toStdString()); }
void CoordinatesDialog::Edit3Exit() { dmsSec = parseLenient(Edit3->text().toStdString()); }
void CoordinatesDialog::Edit4Exit() { dmsDecimal = parseLenient(Edit4->text().toStdString()); }

void CoordinatesDialog::Button1Click() {
    dmsDecimal = dmsSec / 3600 + (dmsMin / 60 + dmsDeg);
    Edit4->setText(general(dmsDecimal));
}

void CoordinatesDialog::Button2Click() {
    dmsDecimal = parseLenient(Edit4->text().toStdString());
    dmsDeg = std::trunc(dmsDecimal);
    dmsMin = std::trunc((dmsDecimal - std::trunc(dmsDecimal)) * 60);
    dmsSec = (dmsDecimal - dmsDeg - dmsMin / 60) * 3600;
    Edit1->setText(general(dmsDeg));
    Edit2->setText(general(dmsMin));
    Edit3->setText(general(dmsSec));
}

}  // namespace lks
