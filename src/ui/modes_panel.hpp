// The radio with adaptive modulation and what the last run found for it:
// the choice "Радиостанция" (configurations whose band holds both stations'
// frequencies, or "нет"), the button "Пропускная способность", and the window
// it opens with the modes of both directions as a table and the chart
// "Пропускная способность — доступность". The choice lives in the session
// (LinkSession::radio); the panel only shows it.
#pragma once
#include <QString>
#include <QWidget>

#include "files/radio_catalogue.hpp"
#include "link/run.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lks {

class LinkSession;

// The window of the modes: the chart, a summary per direction and the table
// (one row per direction and mode).
class ModesView : public QWidget {
    Q_OBJECT
public:
    explicit ModesView(QWidget* parent = nullptr);

    void setModes(const RadioModes& modes, double enteredPct);
    void clear();
    bool hasModes() const { return hasModes_; }
    // Shows the window, raised and active; centred on `owner` when it was hidden.
    void showOver(const QWidget* owner);

    // Table columns.
    enum Column { direction, mode, capacity, availability, timeInMode, atRequired, columnCount };

    QChartView* chartView = nullptr;
    QTableWidget* table = nullptr;
    QLabel* summaryLabel = nullptr;

private:
    bool hasModes_ = false;
};

// The text mark of the mode held at the entered availability (table column atRequired).
inline const QString kModeAtRequiredMark = QStringLiteral("◄ при заданной");
inline const QString kModeAtRequiredSpoken = QStringLiteral("режим при заданной доступности");

// One direction's summary: mean capacity, outage, the mode at the entered availability.
QString modesSummary(const RadioModes& modes, int dir, double enteredPct);

class ModesPanel : public QWidget {
    Q_OBJECT
public:
    ModesPanel(LinkSession& session, QWidget* parent);

    // The shipped catalogue (beside the program) with the user's catalogue
    // `userPath` (when not empty) added to it; the list is refreshed. A
    // catalogue that cannot be read is left out and its error returned (empty: none).
    QString loadCatalogue(const QString& userPath);
    // The same with the user's catalogue that radios.cfg names.
    QString loadSettingsCatalogue();
    // "Каталог радиостанций" (the button beside the list, and the menu's
    // "Настройки…"): the settings dialog, then the catalogue anew; an error
    // in a message.
    void onCatalogueSettings();
    void setCatalogue(RadioCatalogue catalogue);
    const RadioCatalogue& catalogue() const { return catalogue_; }

    // The list anew for the session's frequencies: "нет" and the
    // configurations whose band holds both, the session's radio selected
    // (none when it is no longer listed).
    void refreshChoices();

    // The modes of a run (nothing without a radio) and back to none.
    void showRun(const RunResult& run, double enteredPct);
    void clear();

    QComboBox* radioBox = nullptr;
    QPushButton* catalogueButton = nullptr;  // "…": the settings with the catalogue
    QPushButton* capacityButton = nullptr;  // placed by the window
    ModesView* view = nullptr;

signals:
    // The user chose another radio (the session holds it already).
    void choiceChanged();
    // Another GeoData folder was chosen in the settings (the session holds it).
    void geoDataFolderChanged();

private:
    void onChosen(int index);
    LinkSession& session_;
    RadioCatalogue catalogue_;
    void choose(int index);  // 0: none, k: listed_[k - 1]
    RadioCatalogue listed_;  // the configurations of radioBox after "нет"
};

}  // namespace lks
