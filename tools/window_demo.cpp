// lks-window-demo: the main window on an initial-data file, with the terrain
// loaded and the calculation run as a user would do it, optionally saving a
// picture of the window and quitting.
//
//   lks-window-demo FILE.dat --geodata DIR [--heightmap] [--zones 1|2|12]
//                   [--mast M] [--gain DBI] [--cursor X,Y] [--grab OUT.png]
//                   [--radio TEXT] [--modes] [--grab-modes MODES.png]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPushButton>
#include <cstdio>

#include "files/initial_data_file.hpp"
#include "ui/main_window.hpp"
#include "ui/modes_panel.hpp"
#include "ui/map/map_view.hpp"
#include "ui/prompts.hpp"
#include "ui/map/map_view.hpp"
#include "ui/qt_translations.hpp"

namespace {

// Waits for one of the window's signals.
template <typename Signal>
bool waitFor(lks::MainWindow& form, Signal signal) {
    QEventLoop loop;
    bool result = false;
    QObject::connect(&form, signal, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    loop.exec();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LKS"));
    lks::installQtTranslations();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The main window on an initial-data file: load, calculate, show."));
    cli.addHelpOption();
    cli.addPositionalArgument("FILE.dat", "Initial-data file.");
    const QCommandLineOption geoOpt("geodata", "The GeoData folder.", "DIR");
    const QCommandLineOption heightOpt("heightmap", "Tick \"Карта высот\".");
    const QCommandLineOption zonesOpt("zones", "Zones to tick: 1, 2 or 12.", "Z", "");
    const QCommandLineOption mastOpt("mast", "Antenna height of both stations, m.", "M");
    const QCommandLineOption gainOpt("gain", "Antenna gain of both stations, dBi.", "DBI");
    const QCommandLineOption cursorOpt("cursor", "Read-outs at this pixel of the map.", "X,Y", "");
    const QCommandLineOption grabOpt("grab", "Save a picture of the window to FILE and quit.", "FILE");
    const QCommandLineOption radioOpt("radio", "Choose the first radio of \"Радиостанция\" whose name holds TEXT.",
                                      "TEXT");
    const QCommandLineOption modesOpt("modes", "Open \"Пропускная способность\" after the run.");
    const QCommandLineOption grabModesOpt("grab-modes", "Save a picture of the modes window to FILE.", "FILE");
    cli.addOptions({geoOpt, heightOpt, zonesOpt, mastOpt, gainOpt, cursorOpt, grabOpt, radioOpt, modesOpt, grabModesOpt});
    cli.process(app);
    if (cli.positionalArguments().size() != 1 || !cli.isSet(geoOpt)) cli.showHelp(2);

    lks::MainWindow form;
    if (cli.isSet(grabOpt)) {
        // Nothing may wait for a click: messages go to stderr.
        static lks::ConsolePrompts console;
        lks::setPrompts(&console);
    }
    try {
        lks::readInitialDataFile(cli.positionalArguments().front().toStdString(), form.session().initialData);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lks-window-demo: %s\n", e.what());
        return 1;
    }
    for (int n = 1; n <= 2; ++n) {
        if (cli.isSet(mastOpt)) form.session().initialData.station[n].antHeightM = cli.value(mastOpt).toDouble();
        if (cli.isSet(gainOpt)) form.session().initialData.station[n].antGainDbi = cli.value(gainOpt).toDouble();
    }
    form.session().geoDataPath = cli.value(geoOpt).toStdString();
    if (!form.session().geoDataPath.empty() && form.session().geoDataPath.back() != '/') form.session().geoDataPath += '/';
    form.centralWidget()->findChild<lks::MapView*>("MapView1")->setProvider(QString::fromStdString(form.session().initialData.mapProvider));
    form.showInitialData();
    form.clearAll();
    form.show();
    if (cli.isSet(radioOpt)) {
        auto* box = form.centralWidget()->findChild<QComboBox*>("radioBox");
        const int k = box->findText(cli.value(radioOpt), Qt::MatchContains);
        if (k < 0) {
            std::fprintf(stderr, "lks-window-demo: no radio \"%s\" for these frequencies\n", qPrintable(cli.value(radioOpt)));
            return 1;
        }
        box->setCurrentIndex(k);
    }

    form.centralWidget()->findChild<QPushButton*>("Button1")->click();
    if (!waitFor(form, &lks::MainWindow::loadFinished)) return 1;
    form.centralWidget()->findChild<QCheckBox*>("CheckBox1")->setChecked(cli.isSet(heightOpt));
    form.centralWidget()->findChild<QCheckBox*>("CheckBox2")->setChecked(cli.value(zonesOpt).contains('1'));
    form.centralWidget()->findChild<QCheckBox*>("CheckBox3")->setChecked(cli.value(zonesOpt).contains('2'));
    form.centralWidget()->findChild<QPushButton*>("Button2")->click();
    if (!waitFor(form, &lks::MainWindow::runFinished)) return 1;

    const QStringList xy = cli.value(cursorOpt).split(',');
    if (xy.size() == 2) {
        const QPoint p(xy[0].toInt(), xy[1].toInt());
        if (cli.isSet(heightOpt))
            form.onHeightMapMouseMove(p);
        else
            form.onMapMouseMove(p);
    }
    auto* modes = form.findChild<lks::ModesView*>("modesView");
    if (cli.isSet(modesOpt) || cli.isSet(grabModesOpt)) modes->showOver(&form);
    if (cli.isSet(grabModesOpt)) {
        QApplication::processEvents();
        if (!modes->grab().save(cli.value(grabModesOpt))) {
            std::fprintf(stderr, "lks-window-demo: cannot write %s\n", qPrintable(cli.value(grabModesOpt)));
            return 1;
        }
    }
    if (!cli.isSet(grabOpt)) {
        form.centralWidget()->findChild<QPushButton*>("Button2")->setFocus();
        return app.exec();
    }
    // The picture without a focus mark: no control has the focus.
    QApplication::processEvents();
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    for (QLineEdit* e : form.findChildren<QLineEdit*>()) e->deselect();
    if (!form.grab().save(cli.value(grabOpt))) {
        std::fprintf(stderr, "lks-window-demo: cannot write %s\n", qPrintable(cli.value(grabOpt)));
        return 1;
    }
    return 0;
}
