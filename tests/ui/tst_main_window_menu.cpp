// The main menu of the window: start-up and shut-down, initial-data files,
// presets, providers, the report, the GeoJSON export, the tool dialogs and
// the help, with the message boxes and file dialogs answered by a recorder.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "files/config.hpp"
#include "files/initial_data_file.hpp"
#include "files/report.hpp"
#include "ui/dialogs/obstacles_dialog.hpp"
#include "ui/window_test_util.hpp"
#include "ui/prompt_recorder.hpp"

using namespace lks;
using namespace lks::windowtest;
using lks::test::PromptRecorder;

namespace {

// The window's own boxes and the dialogs' go to one recorder.
void attach(MainWindow&, PromptRecorder& rec, bool confirmAnswer = true) { rec.confirmAnswer = confirmAnswer; }

// Runs the test in a fresh working folder.
class WorkingFolder {
public:
    // The folder dir_ is declared first, so it exists before the body runs, while old_ still takes
    // the path that was current before the switch.
    WorkingFolder() : old_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        // This relative path is made after the switch, so ID lies in the temporary folder. Saving
        // and opening propose it as their starting folder.
        QDir().mkpath("ID");
    }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time QTemporaryDir deletes it. Nested instances unwind in turn: an inner one returns
    // to the folder of the outer one.
    ~WorkingFolder() { QDir::setCurrent(old_); }
    // An empty name gives the folder itself, without a final separator; tests that need one append
    // "/" themselves. A name is only joined to the folder, so the result may name something that
    // does not exist.
    QString path(const QString& name = QString()) const { return name.isEmpty() ? dir_.path() : dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString old_;
};

// Binary mode keeps the CR LF line ends that the report is split on. A file that cannot be opened
// gives an empty string, not an error.
std::string readAll(const QString& path) {
    std::ifstream f(path.toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The lookup is by object name, not by the visible text, and gives null for an unknown name. The
// tests use the result directly, so a renamed action must be renamed here too.
QAction* action(MainWindow& form, const char* name) {
    return form.findChild<QAction*>(QString::fromLatin1(name));
}

// Two sets of data count as equal when they would be written as the same file text. Differences
// smaller than the written precision are therefore ignored, and so is anything formatInitialData
// leaves out.
bool sameData(const InitialData& a, const InitialData& b) { return formatInitialData(a) == formatInitialData(b); }

// Month and day are not padded with zeros: month 3 and day 5 give "-3-5" after the year. The
// expected file names are built with this form.
std::string todayPart() {
    const ReportDate d = todayReportDate();
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// The numbers between the tags of one report line.
QList<double> numbersOf(const std::string& line) {
    QList<double> out;
    const QString s = QString::fromStdString(line);
    // The number must fill the whole space between ">" and "<", so ">12.5<" is taken while ">12.5
    // dB<" and empty cells are skipped. The object is static so that the pattern is compiled once.
    static const QRegularExpression cell(QStringLiteral(">(-?[0-9.E+-]+)<"));
    auto it = cell.globalMatch(s);
    while (it.hasNext()) out << it.next().captured(1).toDouble();
    return out;
}

// Counts the margins of one station that zoneCovered accepts. The GeoJSON test expects one
// exported point for each of them.
int covered(const ZoneGrid& z, int station) {
    int n = 0;
    for (double m : z.margins(station)) n += zoneCovered(m);
    return n;
}

// A file cut after line 19 (polarization), every line ended by CR LF.
std::string first19Lines(const InitialData& d) {
    const std::string all = formatInitialData(d);
    std::size_t pos = 0;
    // Each pass moves pos just behind the next line end, so after 19 passes it is the length of
    // the first 19 lines with their CR LF. The text must have that many line ends: at npos the + 2
    // would wrap to 1 and the search would start again near the beginning.
    for (int k = 0; k < 19; ++k) pos = all.find("\r\n", pos) + 2;
    return all.substr(0, pos);
}

// Binary mode writes the bytes as given, so a text cut at CR LF is not changed on any platform. An
// existing file is replaced, and a failure to open goes unreported.
void writeText(const QString& path, const std::string& text) {
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << text;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each row of a
// data-driven one. The window from init() has not run startUp(), so a test that needs the start-up
// sequence calls it itself. Tests that need a window to be destroyed midway, or several in turn,
// build their own on the stack.
class TestMainWindowMenu : public QObject {
    Q_OBJECT
private slots:
    // No test asks the real tile servers: the discard port refuses at once.
    void initTestCase() { qputenv("LKS_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png"); }
    // Every test in a fresh working folder, with a recorder and a new window.
    void init() {
        // The folder comes first so that the window is built with the temporary folder as the
        // current one, and the recorder exists before the window does.
        folder_ = std::make_unique<WorkingFolder>();
        recorder_ = std::make_unique<PromptRecorder>();
        window_ = std::make_unique<MainWindow>();
    }
    void cleanup() {
        // The reverse of init(): the window goes while its recorder and its working folder still
        // exist, and the folder is left and deleted last.
        window_.reset();
        recorder_.reset();
        folder_.reset();
    }
    void menuAsListed();
    void startUpInAnEmptyFolder();
    void startUpChoosingGeoDataInTheSettings();
    void startUpTakesTheFolderWithoutItsSeparator();
    void startUpWithConfigurationAndCloseWritesItBack();
    void presetThenCloseThenReadBack();
    void closeWhenLksCfgCannotBeWritten();
    void saveProposesNameInIdAndWrites();
    void saveProposesAFolderThatExistsOrTheFileOpened();
    void openReadsFileAndRefreshes();
    // Qt Test pairs this slot with the test of the same name without "_data", and runs that test
    // once for each row added here.
    void openFileWithZoomOutsideTheLevels_data();
    void openFileWithZoomOutsideTheLevels();
    void openNineteenLineFileStopsAtLine20();
    void openCancelledOrUnreadable();
    void commandLineFileOpensAfterStartUp();
    void providerItemsKeepTheLink();
    void toolDialogsAreModalAndObstaclesFilled();
    void commandLinePathMissingOrAFolder_data();
    void commandLinePathMissingOrAFolder();
    void helpOpensTheGuideOnlyWhenPresent();
    void reportAndGeoJsonAfterARun();
    void reportOfAPresetTakesTheMapPicture();

private:
    // The members stand in the order init() fills them, so plain destruction would also take the
    // window first and the folder last.
    std::unique_ptr<WorkingFolder> folder_;
    std::unique_ptr<PromptRecorder> recorder_;
    std::unique_ptr<MainWindow> window_;
};

void TestMainWindowMenu::menuAsListed() {
    MainWindow& form = *window_;
    // The empty strings stand for separators, whose text is empty, so their places in the menu are
    // compared as well.
    const QList<QPair<QString, QStringList>> expected = {
        {"Файл",
         {"Открыть файл ИД", "Сохранить файл ИД", "Сохранить отчет", "Выход", "Экспорт в GeoJSON", "",
          "Открыть сеть…", "Сохранить сеть", "Сохранить сеть как…", "Записать трассу в сеть",
          "Экспорт сети в KML/KMZ", "Экспорт сети в GeoJSON"}},
        {"Типовые ИД", {"МВ", "ДМВ", "СМВ", "ММВ"}},
        {"Провайдер", {"OpenStreetMap Standard", "Google Maps", "Google Satellite", "Virtual Earth Bing"}},
        {"Инструменты",
         {"Дополнительные препятствия", "Пересчет координат", "Ослабление в свободном пространстве", "Децибелы",
          "Подбор высот антенн", "",
          "Станция 1 в центр карты", "Станция 2 в центр карты", "", "Настройки…"}},
        {"Справка", {"Краткое руководство", "О программе"}},
    };
    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    // Every menu and item has an Alt mnemonic, no two alike in one menu.
    auto mnemonic = [](const QString& text) {
        // Gives the character after the first "&" in lower case, so "&Файл" gives "ф" and letters
        // differing only in case count as the same key. Without "&", or with "&" as the last
        // character, the result is a null QChar, which the callers treat as a missing mnemonic.
        const qsizetype k = text.indexOf(QLatin1Char('&'));
        return k < 0 || k + 1 >= text.size() ? QChar() : text[k + 1].toLower();
    };
    // Collects the letters already used in the menu bar; the list inside the loop does the same
    // for one menu, since the same letter may be used again in another menu.
    QString barLetters;
    for (int m = 0; m < menus.size(); ++m) {
        QCOMPARE(QString(menus[m]->text()).remove(QLatin1Char('&')), expected[m].first);
        const QChar bar = mnemonic(menus[m]->text());
        QVERIFY2(!bar.isNull() && !barLetters.contains(bar), qPrintable(menus[m]->text()));
        barLetters += bar;
        const QList<QAction*> items = menus[m]->menu()->actions();
        QStringList texts;
        QString letters;
        for (QAction* a : items) {
            // The text is added before separators are skipped, so they take part in the comparison
            // with the expected list but need no mnemonic.
            texts << QString(a->text()).remove(QLatin1Char('&'));
            if (a->isSeparator()) continue;
            const QChar c = mnemonic(a->text());
            QVERIFY2(!c.isNull() && !letters.contains(c), qPrintable(a->text()));
            letters += c;
        }
        QCOMPARE(texts, expected[m].second);
    }
    // The comparisons above strip "&"; this one also fixes where the mnemonic stands.
    QCOMPARE(menus[0]->text(), QStringLiteral("&Файл"));
    // Shortcuts of opening, saving, leaving, the guide and placing the stations.
    const QList<QPair<const char*, QKeySequence>> keys = {
        {"MenuItem12", QKeySequence(Qt::CTRL | Qt::Key_O)},       {"MenuItem13", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"MenuItem15", QKeySequence(Qt::CTRL | Qt::Key_Q)},       {"MenuItem72", QKeySequence(Qt::Key_F1)},
        {"MenuItemStation1", QKeySequence(Qt::CTRL | Qt::Key_1)}, {"MenuItemStation2", QKeySequence(Qt::CTRL | Qt::Key_2)},
        {"MenuItem14", QKeySequence()},
    };
    for (const auto& [name, key] : keys) QCOMPARE(action(form, name)->shortcut(), key);
    // This shortcut belongs to a button on the page, not to a menu item, so it is not in the list
    // above.
    QCOMPARE(page(form).runButton()->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(action(form, "MenuItem12")->text(), QStringLiteral("&Открыть файл ИД"));
    QCOMPARE(action(form, "MenuItem71")->text(), QStringLiteral("&О программе"));
    QVERIFY(!page(form).geoJsonAction()->isEnabled());  // no run yet
}

// The three messages in order, the settings dialog between the second and
// the third, and the start values shown.
void TestMainWindowMenu::startUpInAnEmptyFolder() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    QStringList order;
    // The handler notes how many messages had been shown when the dialog came up, which is how the
    // order of boxes and dialogs is checked. Returning Rejected leaves the settings unsaved, so
    // geoData.cfg must not appear.
    rec.onModal = [&](QDialog* d) {
        order << "modal " + d->objectName() + " after " + QString::number(rec.messages.size());
        return int(QDialog::Rejected);
    };
    MainWindow& form = *window_;
    attach(form, rec);
    form.startUp();
    QCOMPARE(rec.infos(), (QStringList{"Файл geoData.cfg поврежден", "Выберите местоположение папки GeoData",
                                       "Файл поврежден"}));
    QCOMPARE(order, QStringList{"modal Form7 after 2"});
    QVERIFY(rec.errors().isEmpty());
    QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral("0"));
    QCOMPARE(page(form).latEdit(1)->text(), QStringLiteral("0.000000"));
    QCOMPARE(page(form).seasonBox()->currentText(), QStringLiteral("Лето"));
    QCOMPARE(page(form).polarizationBox()->currentText(), QStringLiteral("H"));
    for (QLabel* l : {page(form).heightReadout(), page(form).landCoverReadout(), page(form).marginReadout(1), page(form).marginReadout(2)}) QVERIFY(l->isHidden());
    // Zoom 0 is clamped by the view and taken back into the data.
    QVERIFY(page(form).mapView()->zoom() >= 1);
    // The map and the data must agree after start-up, or the next lks.cfg would store a level the
    // map does not show.
    QCOMPARE(form.session().initialData.mapZoom, page(form).mapView()->zoom());
    QVERIFY(!QFile::exists("geoData.cfg"));  // nothing chosen, nothing written
}

// "Выбрать" a folder, "Сохранить": geoData.cfg holds it and the map's
// cache lies in it; the next start asks nothing about GeoData.
void TestMainWindowMenu::startUpChoosingGeoDataInTheSettings() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    QDir().mkpath("Data/GeoData");
    // The answer is set before the first click because that click asks for the folder at once. The
    // second click saves, and d->result() hands the outcome of the dialog back as a real modal run
    // would.
    rec.onModal = [&](QDialog* d) {
        rec.fileAnswers = {wf.path("Data/GeoData")};
        d->findChild<QPushButton*>("Button1")->click();
        d->findChild<QPushButton*>("Button2")->click();
        return d->result();
    };
    {
        // The inner block destroys the first window before the second is built, so the second can
        // know the folder only from geoData.cfg.
        MainWindow form;
        attach(form, rec);
        form.startUp();
        QCOMPARE(rec.modalShown, QStringList{"Form7"});
        // The chosen folder was given without a final separator; the session holds it with one,
        // because paths such as the map's cache are formed by appending to it.
        QCOMPARE(QString::fromStdString(form.session().geoDataPath), wf.path("Data/GeoData") + "/");
        QCOMPARE(page(form).mapView()->cachePath(), wf.path("Data/GeoData") + "/Cache/");
    }
    QCOMPARE(QString::fromStdString(readGeoDataConfig("geoData.cfg")), wf.path("Data/GeoData") + "/");
    // Both windows report to the same recorder, so the first start's entries are dropped before
    // the second is checked.
    rec.messages.clear();
    rec.modalShown.clear();
    MainWindow again;
    attach(again, rec);
    again.startUp();
    // The first window was destroyed without close(), and closing is what writes lks.cfg, so this
    // one message is still expected.
    QCOMPARE(rec.infos(), QStringList{"Файл поврежден"});  // only lks.cfg is missing
    QVERIFY(rec.modalShown.isEmpty());
}

// geoData.cfg naming the folder without its final separator: the data
// paths formed from it are those of the folder.
void TestMainWindowMenu::startUpTakesTheFolderWithoutItsSeparator() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    QDir().mkpath("GeoData");
    // The path is written without the final "/" on purpose; the checks below expect the session to
    // have added it.
    writeGeoDataConfig("geoData.cfg", wf.path("GeoData").toStdString());
    MainWindow form;
    attach(form, rec);
    form.startUp();
    QVERIFY(rec.modalShown.isEmpty());
    QCOMPARE(form.session().geoDataPath, wf.path("GeoData").toStdString() + "/");
    QCOMPARE(page(form).mapView()->cachePath(), wf.path("GeoData") + "/Cache/");
}

void TestMainWindowMenu::startUpWithConfigurationAndCloseWritesItBack() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    QDir().mkpath("GeoData");
    // Here the path already ends in "/", and the check below shows that no second one is added.
    writeGeoDataConfig("geoData.cfg", wf.path("GeoData").toStdString() + "/");
    InitialData id;
    applyPreset(id, 3);  // "ММВ"
    id.mapProvider = "Google Satellite";
    writeConfigFile("lks.cfg", id);
    {
        MainWindow form;
        attach(form, rec);
        form.startUp();
        // With both configuration files present the start must be silent; the joined messages are
        // printed if it is not.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join("|")));
        QVERIFY(rec.modalShown.isEmpty());
        QCOMPARE(form.session().geoDataPath, wf.path("GeoData").toStdString() + "/");
        QCOMPARE(page(form).mapView()->cachePath(), wf.path("GeoData") + "/Cache/");
        QCOMPARE(page(form).mapView()->provider(), QStringLiteral("Google Satellite"));
        QCOMPARE(page(form).mapView()->zoom(), 13);
        QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral("42"));
        QCOMPARE(page(form).availabilityEdit()->text(), QStringLiteral("99.9"));
        QCOMPARE(form.session().initialData.mapZoom, 13);
        // Closing by the close box writes lks.cfg from the instance.
        QVERIFY(QFile::remove("lks.cfg"));
        form.show();
        QVERIFY(form.close());
    }
    InitialData back;
    readConfigFile("lks.cfg", back);
    // The data have gone from file to session and input fields and back to a file, so a value lost
    // or rounded differently on the way shows up here.
    QVERIFY(sameData(back, id));
}

