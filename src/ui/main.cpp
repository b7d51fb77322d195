// lks: the desktop window.
#include <QApplication>
#include <clocale>

#include "ui/main_window.hpp"
#include "ui/logo.hpp"
#include "ui/qt_translations.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("LKS"));
    // Qt's own buttons and dialogs in Russian ("Отмена", "Открыть", …).
    lks::installQtTranslations();

    lks::MainWindow window;
    // Start-up: geoData.cfg, lks.cfg, the map; then the tool dialogs; then a
    // file given on the command line (a file manager opening a .dat file).
    QGuiApplication::setDesktopFileName(QStringLiteral("lks"));
    QApplication::setWindowIcon(lks::appIcon());
    window.startUp();
    window.createDialogs();
    window.show();
    window.openFromCommandLine(QCoreApplication::arguments());
    return app.exec();
}
