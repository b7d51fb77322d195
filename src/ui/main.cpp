// lks: the desktop window.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <filesystem>

#include "files/config.hpp"
#include "ui/form1.hpp"
#include "ui/map_view.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationDisplayName(QStringLiteral("Линкстар  (LKS) v1.01"));
    // Qt's own buttons and dialogs in Russian ("Отмена", "Открыть", …).
    QTranslator qtBase;
    if (qtBase.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);

    lks::TForm1 form;
    // The last data of the window and the GeoData folder, when there are.
    form.command([&] {
        if (std::filesystem::exists(lks::kGeoDataConfigFileName))
            form.geoDataPath = lks::readGeoDataConfig(lks::kGeoDataConfigFileName);
        if (std::filesystem::exists(lks::kConfigFileName)) lks::readConfigFile(lks::kConfigFileName, form.initialData);
    });
    form.MapView1->setProvider(form.initialData.mapProvider.empty()
                                   ? QStringLiteral("OpenStreetMap Standard")
                                   : QString::fromStdString(form.initialData.mapProvider));
    form.MapView1->setCachePath(QString::fromStdString(form.geoDataPath) + QStringLiteral("Cache/"));
    form.MapView1->setCacheOnDisk(true);
    form.MapView1->setActive(true);
    form.SetID();
    form.ClearAll();
    form.show();
    return app.exec();
}
