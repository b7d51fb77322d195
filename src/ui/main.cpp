// lks: the desktop window.
#include <QApplication>
#include <clocale>
#include <filesystem>

#include "files/config.hpp"
#include "ui/form1.hpp"
#include "ui/map_view.hpp"
#include "ui/qt_translations.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("LKS"));
    // Qt's own buttons and dialogs in Russian ("Отмена", "Открыть", …).
    lks::installQtTranslations();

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