void TestMainWindowMenu::presetThenCloseThenReadBack() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    InitialData expected;
    {
        MainWindow form;
        attach(form, rec);
        form.startUp();
        // Drops the start-up messages about the missing files, so that the check for no messages
        // further down covers just the preset and the exit.
        rec.messages.clear();
        // A non-zero entry is planted so that clearing the table can be told from a table that was
        // empty anyway.
        form.session().initialData.obstacles.start[2] = 4;  // the preset clears it
        action(form, "MenuItem9")->trigger();     // "СМВ"
        QCOMPARE(page(form).seasonBox()->currentText(), QStringLiteral("Зима"));
        QCOMPARE(page(form).polarizationBox()->currentText(), QStringLiteral("H"));
        QCOMPARE(page(form).latEdit(2)->text(), QStringLiteral("54.866200"));
        QCOMPARE(form.session().initialData.obstacles.start[2], 0.0);
        QCOMPARE(form.session().initialData.mapZoom, 11);
        QVERIFY(!form.terrainLoaded());
        // The copy is taken after the preset has been shown, so it includes whatever the display
        // put back into the data, and it outlives the window.
        expected = form.session().initialData;
        // Leaving through the menu must save as the close box does: no lks.cfg existed before this
        // step, and it is read back below.
        action(form, "MenuItem15")->trigger();  // "Выход"
        QVERIFY(rec.messages.isEmpty());
    }
    InitialData back;
    readConfigFile("lks.cfg", back);
    QVERIFY(sameData(back, expected));
    QCOMPARE(back.stationName[1], std::string("СМВ1"));
    QCOMPARE(back.station[2].freqGHz, 6.4);
}

