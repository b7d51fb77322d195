// Settings dialog "Настройки": the GeoData folder (chosen at start-up) and
// the user's radio catalogue.
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace lks {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `geoDataPath`, which must outlive the dialog. geoData.cfg and
    // radios.cfg are written into the working folder; the catalogue starts
    // as radios.cfg names it.
    explicit SettingsDialog(std::string& geoDataPath, QWidget* parent = nullptr);

    QLabel* pathLabel = nullptr;
    QPushButton* chooseButton = nullptr;  // "Выбрать"
    QPushButton* saveButton = nullptr;  // "Сохранить"
    // "Каталог радиостанций": the file's name, or that the shipped one alone is used.
    QLabel* catalogueCaption = nullptr;
    QLabel* catalogueLabel = nullptr;
    QPushButton* catalogueButton = nullptr;       // "Файл…"
    QPushButton* catalogueClearButton = nullptr;  // "Встроенный"
    std::string cataloguePath;                    // empty: the shipped catalogue alone

    // "Выбрать": the folder dialog; a chosen folder becomes the path,
    // ended by the separator. A cancelled choice changes nothing.
    void onChoose();
    // "Файл…": a CSV file as the user's catalogue (cancelled: nothing changes).
    void onChooseCatalogue();
    // "Сохранить": writes geoData.cfg and, when the catalogue was changed,
    // radios.cfg (removed without a catalogue) and closes; a write error
    // keeps the dialog open.
    void onSave();

private:
    void showCatalogue();
    std::string& geoDataPath_;
    std::string readCataloguePath_;  // as radios.cfg named it when the dialog opened
};

// The user's catalogue as radios.cfg in the working folder names it; empty
// without the file. FileOpenError when it cannot be read.
std::string readRadioCatalogueSetting();

}  // namespace lks
