// Decibel converter "Децибелы": one power in dBm, mW, dBW, W and as the
// voltage across 50 ohms in µV.
#pragma once
#include <QHash>
#include <QString>
#include <QDialog>
#include <string>

class QLineEdit;

namespace lks {

// Fixed notation with `decimals` decimals after rounding to at most
// `precision` significant digits; scientific when the integer part needs
// more digits than that.
std::string formatFixedPrecision(double v, int precision, int decimals);
// Scientific notation with 4 significant digits and at least two exponent
// digits: 1.000E+00, 1.000E-03.
std::string formatSci4(double v);

class DecibelsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DecibelsDialog(QWidget* parent = nullptr);

    QLineEdit* dbmEdit = nullptr;  // dBm
    QLineEdit* mwEdit = nullptr;  // mW
    QLineEdit* dbwEdit = nullptr;  // dBW
    QLineEdit* wattEdit = nullptr;  // W
    QLineEdit* microvoltEdit = nullptr;  // µV

    double pwrDbm = 0;
    double pwrMw = 0;
    double pwrDbw = 0;
    double pwrW = 0;
    double pwrUv = 0;

    void onDbmEdited();
    void onMwEdited();
    void onDbwEdited();
    void onWattEdited();
    void onMicrovoltEdited();

private:
    // Stores a conversion when every unit has a value; false leaves all as it was.
    bool take(QLineEdit* edit, double dbm, double mw, double dbw, double w, double uv);
    void refuse(QLineEdit* edit);
    // Shows the power taken in the fields other than `edited` and remembers the five texts.
    void showTaken(const QLineEdit* edited, int uvDecimals);
    void remember();
    QHash<QLineEdit*, QString> shown_;  // the texts of the last conversion
};

}  // namespace lks