// lks.cfg cannot be written: the error is told and the user may stay.
void TestMainWindowMenu::closeWhenLksCfgCannotBeWritten() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    // A folder takes the place of the file, so opening lks.cfg for writing fails. The subfolder
    // keeps it from being empty, so it cannot simply be removed as an empty folder either.
    QVERIFY(QDir().mkpath("lks.cfg/blocker"));
    MainWindow& form = *window_;
    // The answer false stands for the user choosing to stay, which must make close() return false
    // and leave the window visible.
    attach(form, rec, /*confirmAnswer=*/false);
    form.show();
    QVERIFY(!form.close());
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages[0].startsWith("confirm: "));
    QVERIFY(rec.messages[0].contains("lks.cfg"));
    QVERIFY(form.isVisible());
}

void TestMainWindowMenu::saveProposesNameInIdAndWrites() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    // The proposed file name is built from the two station names, so the preset has to be in place
    // before saving.
    applyPreset(form.session().initialData, 0);  // МВ1, МВ2
    rec.fileAnswers = {wf.path("ID/link")};  // typed without ".dat": used as typed
    action(form, "MenuItem13")->trigger();
    QCOMPARE(rec.fileQuestions.size(), 1);
    // The recorder notes a file question as kind, proposed path and filter, parted by "|". The
    // whole text is compared, so folder, name, date and filter are all fixed here.
    QCOMPARE(rec.fileQuestions[0],
             "save|" + wf.path("ID/МВ1-МВ2_" + QString::fromStdString(todayPart()) + ".dat") + "|dat (*.dat)");
    QVERIFY(QFile::exists(wf.path("ID/link")));
    InitialData back;
    readInitialDataFile(wf.path("ID/link").toStdString(), back);
    QVERIFY(sameData(back, form.session().initialData));

    // The next save starts in the folder last used; cancelling writes nothing.
    QDir().mkpath("other");
    // One answer is given for the two saves that follow: the first writes other/x.dat, and the
    // second finds no answer left and counts as cancelled. Its question is number 2, counted from
    // 0, after those for ID/link and other/x.dat.
    rec.fileAnswers = {wf.path("other/x.dat")};
    action(form, "MenuItem13")->trigger();
    action(form, "MenuItem13")->trigger();
    QVERIFY(rec.fileQuestions[2].startsWith("save|" + wf.path("other/")));
    QVERIFY(rec.errors().isEmpty());

    // A file that cannot be written: the error box, the old file intact.
    const std::string before = readAll(wf.path("ID/link"));
    // With the name changed, a write that went to the earlier file by mistake would alter its text
    // and fail the comparison below.
    form.session().initialData.stationName[1] = "changed";
    // The folder "missing" is not created, so the file cannot be opened for writing.
    rec.fileAnswers = {wf.path("missing/link.dat")};
    action(form, "MenuItem13")->trigger();
    QCOMPARE(rec.errors().size(), 1);
    QCOMPARE(readAll(wf.path("ID/link")), before);
}

