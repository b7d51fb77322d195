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

    QLineEdit* degreesEdit = nullptr;  // degrees
    QLineEdit* minutesEdit = nullptr;  // minutes
    QLineEdit* secondsEdit = nullptr;  // seconds
    QLineEdit* decimalEdit = nullptr;  // decimal degrees
    QPushButton* toDecimalButton = nullptr;  // "-->"
    QPushButton* toDmsButton = nullptr;  // "<--"

    // The numbers the conversions work on. The edit handlers store them from the fields, and the
    // buttons update them along with the texts they write.
    double dmsDeg = 0;
    double dmsMin = 0;
    double dmsSec = 0;
    double dmsDecimal = 0;

    void resetValues();
    void onDegreesEdited();
    void onMinutesEdited();
    void onSecondsEdited();
    void onDecimalEdited();
    // Works from the three stored parts and does not read their fields.
    void onToDecimal();
    // Reads the decimal field itself before splitting it.
    void onToDms();

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace lks
