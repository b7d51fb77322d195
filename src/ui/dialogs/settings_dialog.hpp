// Settings dialog "Настройки": choosing the GeoData folder at start-up.
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace lks {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `geoDataPath`, which must outlive the dialog. geoData.cfg is
    // written into the working folder.
    explicit SettingsDialog(std::string& geoDataPath, QWidget* parent = nullptr);

    QLabel* pathLabel = nullptr;
    QPushButton* chooseButton = nullptr;  // "Выбрать"
    QPushButton* saveButton = nullptr;  // "Сохранить"

    // "Выбрать": the folder dialog; a chosen folder becomes the path,
    // ended by the separator. A cancelled choice changes nothing.
    void onChoose();
    // "Сохранить": writes geoData.cfg and closes; a write error keeps the
    // dialog open.
    void onSave();

private:
    std::string& geoDataPath_;
};

}  // namespace lks