// Ctrl+S in a working folder without ID/ makes it (as the first start does),
// or proposes the working folder where it cannot; after a file is opened, it
// proposes that file.
void TestMainWindowMenu::saveProposesAFolderThatExistsOrTheFileOpened() {
    // One way for ID to be absent at the moment of saving, with the folder the proposal must then
    // use.
    struct Case {
        const char* what;
        std::function<void()> prepare;  // in the working folder
        QString folder;                 // of the proposal in the working folder; empty: the working folder
    };
    const Case cases[] = {
        {"no ID", [] { QDir().rmdir("ID"); }, "ID"},
        {"ID a file",
         [] {
             // QDir::rmdir removes empty folders only, which holds here because ID has just been
             // made. The file written under the same name then keeps a folder from being created
             // there.
             QDir().rmdir("ID");
             writeText("ID", "not a folder");
         },
         ""},
    };
    PromptRecorder& rec = *recorder_;
    for (const Case& c : cases) {
        // Each case has a folder of its own, made before prepare() because that works with
        // relative paths. The window is declared after it and so is destroyed before the folder is
        // left.
        WorkingFolder wf;
        c.prepare();
        MainWindow form;
        attach(form, rec);
        rec.fileQuestions.clear();
        // No answer is set, so the dialog counts as cancelled; what is tested is the proposed
        // path, not a written file.
        action(form, "MenuItem13")->trigger();
        QCOMPARE(rec.fileQuestions.size(), 1);
        // Section 1 of "save|path|filter" is the path.
        const QString proposed = rec.fileQuestions[0].section(QLatin1Char('|'), 1, 1);
        // Checked after the save was asked for, so a folder made by the save itself counts as
        // existing.
        QVERIFY2(QFileInfo(QFileInfo(proposed).absolutePath()).isDir(), c.what);
        QCOMPARE(QFileInfo(proposed).absolutePath(), c.folder.isEmpty() ? wf.path() : wf.path(c.folder));
    }

    // The folders of the cases are gone and the current one is again that of folder_, so the
    // relative path below lies in it.
    WorkingFolder& wf = *folder_;
    QDir().mkpath("links");
    InitialData id;
    applyPreset(id, 2);
    writeInitialDataFile(wf.path("links/Karaburun.dat").toStdString(), id);
    MainWindow& form = *window_;
    attach(form, rec);
    rec.fileAnswers = {wf.path("links/Karaburun.dat")};
    action(form, "MenuItem12")->trigger();
    QVERIFY(rec.errors().isEmpty());
    action(form, "MenuItem13")->trigger();
    QCOMPARE(rec.fileQuestions.last(), "save|" + wf.path("links/Karaburun.dat") + "|dat (*.dat)");
    // A preset is a new link: a new name again.
    action(form, "MenuItem7")->trigger();
    action(form, "MenuItem13")->trigger();
    // Had the preset kept the opened file's name, a save would propose to overwrite that link with
    // a different one.
    QVERIFY(!rec.fileQuestions.last().contains(QStringLiteral("Karaburun")));
}

