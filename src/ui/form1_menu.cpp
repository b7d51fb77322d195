// The main menu of the window, the presets, the map providers, the tool
// dialogs and the help items.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "files/presets.hpp"
#include "ui/form1.hpp"
#include "ui/form2.hpp"
#include "ui/form3.hpp"
#include "ui/form4.hpp"
#include "ui/form5.hpp"
#include "ui/form6.hpp"
#include "ui/map_view.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace {

// One menu item; objectName as the handler knows it, no shortcut.
QAction* item(QMenu* menu, const char* name, const QString& caption, TForm1* form, void (TForm1::*handler)()) {
    // The menu owns the action, so the returned pointer is never to be deleted by the caller. The
    // form is the context object of the connection, which therefore ends with the form. The
    // handler takes no arguments and is run through command(), as the file named on the command
    // line is in openFromCommandLine.
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, form, [form, handler] { form->command([&] { (form->*handler)(); }); });
    return a;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& caption) {
    // The bar owns the menu it adds. The object name is plain ASCII and separate from the Russian
    // caption, so a caption can be reworded without changing the name.
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

void TForm1::createMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = menu(bar, "MenuItem1", QStringLiteral("Файл"));
    item(file, "MenuItem12", QStringLiteral("Открыть файл ИД"), this, &TForm1::MenuItem12Click);
    item(file, "MenuItem13", QStringLiteral("Сохранить файл ИД"), this, &TForm1::MenuItem13Click);
    item(file, "MenuItem14", QStringLiteral("Сохранить отчет"), this, &TForm1::MenuItem14Click);
    item(file, "MenuItem15", QStringLiteral("Выход"), this, &TForm1::MenuItem15Click);
    // The pointer is kept because the enabled state of this item changes after the menu is built.
    MenuItemGeoJson = item(file, "MenuItemGeoJson", QStringLiteral("Экспорт в GeoJSON"), this,
                           &TForm1::MenuItemGeoJsonClick);
    // Only after a run: the export writes its results.
    MenuItemGeoJson->setEnabled(false);
    // lastRun is read again both when the menu opens and when a run finishes. The second
    // connection keeps the action right even if nobody opens the menu in between.
    // MenuItemGeoJsonClick still tests lastRun itself.
    connect(file, &QMenu::aboutToShow, this, [this] { MenuItemGeoJson->setEnabled(lastRun.has_value()); });
    connect(this, &TForm1::runFinished, this, [this] { MenuItemGeoJson->setEnabled(lastRun.has_value()); });

    QMenu* presets = menu(bar, "MenuItem3", QStringLiteral("Типовые ИД"));
    item(presets, "MenuItem7", QStringLiteral("МВ"), this, &TForm1::MenuItem7Click);
    item(presets, "MenuItem8", QStringLiteral("ДМВ"), this, &TForm1::MenuItem8Click);
    item(presets, "MenuItem9", QStringLiteral("СМВ"), this, &TForm1::MenuItem9Click);
    item(presets, "MenuItem10", QStringLiteral("ММВ"), this, &TForm1::MenuItem10Click);

    QMenu* providers = menu(bar, "MenuItem4", QStringLiteral("Провайдер"));
    // The caption is display text only. The name given to the map is written a second time in the
    // click handler, so a renamed provider has to be changed in both places.
    item(providers, "MenuItem2", QStringLiteral("OpenStreetMap Standard"), this, &TForm1::MenuItem2Click);
    item(providers, "MenuItem6", QStringLiteral("Google Maps"), this, &TForm1::MenuItem6Click);
    item(providers, "MenuItem11", QStringLiteral("Google Satellite"), this, &TForm1::MenuItem11Click);
    item(providers, "MenuItem17", QStringLiteral("Virtual Earth Bing"), this, &TForm1::MenuItem17Click);

    QMenu* tools = menu(bar, "MenuItem5", QStringLiteral("Инструменты"));
    item(tools, "MenuItem24", QStringLiteral("Дополнительные препятствия"), this, &TForm1::MenuItem24Click);
    item(tools, "MenuItem23", QStringLiteral("Пересчет координат"), this, &TForm1::MenuItem23Click);
    item(tools, "MenuItem21", QStringLiteral("Ослабление в свободном пространстве"), this, &TForm1::MenuItem21Click);
    item(tools, "MenuItem22", QStringLiteral("Децибелы"), this, &TForm1::MenuItem22Click);

    QMenu* help = menu(bar, "MenuItem70", QStringLiteral("Справка"));
    item(help, "MenuItem72", QStringLiteral("Краткое руководство"), this, &TForm1::MenuItem72Click);
    item(help, "MenuItem71", QStringLiteral("О программе"), this, &TForm1::MenuItem71Click);
}

