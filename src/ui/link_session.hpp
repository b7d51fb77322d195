// The link the window works on, without any widget: the initial data, the
// loaded terrain, the zones and the last run, and the two long jobs —
// loading the terrain of an area and the calculation run — done off the
// window's thread (QtConcurrent with a QPromise). Progress and cancelling go
// through the future (a QFutureWatcher on the window's side); the results
// come back as signals on the window's thread, in the order the work made
// them.
#pragma once
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/antenna_heights.hpp"
#include "link/availability.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "link/run.hpp"
#include "link/zones.hpp"
#include "terrain/height_grid.hpp"
#include "terrain/hgt_map.hpp"

namespace lks {

class LinkSession : public QObject {
    Q_OBJECT
public:
    explicit LinkSession(QObject* parent = nullptr);
    ~LinkSession() override;  // stops the work and waits for it

    InitialData initialData;                 // the link's input
    std::string geoDataPath;                 // the GeoData folder, ending with its separator
    std::shared_ptr<HeightGrid> heightGrid;  // the loaded terrain; never null (empty before a load)
    ZoneGrid zoneGrid;                       // zones of the last run (margins 0 after a zoom change)
    std::optional<RunResult> lastRun;        // the last calculation
    InitialData lastRunInput;                // what lastRun was computed from
    // The radio with adaptive modulation at both ends ("Радиостанция"); none:
    // the run judges no modes. The run takes it as it takes initialData.
    std::optional<RadioConfiguration> radio;
    std::optional<RadioConfiguration> lastRunRadio;  // what lastRun's modes were computed for
    // The loss model of the runs (the window's setting "Модель распространения").
    PropagationModel propagationModel = PropagationModel::subModel1;
    PropagationModel lastRunModel = PropagationModel::subModel1;  // what lastRun was computed by
    LoadReport lastLoad;                     // missing tile archives of the last load
    unsigned runThreads = 0;                 // workers of margin and zones; 0: every core
    // Called on the worker at each progress report of a run, before the run
    // goes on (tests hold a stage with it until they have cancelled).
    std::function<void(const RunProgress&)> progressProbe;

    // The model of a run or a search: propagationModel with the full model's
    // maps as the last run read them from geoDataPath (null: read by the work).
    LossModel lossModel() const;

    // lastRun was computed from the link as it stands (the inputs that change
    // results, the radio, the model: not the names, not the map); false without a run.
    bool lastRunIsCurrent() const;

    // The state "terrain data loaded": heightGrid holds the terrain of the
    // area the map shows (a move or a zoom of the map ends it).
    bool terrainLoaded() const { return terrainLoaded_; }
    void setTerrainLoaded(bool loaded) { terrainLoaded_ = loaded; }

    bool busy() const { return busy_; }
    // The running work's progress (0 … 1000, the stage as text) and its end.
    const QFuture<void>& work() const { return future_; }
    // Asks the work to stop at its next progress report.
    void cancel();
    // Stops the work and forgets it: nothing it still delivers arrives.
    void discard();

    // "Загрузить базы": the terrain and land cover of `area`.
    void loadTerrain(const VisibleArea& area);

    struct RunRequest {
        bool heightMap = false;  // the run shows the height map (drawn in the worker)
        bool zone1 = false;
        bool zone2 = false;
        VisibleArea zoneArea;
    };
    // "Рассчитать" on the current initial data and terrain.
    void runLink(const RunRequest& request);

    // "Подбор высот антенн": the search over the link `model` builds (called
    // off the window's thread; it may throw lks::Error).
    void findHeights(std::function<LinkMarginModel()> model, const HeightSearchOptions& options);
    bool findingHeights() const { return busy_ && kind_ == Kind::heights; }

signals:
    void workStarted(const QString& title);
    void workEnded();  // before loaded() / ran()
    // The stage the work is in, as a progress display shows it (the future's
    // own progress text may skip a stage: it reports at most so often).
    void stageChanged(const QString& stage);
    // A new grid in heightGrid (ok), or none: `error` unless cancelled.
    void loaded(bool ok, const QString& error);
    // The run, stage by stage: the picture to show (the height map, or null
    // for the map), the analysis, the margin, each zone (zoneGrid holds it;
    // `marked` is the height map with its marks when it shows).
    void viewReady(const QImage& heightMap);
    void analysed(const PathAnalysis& analysis);
    void margined(const MarginSeries& margin);
    void zoneDone(int station, const QImage& marked);
    // The end: lastRun set (completed, or stopped once its view showed; a
    // run stopped before leaves the last one), or `error`.
    void ran(bool completed, const QString& error);
    // The end of findHeights: the result (stopped when cancelled), or `error`.
    void heightsFound(const HeightSearchResult& result, const QString& error);

private:
    enum class Kind { load, run, heights };
    // Runs `work` in the thread pool; `post` hands a step to the window's
    // thread unless the work was discarded meanwhile.
    using Post = std::function<void(std::function<void()>)>;
    void start(Kind kind, const QString& title, std::function<void(QPromise<void>&, const Post&)> work);
    void end();

    QFuture<void> future_;
    QFutureWatcher<void> watcher_;  // the end of a work cancelled before it began
    Kind kind_ = Kind::load;
    bool busy_ = false;
    bool terrainLoaded_ = false;
    quint64 serial_ = 0;  // of the work whose steps are wanted
    // The full model's maps, read once per GeoData folder.
    std::shared_ptr<const FullModelMaps> fullMaps_;
    std::string fullMapsPath_;
};

}  // namespace lks