void TestMainWindowMenu::openReadsFileAndRefreshes() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    InitialData id;
    applyPreset(id, 1);
    id.obstacles.start[0] = 2;
    id.obstacles.height[0] = 10;
    id.obstacles.end[0] = 5;
    id.obstacles.kind[0] = 1;
    // Eight decimals are stored while the field shows six. The field becomes 54.123457 and is read
    // back, so the session ends with the rounded value and not with 54.12345678.
    id.station[1].lat = 54.12345678;
    writeInitialDataFile(wf.path("ID/a.dat").toStdString(), id);

    MainWindow& form = *window_;
    attach(form, rec);
    // The check box and the readout are put into the state they have with terrain loaded, so that
    // the reset on opening a file has something to undo.
    page(form).heightMapCheck()->setEnabled(true);
    page(form).heightReadout()->show();
    rec.fileAnswers = {wf.path("ID/a.dat")};
    action(form, "MenuItem12")->trigger();
    // The open question proposes a folder and not a file, since no file has been used yet.
    QCOMPARE(rec.fileQuestions, QStringList{"open|" + wf.path("ID") + "|dat (*.dat)"});
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("ДМВ1"));
    QCOMPARE(page(form).latEdit(1)->text(), QStringLiteral("54.123457"));
    QCOMPARE(form.session().initialData.station[1].lat, 54.123457);  // read back by the reset
    QCOMPARE(form.session().initialData.obstacles.height[0], 10.0);
    QVERIFY(!page(form).heightMapCheck()->isEnabled());
    QVERIFY(page(form).heightReadout()->isHidden());
    QCOMPARE(page(form).mapView()->zoom(), 10);
}

// A stored zoom outside the map's levels opens: the map takes the nearest
// level and says so once; a zoom within them says nothing.
void TestMainWindowMenu::openFileWithZoomOutsideTheLevels_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("message");
    // Each row holds the stored level, the level shown and the full message. Levels below 1 become
    // 1 and those above 19 become 19, so -3 is shown as 1 and 25 as 19.
    QTest::newRow("-3") << -3 << 1 << "info: Масштаб карты = -3: допустимо от 1 до 19, карта показана в масштабе 1.";
    QTest::newRow("0") << 0 << 1 << "info: Масштаб карты = 0: допустимо от 1 до 19, карта показана в масштабе 1.";
    QTest::newRow("25") << 25 << 19 << "info: Масштаб карты = 25: допустимо от 1 до 19, карта показана в масштабе 19.";
    // An empty message means that nothing may be shown, not that a box with an empty text is
    // expected.
    QTest::newRow("7") << 7 << 7 << QString();
}

void TestMainWindowMenu::openFileWithZoomOutsideTheLevels() {
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(QString, message);
    WorkingFolder wf;
    PromptRecorder rec;
    InitialData id;
    applyPreset(id, 1);
    id.mapZoom = stored;
    writeInitialDataFile(wf.path("ID/z.dat").toStdString(), id);

    MainWindow form;
    attach(form, rec);
    rec.fileAnswers = {wf.path("ID/z.dat")};
    action(form, "MenuItem12")->trigger();
    // The whole list is compared, so showing the message twice would fail as well.
    QCOMPARE(rec.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("ДМВ1"));
    QCOMPARE(page(form).mapView()->zoom(), shown);
    // The level taken by the map is written back to the data, so saving afterwards does not store
    // the value from outside the range again.
    QCOMPARE(form.session().initialData.mapZoom, shown);
}

// Lines 1 to 19 are stored, the obstacle table stays cleared, the error box
// names the file and line 20, and the window is not refreshed.
void TestMainWindowMenu::openNineteenLineFileStopsAtLine20() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    InitialData file;
    applyPreset(file, 0);
    file.mapProvider = "Google Maps";
    writeText(wf.path("ID/short.dat"), first19Lines(file));

    MainWindow& form = *window_;
    attach(form, rec);
    // Three values are planted to tell the outcomes apart: the obstacle entry must be cleared,
    // while the bandwidth and the station name stand after the cut in the file and must survive.
    form.session().initialData.obstacles.kind[4] = 2;
    form.session().initialData.bandwidthMHz = 7;
    form.session().initialData.stationName[1] = "old";
    // Shows the planted data first, so that the fields have a known content, the frequency "0", to
    // be compared after the failed opening.
    form.showInitialData();
    rec.fileAnswers = {wf.path("ID/short.dat")};
    action(form, "MenuItem12")->trigger();
    QCOMPARE(rec.errors().size(), 1);
    QVERIFY2(rec.errors()[0].contains("short.dat") && rec.errors()[0].contains("20"), qPrintable(rec.errors()[0]));
    QVERIFY(rec.infos().isEmpty());
    // The values from here to the polarization come from the first 19 lines: what was read before
    // the error stays in the session and is not rolled back.
    QCOMPARE(form.session().initialData.mapProvider, std::string("Google Maps"));
    QCOMPARE(form.session().initialData.station[2].lon, 35.930487);
    QCOMPARE(form.session().initialData.polarization, std::string("V"));
    QCOMPARE(form.session().initialData.obstacles.kind[4], 0.0);
    QCOMPARE(form.session().initialData.bandwidthMHz, 7.0);       // after the error: old value
    QCOMPARE(form.session().initialData.stationName[1], std::string("old"));
    // The session now holds part of the file while the fields still show the earlier data.
    QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral("0"));  // not refreshed
}