// ---------------------------------------------------------------- presets

void TForm1::hideReadOutLabels() {
    for (QLabel* l : {Label74, Label81, Label1, Label2}) l->hide();
}

void TForm1::applyPresetItem(int index) {
    // The data must change before SetID(), which follows here just as it does after opening an
    // initial-data file in openInitialDataPath.
    applyPreset(initialData, index);  // obstacles cleared, the preset's fields set
    SetID();
    hideReadOutLabels();
    ClearAll();
}

// The index counts the presets from 0 in menu order: the third item, СМВ, passes 2. Reordering the
// menu must not change these numbers.
void TForm1::MenuItem7Click() { applyPresetItem(0); }
void TForm1::MenuItem8Click() { applyPresetItem(1); }
void TForm1::MenuItem9Click() { applyPresetItem(2); }
void TForm1::MenuItem10Click() { applyPresetItem(3); }

// ---------------------------------------------------------------- map providers

// The overlays, the stations, the loaded terrain and the results stay.
void TForm1::selectProvider(const QString& name) {
    // Storing the name in initialData is what makes the choice last: FormClose writes initialData
    // to the configuration file, and FormCreate sets the provider from it at the next start.
    initialData.mapProvider = name.toStdString();
    MapView1->setProvider(name);
}

void TForm1::MenuItem2Click() { selectProvider(QStringLiteral("OpenStreetMap Standard")); }
void TForm1::MenuItem6Click() { selectProvider(QStringLiteral("Google Maps")); }
void TForm1::MenuItem11Click() { selectProvider(QStringLiteral("Google Satellite")); }
void TForm1::MenuItem17Click() { selectProvider(QStringLiteral("Virtual Earth Bing")); }

// ---------------------------------------------------------------- tool dialogs

void TForm1::createDialogs() {
    // Each accessor builds its dialog on the first call, so calling them for that effect alone
    // creates all five in advance. Without this call they would be created one by one, at first
    // use.
    form2();
    form3();
    form4();
    form5();
    form6();
}

TForm2& TForm1::form2() {
    // Later calls return the same object, so what a dialog holds lasts from one showing to the
    // next. The other accessors work the same way.
    if (!form2_) form2_ = new TForm2(this);
    return *form2_;
}
TForm3& TForm1::form3() {
    // The obstacle table is handed over only here, when the dialog is built, and not at each
    // showing.
    if (!form3_) form3_ = new TForm3(initialData.obstacles, this);
    return *form3_;
}
TForm4& TForm1::form4() {
    if (!form4_) form4_ = new TForm4(this);
    return *form4_;
}
TForm5& TForm1::form5() {
    if (!form5_) form5_ = new TForm5(this);
    return *form5_;
}
TForm6& TForm1::form6() {
    if (!form6_) form6_ = new TForm6(this);
    return *form6_;
}

void TForm1::MenuItem24Click() {
    // The dialog outlives its showing, and a preset or an opened file may have cleared or replaced
    // the obstacles since. It is therefore filled again before each showing.
    form3().fillFromTable();
    prompts().execModal(&form3());
}
// Item numbers and form numbers do not run in step: 21 opens form4, 22 opens form6 and 23 opens
// form5.
void TForm1::MenuItem23Click() { prompts().execModal(&form5()); }
void TForm1::MenuItem21Click() { prompts().execModal(&form4()); }
void TForm1::MenuItem22Click() { prompts().execModal(&form6()); }
void TForm1::MenuItem71Click() { prompts().execModal(&form2()); }

// ---------------------------------------------------------------- help

// The guide of the working folder; a missing guide says nothing.
void TForm1::MenuItem72Click() {
    // The path is worked out at each click from the current folder of the process, not from the
    // folder of the program. isFile() also turns away a folder with this name.
    const QFileInfo guide(QDir::current().absoluteFilePath(QStringLiteral("manual.html")));
    if (!guide.isFile()) return;
    prompts().openUrl(QUrl::fromLocalFile(guide.absoluteFilePath()));
}

}  // namespace lks
