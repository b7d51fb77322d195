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

    QLineEdit* freqEdit = nullptr;  // frequency, GHz
    QLineEdit* distEdit = nullptr;  // distance, km
    QPushButton* calcButton = nullptr;
    QLabel* resultLabel = nullptr;    // result

    double fsFreqGHz = 0;
    double fsDistKm = 0;

    void onFreqEdited();
    void onDistEdited();
    void onCalculate();

private:
    void takeField(QLineEdit* edit, double& value, bool (*inRange)(double));
};

}  // namespace lks