void TestMainWindowMenu::openCancelledOrUnreadable() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    applyPreset(form.session().initialData, 2);
    form.showInitialData();
    // Set after showInitialData(), so the entry is in the session alone and its clearing can be
    // seen there.
    form.session().initialData.obstacles.end[1] = 3;
    const InitialData before = form.session().initialData;
    action(form, "MenuItem12")->trigger();  // cancelled
    QVERIFY(rec.messages.isEmpty());
    // The obstacle table is cleared even when the file dialog is cancelled; the rest of the data
    // stays.
    QCOMPARE(form.session().initialData.obstacles.end[1], 0.0);
    QCOMPARE(form.session().initialData.station[2].freqGHz, before.station[2].freqGHz);

    // The cancelled opening has cleared the entry, so it is planted again for the second half.
    form.session().initialData.obstacles.end[1] = 3;
    rec.fileAnswers = {wf.path("ID/none.dat")};
    action(form, "MenuItem12")->trigger();
    // A missing file is told by an information box and not by the error box. The path has the
    // platform's separators, hence the conversion in the expected text.
    QCOMPARE(rec.infos(), QStringList{"Файл \"" + QDir::toNativeSeparators(wf.path("ID/none.dat")) + "\" не найден"});
    QCOMPARE(form.session().initialData.obstacles.end[1], 0.0);
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("СМВ1"));
}

void TestMainWindowMenu::commandLineFileOpensAfterStartUp() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    InitialData id;
    applyPreset(id, 3);
    // Stations are counted from 1 in these arrays, so the first of the three names is left empty.
    id.stationName = {"", "Мачта А", "Мачта Б"};
    writeInitialDataFile(wf.path("LINK.dat").toStdString(), id);
    InitialData cfg;
    // The configuration holds another preset than the link file, so the name shown tells which of
    // the two was loaded last.
    applyPreset(cfg, 0);
    writeConfigFile("lks.cfg", cfg);

    MainWindow& form = *window_;
    attach(form, rec);
    form.startUp();
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("МВ1"));
    // The first entry is the program's name, as in argv. The relative path is taken from the
    // working folder, and the link must replace what start-up loaded from lks.cfg.
    form.openFromCommandLine({"lks", "LINK.dat"});
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("Мачта А"));
    QCOMPARE(page(form).freqEdit(2)->text(), QStringLiteral("50"));
    QCOMPARE(form.session().initialData.stationName[2], std::string("Мачта Б"));
    QCOMPARE(page(form).mapView()->zoom(), 13);
    form.openFromCommandLine({"lks"});  // no file: nothing happens
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("Мачта А"));
}

void TestMainWindowMenu::providerItemsKeepTheLink() {
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    applyPreset(form.session().initialData, 1);
    form.showInitialData();
    form.clearAll();
    // The count is taken after clearAll() and before the change of provider, which must exchange
    // the map pictures without dropping what is drawn over them.
    const int overlays = int(page(form).mapView()->overlays().size());
    action(form, "MenuItem11")->trigger();
    QCOMPARE(page(form).mapView()->provider(), QStringLiteral("Google Satellite"));
    QCOMPARE(form.session().initialData.mapProvider, std::string("Google Satellite"));
    QCOMPARE(int(page(form).mapView()->overlays().size()), overlays);
    action(form, "MenuItem8")->trigger();  // a preset keeps the provider
    QCOMPARE(form.session().initialData.mapProvider, std::string("Google Satellite"));
    QCOMPARE(page(form).mapView()->provider(), QStringLiteral("Google Satellite"));
    action(form, "MenuItem17")->trigger();
    QCOMPARE(page(form).mapView()->provider(), QStringLiteral("Virtual Earth Bing"));
}

void TestMainWindowMenu::toolDialogsAreModalAndObstaclesFilled() {
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    // This test does not call startUp(), so the dialogs are created here, before the menu items
    // that show them.
    form.createDialogs();
    // The obstacle starts with its beginning and end alone; height and kind are left for the
    // dialog to fill in.
    form.session().initialData.obstacles.start[0] = 1.5;
    form.session().initialData.obstacles.end[0] = 2;
    QString cellSeen;
    bool allModal = true;
    // The handler is called for each dialog in place of waiting for the user. The modal flag is
    // gathered over the calls, so one dialog that is not modal is enough to fail the check.
    rec.onModal = [&](QDialog* d) {
        allModal = allModal && d->isModal();
        if (auto* f3 = qobject_cast<ObstaclesDialog*>(d)) {
            // The first index is the column and the second the row, both from 1: cell(1, 1) is
            // start[0], which shows "1.5". Columns 2 and 4 of the same row end up in height[0] and
            // kind[0] once onDone() has run.
            cellSeen = f3->cell(1, 1);
            f3->setCell(2, 1, "12");
            f3->setCell(4, 1, "1");
            f3->onDone();
        }
        return int(d->result());
    };
    // The order of the names here fixes the order of the forms expected below: MenuItem24 must
    // show Form3, MenuItem23 Form5, and so on to MenuItem71 with Form2.
    for (const char* name : {"MenuItem24", "MenuItem23", "MenuItem21", "MenuItem22", "MenuItem71"})
        action(form, name)->trigger();
    QCOMPARE(rec.modalShown, (QStringList{"Form3", "Form5", "Form4", "Form6", "Form2"}));
    QVERIFY(allModal);
    QCOMPARE(cellSeen, QStringLiteral("1.5"));
    QCOMPARE(form.session().initialData.obstacles.height[0], 12.0);
    QCOMPARE(form.session().initialData.obstacles.kind[0], 1.0);
    QVERIFY(rec.messages.isEmpty());
}

// "lks missing.dat" and "lks folder.dat" say what is wrong with the path.
void TestMainWindowMenu::commandLinePathMissingOrAFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing.dat" << false << "не найден";
    QTest::newRow("folder") << "folder.dat" << true << "это папка";
}

