/*
 * Takes a radio configuration from the catalogue into the session and, after a run, shows what its
 * modes achieve. A choice goes from the list, filtered by the stations' frequencies, into
 * choose(), which writes the session's radio before a signal tells the listeners. Results go the
 * other way: showRun() hands the run's modes to the window, which rebuilds its chart, summary and
 * table from them. The list is a filtered copy, so refreshChoices() has to run again when the
 * frequencies change.
 */
#include "ui/modes_panel.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <filesystem>

#include "common/numbers.hpp"
#include "link/qt/capacity_chart.hpp"
#include "files/config.hpp"
#include "ui/availability_view.hpp"
#include "ui/dialogs/settings_dialog.hpp"
#include "ui/prompts.hpp"
#include "ui/link_session.hpp"
#include "ui/panel_style.hpp"
#include "ui/tool_window.hpp"

namespace lks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString fixed(double v, int decimals) { return qs(formatFixed(v, decimals)); }

// Leaves out the editable flag, so the figures can be selected but not typed over.
QTableWidgetItem* item(const QString& text) {
    auto* i = new QTableWidgetItem(text);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return i;
}

const char* directionText(int dir) { return dir == kDir12 ? "1->2" : "2->1"; }

bool sameConfiguration(const RadioConfiguration& a, const RadioConfiguration& b) {
    return a.radio == b.radio && a.channelMHz == b.channelMHz;
}

}  // namespace

// ---------------------------------------------------------------- the window

ModesView::ModesView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setUpToolWindow(this, QStringLiteral("modesView"), kCapacityChartTitle, QSize(640, 680));
    chartView = newChartView(this, QStringLiteral("capacityChartView"), kCapacityChartTitle,
                             QStringLiteral("График пропускной способности от доступности"), QSize(420, 280));
    summaryLabel = newSummaryLabel(this, QStringLiteral("modesSummary"));
    // The headers stand in the order of the Column enum, whose values index both header items and
    // cells; a new column needs the same place in both.
    table = newFiguresTable(this, QStringLiteral("modesTable"), QStringLiteral("Режимы радиостанции"),
                            {QStringLiteral("Направление"), QStringLiteral("Режим"), QStringLiteral("Мбит/с"),
                             QStringLiteral("Доступность, %"), QStringLiteral("Время в режиме, %"),
                             QStringLiteral("Заданная")});
    table->horizontalHeaderItem(capacity)->setToolTip(QStringLiteral("Пропускная способность режима, Мбит/с"));
    table->horizontalHeaderItem(atRequired)->setToolTip(QStringLiteral("Режим при заданной доступности"));
    layOutChartWindow(this, chartView, summaryLabel, table);
    setTabOrder(summaryLabel, table);
    // Runs last, since it needs the chart view, the label and the table to exist.
    clear();
}

void ModesView::showOver(const QWidget* owner) { showToolWindowOver(this, owner); }

void ModesView::clear() {
    hasModes_ = false;
    // setChart() hands ownership of the old chart back to the caller, so it is deleted here, after
    // the view has let go of it.
    QChart* old = chartView->chart();
    auto* empty = new QChart();
    empty->setTitle(kCapacityChartTitle);
    chartView->setChart(empty);
    delete old;
    chartView->setAccessibleDescription(QString());
    table->setRowCount(0);
    summaryLabel->setText(QStringLiteral("Нет результатов: выберите радиостанцию и выполните расчет."));
}

QString modesSummary(const RadioModes& r, int dir, double enteredPct) {
    const DirectionModes& d = r.direction[static_cast<std::size_t>(dir)];
    QString text = QStringLiteral("%1: средняя пропускная способность %2 Мбит/с, нет связи %3 мин в год; ")
                       .arg(QLatin1String(directionText(dir)), fixed(d.meanCapacityMbps, 1),
                            fixed(d.unavailableMinutesPerYear, 1));
    const QString entered = qs(formatGeneral(enteredPct));
    // A negative index means that no mode holds at the entered availability; the upper bound keeps
    // the lookup below inside the mode list.
    if (d.modeAtRequired < 0 || d.modeAtRequired >= static_cast<int>(r.configuration.modes.size()))
        return text + QStringLiteral("при доступности %1 % не держится ни один режим.").arg(entered);
    const RadioMode& m = r.configuration.modes[static_cast<std::size_t>(d.modeAtRequired)];
    // The values go in by one arg() call: chained calls would also replace a % sign followed by a
    // digit inside a mode's name.
    return text + QStringLiteral("при доступности %1 % — %2, %3 Мбит/с.")
                      .arg(entered, qs(m.name), qs(formatGeneral(d.capacityAtRequiredMbps)));
}

