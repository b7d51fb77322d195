#include "ui/dialogs/settings_dialog.hpp"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "common/error.hpp"
#include "files/config.hpp"
#include "ui/prompts.hpp"

namespace lks {

SettingsDialog::SettingsDialog(std::string& geoDataPath, QWidget* parent) : QDialog(parent), geoDataPath_(geoDataPath) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Настройки"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(189, 83);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("Папка GeoData"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 173, 20);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label1->setStyleSheet(QStringLiteral("font-weight: bold;"));

    Button1 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Выбрать папку GeoData"));
    Button1->setGeometry(8, 40, 84, 30);
    Button1->setAutoDefault(false);

    Button2 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(QStringLiteral("Сохранить папку GeoData"));
    Button2->setGeometry(97, 40, 84, 30);
    Button2->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void SettingsDialog::Button1Click() {
    const QString start = QString::fromStdString(geoDataPath_);
    const QString folder = prompts().existingFolder(this, QStringLiteral("Папка GeoData"), start);
    if (folder.isEmpty()) return;
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator())) path += QDir::separator();
    geoDataPath_ = path.toStdString();
}

void SettingsDialog::Button2Click() {
    try {
        writeGeoDataConfig(kGeoDataConfigFileName, geoDataPath_);
    } catch (const std::exception& e) {
        prompts().error(this, QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

}  // namespace lks