void TestMainWindowMenu::commandLinePathMissingOrAFolder() {
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    QFETCH(QString, says);
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    if (makeFolder) QVERIFY(QDir().mkpath(wf.path(name)));
    form.openFromCommandLine({"lks", name});
    QCOMPARE(rec.infos().size(), 1);
    QVERIFY2(rec.infos().front().contains(says), qPrintable(rec.infos().front()));
    QVERIFY(rec.infos().front().contains(name));
    // A missing file or a folder must not be reported with the wording used for a damaged file.
    QVERIFY(!rec.infos().front().contains(QStringLiteral("поврежден")));
}

void TestMainWindowMenu::helpOpensTheGuideOnlyWhenPresent() {
    WorkingFolder& wf = *folder_;
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    action(form, "MenuItem72")->trigger();
    // Without manual.html in the working folder the item does nothing: no browser and no message.
    QVERIFY(rec.openedUrls.isEmpty());
    QVERIFY(rec.messages.isEmpty());
    writeText(wf.path("manual.html"), "<html></html>");
    action(form, "MenuItem72")->trigger();
    QCOMPARE(rec.openedUrls, QList<QUrl>{QUrl::fromLocalFile(wf.path("manual.html"))});
    QVERIFY(rec.messages.isEmpty());
    // No browser: the message says where the guide is.
    rec.browserPresent = false;
    action(form, "MenuItem72")->trigger();
    QCOMPARE(rec.infos().size(), 1);
    QVERIFY2(rec.infos().front().contains(QDir::toNativeSeparators(wf.path("manual.html"))), qPrintable(rec.infos().front()));
}