void ModesView::setModes(const RadioModes& r, double enteredPct) {
    QChart* old = chartView->chart();
    chartView->setChart(makeCapacityChart(r, enteredPct));
    delete old;
    const RadioConfiguration& c = r.configuration;
    const QString lines = modesSummary(r, kDir12, enteredPct) + QLatin1Char('\n') + modesSummary(r, kDir21, enteredPct);
    summaryLabel->setText(qs(configurationName(c)) + QLatin1Char('\n') + lines);
    // The chart described for a screen reader: what it shows and the numbers it is drawn from.
    chartView->setAccessibleDescription(QStringLiteral("Пропускная способность радиостанции %1 от доступности, "
                                                       "оба направления. ")
                                            .arg(qs(configurationName(c))) +
                                        lines);

    const int n = static_cast<int>(c.modes.size());
    // Rows are grouped by direction, which relies on the two direction values being 0 and 1: with
    // 4 modes, mode 2 of direction 1 lands in row 1 * 4 + 2 = 6.
    table->setRowCount(2 * n);
    for (int dir : {kDir12, kDir21}) {
        const DirectionModes& d = r.direction[static_cast<std::size_t>(dir)];
        for (int m = 0; m < n; ++m) {
            const auto k = static_cast<std::size_t>(m);
            const int row = dir * n + m;
            AchievedAvailability a;
            // A vector shorter than the mode list is tolerated: a missing availability counts as 0
            // and not limited, while a missing time in mode leaves its cell blank.
            a.availabilityPct = k < d.availabilityPct.size() ? d.availabilityPct[k] : 0;
            a.limited = k < d.availabilityLimited.size() && d.availabilityLimited[k];
            const bool marked = m == d.modeAtRequired;
            table->setItem(row, direction, item(QLatin1String(directionText(dir))));
            table->setItem(row, mode, item(qs(c.modes[k].name)));
            table->setItem(row, capacity, item(qs(formatGeneral(c.modes[k].capacityMbps))));
            table->setItem(row, availability, item(achievedAvailabilityText(a)));
            table->setItem(row, timeInMode,
                           item(k < d.timeInModePct.size() ? fixed(d.timeInModePct[k], 4) : QString()));
            table->setItem(row, atRequired, item(marked ? kModeAtRequiredMark : QString()));
            // Read aloud without the arrow.
            if (marked) table->item(row, atRequired)->setData(Qt::AccessibleTextRole, kModeAtRequiredSpoken);
            // Must follow the setItem() calls, since table->item() gives null for a cell without
            // an item.
            if (marked)
                for (int col = 0; col < columnCount; ++col) {
                    QFont f = table->item(row, col)->font();
                    f.setBold(true);
                    table->item(row, col)->setFont(f);
                }
        }
    }
    hasModes_ = true;
}

// ---------------------------------------------------------------- the panel

ModesPanel::ModesPanel(LinkSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("modesPanel"));
    setAccessibleName(QStringLiteral("Выбор радиостанции"));
    auto* caption = newLabel(this, QStringLiteral("Радиостанция"), QRect(0, 3, 84, 22));
    radioBox = new QComboBox(this);
    radioBox->setObjectName(QStringLiteral("radioBox"));
    radioBox->setGeometry(86, 3, 146, 22);
    radioBox->setAccessibleName(QStringLiteral("Радиостанция"));
    radioBox->setAccessibleDescription(
        QStringLiteral("Радиостанция с адаптивной модуляцией на обеих станциях; «нет» — без режимов"));
    radioBox->setToolTip(QStringLiteral("Радиостанции каталога, диапазон которых содержит частоты обеих станций"));
    // The box keeps its width of 146 however long the names are; the popup list gets at least 260
    // to give them more room.
    radioBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    radioBox->view()->setMinimumWidth(260);
    caption->setBuddy(radioBox);
    catalogueButton = new QPushButton(QStringLiteral("…"), this);
    catalogueButton->setObjectName(QStringLiteral("catalogueSettingsButton"));
    catalogueButton->setGeometry(234, 3, 22, 22);
    catalogueButton->setAccessibleName(QStringLiteral("Каталог радиостанций"));
    catalogueButton->setToolTip(QStringLiteral("Каталог радиостанций: свой файл CSV в дополнение к встроенному"));
    connect(catalogueButton, &QPushButton::clicked, this, [this] { onCatalogueSettings(); });

    // A child of the parent and not of the panel, so it can be placed outside the panel's
    // rectangle.
    capacityButton = new QPushButton(QStringLiteral("Пропускная способность"), parent);
    capacityButton->setObjectName(QStringLiteral("capacityButton"));
    capacityButton->setAccessibleName(QStringLiteral("Пропускная способность"));
    capacityButton->setToolTip(QStringLiteral("Режимы радиостанции и график пропускной способности от доступности"));
    capacityButton->setEnabled(false);

    // With the top-level window as parent, Qt deletes the view together with it; the Qt::Window
    // flag still keeps the view a window of its own.
    view = new ModesView(parent ? parent->window() : nullptr);
    connect(capacityButton, &QPushButton::clicked, this, [this] { view->showOver(window()); });
    connect(radioBox, &QComboBox::currentIndexChanged, this, &ModesPanel::onChosen);
    refreshChoices();
}

