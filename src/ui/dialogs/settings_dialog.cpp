#include "ui/dialogs/settings_dialog.hpp"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "common/error.hpp"
#include "files/config.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/prompts.hpp"

namespace lks {

SettingsDialog::SettingsDialog(std::string& geoDataPath, QWidget* parent) : QDialog(parent), geoDataPath_(geoDataPath) {
    frameDialog(this, "Form7", QStringLiteral("Настройки"), 189, 83);

    pathLabel = new QLabel(QStringLiteral("Папка GeoData"), this);
    pathLabel->setObjectName(QStringLiteral("Label1"));
    pathLabel->setGeometry(8, 8, 173, 20);
    pathLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    pathLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));

    chooseButton = new QPushButton(QStringLiteral("Выбрать"), this);
    chooseButton->setObjectName(QStringLiteral("Button1"));
    chooseButton->setAccessibleName(QStringLiteral("Выбрать папку GeoData"));
    chooseButton->setGeometry(8, 40, 84, 30);
    chooseButton->setAutoDefault(false);

    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setObjectName(QStringLiteral("Button2"));
    saveButton->setAccessibleName(QStringLiteral("Сохранить папку GeoData"));
    saveButton->setGeometry(97, 40, 84, 30);
    saveButton->setAutoDefault(false);

    connect(chooseButton, &QPushButton::clicked, this, [this] { onChoose(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { onSave(); });
}

void SettingsDialog::onChoose() {
    const QString start = QString::fromStdString(geoDataPath_);
    const QString folder = prompts().existingFolder(this, QStringLiteral("Папка GeoData"), start);
    if (folder.isEmpty()) return;
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator())) path += QDir::separator();
    geoDataPath_ = path.toStdString();
}

void SettingsDialog::onSave() {
    try {
        writeGeoDataConfig(kGeoDataConfigFileName, geoDataPath_);
    } catch (const std::exception& e) {
        prompts().error(this, QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

}  // namespace lks
