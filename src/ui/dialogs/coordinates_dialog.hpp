// Coordinate conversion "Пересчет координат": degrees, minutes, seconds
// and decimal degrees.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lks {

class CoordinatesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CoordinatesDialog(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // degrees
    QLineEdit* Edit2 = nullptr;  // minutes
    QLineEdit* Edit3 = nullptr;  // seconds
    QLineEdit* Edit4 = nullptr;  // decimal degrees
    QPushButton* Button1 = nullptr;  // "-->"
    QPushButton* Button2 = nullptr;  // "<--"

    double dmsDeg = 0;
    double dmsMin = 0;
    double dmsSec = 0;
    double dmsDecimal = 0;

    void FormActivate();
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace lks