// setCatalogue() is reached after a failed load too, in the worst case with an empty catalogue.
// The error returned is that of the first attempt; a failure of the second is not reported. An
// empty path gets no second attempt, which would only repeat the same call.
QString ModesPanel::loadCatalogue(const QString& userPath) {
    const std::filesystem::path programDir(QCoreApplication::applicationDirPath().toStdString());
    RadioCatalogue catalogue;
    QString error;
    try {
        catalogue = loadRadioCatalogue(programDir, userPath.toStdString());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // The user's catalogue refused: the shipped one alone.
        if (!userPath.isEmpty()) {
            try {
                catalogue = loadRadioCatalogue(programDir, {});
            } catch (const std::exception&) {
            }
        }
    }
    setCatalogue(std::move(catalogue));
    return error;
}

// A setting that cannot be read counts as no user's catalogue. The message then names the damaged
// file first, and an error from loading the shipped catalogue follows on a new line.
QString ModesPanel::loadSettingsCatalogue() {
    std::string path;
    try {
        path = readRadioCatalogueSetting();
    } catch (const std::exception&) {
        const QString error = loadCatalogue(QString());
        return QStringLiteral("Файл %1 поврежден").arg(QLatin1String(kRadioConfigFileName)) +
               (error.isEmpty() ? QString() : QLatin1Char('\n') + error);
    }
    return loadCatalogue(qs(path));
}

void ModesPanel::onCatalogueSettings() {
    // A copy, because the comparison after the dialog needs the path as it was before.
    const std::string folder = session_.geoDataPath;
    SettingsDialog settings(session_.geoDataPath, window());
    const bool saved = prompts().execModal(&settings) == QDialog::Accepted;
    // A folder chosen is used from now on, saved or not.
    if (session_.geoDataPath != folder) emit geoDataFolderChanged();
    if (!saved) return;
    // Set before the catalogue is loaded, because loading can emit choiceChanged(), and its
    // listeners should find the new model in the session.
    session_.propagationModel = settings.chosenModel();
    const QString error = loadSettingsCatalogue();
    if (!error.isEmpty()) prompts().information(window(), error);
}

void ModesPanel::setCatalogue(RadioCatalogue catalogue) {
    catalogue_ = std::move(catalogue);
    refreshChoices();
}

// Finds the radio by the name and width in the initial data, not by its former row. Without a
// match choose(0) erases them there too, so a catalogue that lists a stored radio must be loaded
// before the refresh.
void ModesPanel::refreshChoices() {
    const InitialData& id = session_.initialData;
    listed_ = configurationsFor(catalogue_, {id.station[1].freqGHz, id.station[2].freqGHz});
    int chosen = 0;
    {
        // Refilling the box changes its current index. Unblocked, that would call onChosen() and
        // clear the stored radio before the loop could look for it.
        const QSignalBlocker block(radioBox);
        radioBox->clear();
        radioBox->addItem(QStringLiteral("нет"));
        for (std::size_t k = 0; k < listed_.size(); ++k) {
            radioBox->addItem(qs(configurationName(listed_[k])));
            const RadioChoice& stored = id.radio ? *id.radio : RadioChoice{};
            // Row 0 is "нет", so a match at listed_[2] gives row 3, and choose(3) goes back to
            // listed_[2]. If two entries match, the later one wins.
            if (id.radio && listed_[k].radio == stored.radio && listed_[k].channelMHz == stored.channelMHz)
                chosen = static_cast<int>(k) + 1;
        }
        radioBox->setCurrentIndex(chosen);
    }
    // A radio no longer listed (another band, another catalogue) is no longer chosen.
    const bool wasChosen = session_.radio.has_value();
    // Needed even when the same radio is found again, since the new catalogue may give it other
    // modes.
    choose(chosen);
    // Only a change between some radio and none is signalled; going from one radio to another here
    // is silent.
    if (wasChosen != session_.radio.has_value()) emit choiceChanged();
}

// The choice is kept twice in step: as the initial data's (name and width,
// saved with the link) and as the session's configuration with its modes.
void ModesPanel::choose(int index) {
    // The -1 of a combo box without a selection ends in the else branch like 0, as does an index
    // past the list.
    if (index > 0 && index <= static_cast<int>(listed_.size())) {
        const RadioConfiguration& c = listed_[static_cast<std::size_t>(index - 1)];
        session_.radio = c;
        session_.initialData.radio = RadioChoice{c.radio, c.channelMHz};
    } else {
        session_.radio.reset();
        session_.initialData.radio.reset();
    }
}

void ModesPanel::onChosen(int index) {
    // The session is written first, so that listeners of the signal read the new choice.
    choose(index);
    emit choiceChanged();
}

void ModesPanel::showRun(const RunResult& run, double enteredPct) {
    // Without a radio the figures of an earlier run are removed, so they cannot be taken for this
    // one's.
    if (!run.radio) {
        clear();
        return;
    }
    view->setModes(*run.radio, enteredPct);
    capacityButton->setEnabled(true);
}

// A window already open is not closed: it stays with an empty chart and the text that there are no
// results.
void ModesPanel::clear() {
    view->clear();
    capacityButton->setEnabled(false);
}

}  // namespace lks