// After a run with both zones: the report's four files with the labels'
// numbers, then the GeoJSON export read back.
void TestMainWindowMenu::reportAndGeoJsonAfterARun() {
    // The run needs real terrain, so the test is skipped and not failed where there is none.
    LKS_QSKIP_WITHOUT_TERRAIN();
    WorkingFolder& wf = *folder_;
    RealGeoData geo;
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    // The report's chart pictures are compared with the size of the chart widgets below, so the
    // window is shown before the run.
    form.show();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    rec.messages.clear();
    page(form).heightMapCheck()->setChecked(true);
    page(form).zoneCheck(1)->setChecked(true);
    page(form).zoneCheck(2)->setChecked(true);
    // Loaded terrain alone is not enough for the export; it becomes available with the results of
    // a run.
    QVERIFY(!page(form).geoJsonAction()->isEnabled());
    QVERIFY(run(form));
    QVERIFY(page(form).geoJsonAction()->isEnabled());

    // Report.
    rec.fileAnswers = {wf.path("reports/r")};
    // The folder must exist before the report is triggered, because the answer above is a base
    // name inside it: the suffixes "-0.jpg" to "-3.jpg" and ".htm" are added to "reports/r".
    QDir().mkpath("reports");
    action(form, "MenuItem14")->trigger();
    QVERIFY2(rec.errors().isEmpty(), qPrintable(rec.errors().join("|")));
    // The proposal lies in the working folder itself, not in ID, and carries the station names and
    // today's date.
    QVERIFY(rec.fileQuestions[0].startsWith(
        "save|" + wf.path("LKS_Запад-Восток_" + QString::fromStdString(todayPart())) + "|"));
    for (const char* suffix : {"-0.jpg", "-1.jpg", "-2.jpg", "-3.jpg", ".htm"})
        QVERIFY2(QFile::exists(wf.path("reports/r") + suffix), suffix);
    QCOMPARE(QImage(wf.path("reports/r-0.jpg")).size(), QSize(512, 512));
    QCOMPARE(QImage(wf.path("reports/r-1.jpg")).size(), page(form).profileChart()->size());
    QCOMPARE(QImage(wf.path("reports/r-2.jpg")).size(), page(form).marginChart()->size());
    QCOMPARE(rec.openedUrls, QList<QUrl>{QUrl::fromLocalFile(wf.path("reports/r.htm"))});
    const std::string html = readAll(wf.path("reports/r.htm"));
    std::vector<std::string> lines;
    // Splits the page at CR LF. The last line must be ended by it too: if none is found the check
    // stops the test, and so npos is not used as a position.
    for (std::size_t pos = 0; pos < html.size();) {
        const std::size_t end = html.find("\r\n", pos);
        QVERIFY(end != std::string::npos);
        lines.push_back(html.substr(pos, end - pos));
        pos = end + 2;
    }
    // The 40 lines, the chart "Запас — доступность" after the margin chart and
    // the achieved availability after the margin.
    QCOMPARE(int(lines.size()), 42);
    QVERIFY(lines[11].find("reports/r-3.jpg") != std::string::npos);
    QCOMPARE(QImage(wf.path("reports/r-3.jpg")).isNull(), false);
    // Reads a result label as a number. A text that is not a number gives 0, so the comparison
    // also relies on the label holding a bare value.
    auto labelValue = [&](const char* name) { return form.resultLabel(QString::fromLatin1(name))->text().toDouble(); };
    QCOMPARE(numbersOf(lines[26]).value(0), labelValue("Label30"));
    const QList<QPair<int, QPair<const char*, const char*>>> rows = {
        {27, {"Label31", "Label32"}}, {28, {"Label170", "Label171"}}, {29, {"Label33", "Label34"}},
        {30, {"Label202", "Label207"}}, {32, {"Label36", "Label37"}}, {33, {"Label39", "Label40"}},
        {34, {"Label41", "Label42"}}, {35, {"Label3", "Label11"}}, {36, {"Label12", "Label25"}},
        {37, {"Label48", "Label49"}}, {38, {"Label8", "Label9"}}, {40, {"Label10", "Label76"}}};
    QVERIFY(lines[39].find("Достижимая доступность") != std::string::npos);
    for (const auto& row : rows) {
        const QList<double> v = numbersOf(lines[static_cast<std::size_t>(row.first)]);
        // Exactly two numeric cells are required before v[0] and v[1] are read; otherwise the line
        // itself is printed.
        QVERIFY2(v.size() == 2, lines[static_cast<std::size_t>(row.first)].c_str());
        QCOMPARE(v[0], labelValue(row.second.first));
        QCOMPARE(v[1], labelValue(row.second.second));
    }

    // GeoJSON.
    rec.fileAnswers = {wf.path("link")};
    action(form, "MenuItemGeoJson")->trigger();
    QVERIFY(rec.errors().isEmpty());
    // The answer was "link" without an ending, so the export is expected to add ".geojson"; a save
    // of initial data uses the name as typed.
    QFile f(wf.path("link.geojson"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Text that does not parse gives an empty array instead of an error, and the comparison of the
    // size then fails.
    const QJsonArray features = QJsonDocument::fromJson(f.readAll()).object()["features"].toArray();
    const int n1 = covered(form.session().zoneGrid, 1), n2 = covered(form.session().zoneGrid, 2);
    // Both zones must have points, or the loop over them would pass without testing anything.
    QVERIFY(n1 > 0 && n2 > 0);
    // Three features come before the zone points; the first two are the stations.
    QCOMPARE(features.size(), 3 + n1 + n2);
    for (int k = 0; k < 2; ++k) {
        const QJsonArray c = features[k].toObject()["geometry"].toObject()["coordinates"].toArray();
        // GeoJSON puts longitude before latitude. Feature k belongs to station k + 1, because the
        // session counts stations from 1.
        QCOMPARE(c[0].toDouble(), form.session().initialData.station[static_cast<std::size_t>(k + 1)].lon);
        QCOMPARE(c[1].toDouble(), form.session().initialData.station[static_cast<std::size_t>(k + 1)].lat);
    }
    int zone1 = 0, zone2 = 0;
    // Starts behind the three leading features. The points are counted by their "station"
    // property, so points given to the wrong station fail even if the total is right.
    for (int k = 3; k < features.size(); ++k) {
        const QJsonObject p = features[k].toObject()["properties"].toObject();
        QVERIFY(p["marginDb"].toDouble() > 0);
        (p["station"].toInt() == 1 ? zone1 : zone2)++;
    }
    QCOMPARE(zone1, n1);
    QCOMPARE(zone2, n2);

    // "Очистить всё" drops the results: the export is off again.
    form.onClearAll();
    // The signal is emitted by hand to run what is connected to the opening of the menu, without
    // popping up a menu that would wait for input.
    emit form.findChild<QMenu*>("MenuItem1")->aboutToShow();
    QVERIFY(!page(form).geoJsonAction()->isEnabled());
    const int asked = int(rec.fileQuestions.size());
    // The slot is called directly, past the disabled action: without results it must return before
    // asking for a file name.
    form.onExportGeoJson();
    QCOMPARE(int(rec.fileQuestions.size()), asked);
}

// Without "Карта высот" picture 0 is the map view's own picture.
void TestMainWindowMenu::reportOfAPresetTakesTheMapPicture() {
    if (!testdata::haveGeoData()) QSKIP("ITU maps not found (set LKS_GEODATA)");
    WorkingFolder& wf = *folder_;
    RealGeoData geo(false);
    PromptRecorder& rec = *recorder_;
    MainWindow& form = *window_;
    attach(form, rec);
    // The path is set in the session directly, because this test does not go through startUp() and
    // geoData.cfg.
    form.session().geoDataPath = geo.path();
    form.show();
    action(form, "MenuItem10")->trigger();  // "ММВ"
    QVERIFY(load(form));
    // No land-cover tiles: the message says the path counts as water and how
    // to make the tiles.
    const QString loadMessage = rec.infos().join("\n");
    QVERIFY2(loadMessage.contains(QStringLiteral("над водой")), qPrintable(loadMessage));
    QVERIFY2(loadMessage.contains(QStringLiteral("lks-calc geodata landcover")), qPrintable(loadMessage));
    QVERIFY(run(form));
    QVERIFY(!page(form).heightMapCheck()->isChecked());
    // Drops the messages of loading, so that the single one expected below is the report's own.
    rec.messages.clear();
    rec.browserPresent = false;  // the report then says where it is
    rec.fileAnswers = {wf.path("mmv")};
    action(form, "MenuItem14")->trigger();
    QVERIFY2(rec.errors().isEmpty(), qPrintable(rec.errors().join("|")));
    QCOMPARE(rec.infos().size(), 1);
    QVERIFY2(rec.infos().front().contains(QDir::toNativeSeparators(wf.path("mmv.htm"))), qPrintable(rec.infos().front()));
    const QImage map(wf.path("mmv-0.jpg"));
    QCOMPARE(map.size(), QSize(512, 512));
    // The red path line of the map view is in the picture.
    const QImage own = page(form).mapView()->picture().convertToFormat(QImage::Format_RGB32);
    // Counts the reddish pixels in the view's own picture and in the saved JPEG. The limits for
    // the JPEG are wider because its compression shifts colours: a pixel of 190, 80, 70 counts
    // there but not in the original.
    int redOwn = 0, redJpeg = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const QColor a = own.pixelColor(x, y), b = map.pixelColor(x, y);
            redOwn += a.red() > 200 && a.green() < 60 && a.blue() < 60;
            redJpeg += b.red() > 180 && b.green() < 90 && b.blue() < 90;
        }
    // Makes sure the line is drawn at all; with no red pixels in the original the next check would
    // compare with 0 and mean little.
    QVERIFY(redOwn > 100);
    // Half is enough, since compression may wash out a thin line: with 300 red pixels in the
    // original, more than 150 must remain.
    QVERIFY(redJpeg > redOwn / 2);
    QVERIFY(readAll(wf.path("mmv.htm")).find("ММВ1") != std::string::npos);
}

// Provides main() with a QApplication, which the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowMenu)
#include "tst_main_window_menu.moc"
