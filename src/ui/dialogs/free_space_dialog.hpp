// Free-space attenuation calculator "Ослабление в свободном пространстве".
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lks {

// Free-space loss, dB, for a frequency in GHz and a distance in km with the
// constant 92.442 of this program (ITU-R P.525 rounds it to 92.45).
double freeSpaceLossDb(double freqGHz, double distKm);

class FreeSpaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FreeSpaceDialog(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // frequency, GHz
    QLineEdit* Edit2 = nullptr;  // distance, km
    QPushButton* Button1 = nullptr;
    QLabel* Label3 = nullptr;    // result

    double fsFreqGHz = 0;
    double fsDistKm = 0;

    void Edit1Exit();
    void Edit2Exit();
    void Button1Click();
};

}  // namespace lks
