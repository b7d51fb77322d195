// Settings dialog "Настройки": the GeoData folder (asked for at start-up
// when missing, changed here at any time), the user's radio catalogue and
// the propagation model.
#pragma once
#include <QDialog>
#include <string>

#include "link/loss_model.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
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
    QLineEdit* folderEdit = nullptr;      // the current GeoData folder, read only
    QPushButton* chooseButton = nullptr;  // "Выбрать"
    QPushButton* saveButton = nullptr;  // "Сохранить"
    // "Каталог радиостанций": the file's name, or that the shipped one alone is used.
    QLabel* catalogueCaption = nullptr;
    QLabel* catalogueLabel = nullptr;
    QPushButton* catalogueButton = nullptr;       // "Файл…"
    QPushButton* catalogueClearButton = nullptr;  // "Встроенный"
    std::string cataloguePath;                    // empty: the shipped catalogue alone
    // A chosen catalogue that does not read: the error icon and the loader's message.
    QLabel* catalogueErrorIcon = nullptr;
    QLabel* catalogueError = nullptr;
    // "Модель распространения": "подмодель 1" (index 0, the default) or the
    // full model (index 1); saved in the window's own settings.
    QLabel* modelCaption = nullptr;
    QComboBox* modelCombo = nullptr;
    PropagationModel chosenModel() const;

    // "Выбрать": the folder dialog; a chosen folder becomes the path,
    // ended by the separator. A cancelled choice changes nothing.
    void onChoose();
    // "Файл…": a CSV file as the user's catalogue, read at once; one that
    // does not read is refused with its error shown and the catalogue kept
    // (cancelled: nothing changes).
    void onChooseCatalogue();
    // "Сохранить": writes geoData.cfg and, when the catalogue was changed,
    // radios.cfg (removed without a catalogue), keeps the model in the
    // window's settings (QSettings) and closes; a write error keeps the
    // dialog open.
    void onSave();

private:
    void showFolder();
    void showCatalogue();
    void showCatalogueError(const QString& error);  // empty: none
    std::string& geoDataPath_;
    std::string readCataloguePath_;  // as radios.cfg named it when the dialog opened
};

// The propagation model kept in the window's settings (QSettings key
// kPropagationModelSetting: "1" or "full"); sub-model 1 when unset or unknown.
inline constexpr const char* kPropagationModelSetting = "propagationModel";
PropagationModel readPropagationModelSetting();
void writePropagationModelSetting(PropagationModel model);

// The user's catalogue as radios.cfg in the working folder names it; empty
// without the file. FileOpenError when it cannot be read.
std::string readRadioCatalogueSetting();

}  // namespace lks
