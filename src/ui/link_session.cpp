/*
 * Runs the long works of the window, namely loading terrain, calculating the link and searching
 * for antenna heights, on Qt's thread pool, one at a time. Each work copies what it needs from the
 * session before it starts, and its worker then leaves the members alone. Results come back as
 * steps posted to the session's own thread, where they update the members and emit the signals.
 * Every start takes a new serial number, and a step with an older number is dropped. The last step
 * of a work calls end() before it emits the result, so a handler of that signal can start the next
 * work.
 */
#include "ui/link_session.hpp"

#include <QPromise>
#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>

#include "common/error.hpp"
#include "link/qt/zone_marks.hpp"
#include "link/midpoint.hpp"
#include "terrain/qt/height_map_image.hpp"

namespace lks {

namespace {
// Progress is reported in whole steps of this scale: a fraction of 0.25 becomes 250.
constexpr int kProgressSteps = 1000;
}

// heightGrid starts as an empty grid, not as a null pointer, because runLink dereferences it even
// if no terrain was loaded.
LinkSession::LinkSession(QObject* parent) : QObject(parent), heightGrid(std::make_shared<HeightGrid>()) {
    // A work cancelled before the pool began it never reports: end it here.
    // (A work that ran has ended already: its last step is posted before
    // the future finishes.)
    connect(&watcher_, &QFutureWatcherBase::finished, this, [this] {
        if (!busy_) return;
        end();
        // An empty error text with a failed result means cancelled, so the receiver can tell it
        // from a real error.
        if (kind_ == Kind::load) {
            emit loaded(false, QString());
        } else if (kind_ == Kind::run) {
            emit ran(false, QString());
        } else {
            HeightSearchResult stopped;
            stopped.stopped = true;
            emit heightsFound(stopped, QString());
        }
    });
}

LinkSession::~LinkSession() {
    // Cancelling only asks the worker to stop. The wait is needed because the worker still posts
    // through this object.
    discard();
    future_.waitForFinished();
}

namespace {

// The same configuration of the same catalogue, or both none.
bool sameRadio(const std::optional<RadioConfiguration>& a, const std::optional<RadioConfiguration>& b) {
    if (!a || !b) return !a && !b;
    if (a->radio != b->radio || a->channelMHz != b->channelMHz || a->modes.size() != b->modes.size()) return false;
    // Modes are compared by position, so the same modes in another order count as a different
    // configuration.
    for (std::size_t m = 0; m < a->modes.size(); ++m) {
        const RadioMode& x = a->modes[m];
        const RadioMode& y = b->modes[m];
        if (x.name != y.name || x.capacityMbps != y.capacityMbps || x.txPowerDbm != y.txPowerDbm ||
            x.thresholdDbm != y.thresholdDbm)
            return false;
    }
    return true;
}

}  // namespace

LossModel LinkSession::lossModel() const {
    LossModel m;
    m.model = propagationModel;
    // Maps read from another folder are left out. The pointer then stays null, and the next run
    // reads the maps of the current folder.
    if (fullMapsPath_ == geoDataPath) m.fullMaps = fullMaps_;
    return m;
}

bool LinkSession::lastRunIsCurrent() const {
    if (!lastRun) return false;
    if (lastRunModel != propagationModel) return false;
    if (!sameRadio(radio, lastRunRadio)) return false;
    const InitialData& a = lastRunInput;
    const InitialData& b = initialData;
    // Values are compared exactly with the copy taken when the run started, so a value changed and
    // then put back makes the run current again. An input that fieldRanges() does not list needs
    // its own comparison below.
    for (const FieldRange& r : fieldRanges())
        if (fieldValue(a, r.id) != fieldValue(b, r.id)) return false;
    const ObstacleTable& oa = a.obstacles;
    const ObstacleTable& ob = b.obstacles;
    return a.season == b.season && a.polarization == b.polarization && oa.start == ob.start &&
           oa.height == ob.height && oa.end == ob.end && oa.kind == ob.kind;
}

void LinkSession::cancel() {
    // busy_ stays true until the work's last step or the finished signal arrives. Workers notice
    // the request at their next progress call.
    if (busy_) future_.cancel();
}

void LinkSession::discard() {
    cancel();
    // The new number turns the steps still queued into no-ops, including the one that would have
    // called end(). That is why end() is called here.
    ++serial_;
    if (busy_) end();
}

void LinkSession::end() {
    busy_ = false;
    emit workEnded();
}

void LinkSession::start(Kind kind, const QString& title, std::function<void(QPromise<void>&, const Post&)> work) {
    const quint64 serial = ++serial_;
    busy_ = true;
    kind_ = kind;
    const Post post = [this, serial](std::function<void()> step) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, step = std::move(step)] {
                // The number is checked on delivery, in the session's thread, so serial_ needs no
                // lock. If work 5 posts a step and discard() then raises serial_ to 6, the step is
                // skipped.
                if (serial == serial_) step();
            },
            Qt::QueuedConnection);
    };
    future_ = QtConcurrent::run([title, post, work = std::move(work)](QPromise<void>& promise) {
        promise.setProgressRange(0, kProgressSteps);
        promise.setProgressValueAndText(0, title);
        work(promise, post);
    });
    watcher_.setFuture(future_);
    // Emitted last, so a handler already sees busy_ set and can cancel through future_.
    emit workStarted(title);
}

void LinkSession::loadTerrain(const VisibleArea& area) {
    if (busy_) return;
    const std::string path = geoDataPath;
    const QString title = QStringLiteral("Загрузка баз рельефа и покрова");
    start(Kind::load, title, [this, area, path, title](QPromise<void>& promise, const Post& post) {
        auto grid = std::make_shared<HeightGrid>();
        LoadReport report;
        QString error;
        try {
            *grid = loadHeightGrid(
                area, path,
                [&promise, &title](std::size_t done, std::size_t total) {
                    // Multiplying before dividing keeps the integer result useful: 3 of 8 gives
                    // 375, while 3 / 8 alone would give 0.
                    if (total) promise.setProgressValueAndText(int(done * kProgressSteps / total), title);
                    return !promise.isCanceled();
                },
                &report);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            grid.reset();
        }
        const bool cancelled = promise.isCanceled();
        post([this, grid, report, error, cancelled] {
            end();
            // A null grid means loading threw, and the old heightGrid then stays. A grid that was
            // completed is taken even if the cancel came late.
            if (!grid) {
                emit loaded(false, cancelled ? QString() : error);
                return;
            }
            heightGrid = grid;
            lastLoad = report;
            emit loaded(true, QString());
        });
    });
}

void LinkSession::runLink(const RunRequest& request) {
    if (busy_) return;
    RunOptions o;
    o.zone1 = request.zone1;
    o.zone2 = request.zone2;
    o.threads = runThreads;
    o.zoneArea = request.zoneArea;
    o.radio = radio;
    o.lossModel = lossModel();
    const InitialData id = initialData;
    const std::string path = geoDataPath;
    const std::shared_ptr<const HeightGrid> grid = heightGrid;
    // The run works on its own copy of the zones, since the window may read zoneGrid meanwhile.
    // Finished zones are merged back by the steps posted from zoneDone.
    auto zones = std::make_shared<ZoneGrid>(zoneGrid);
    const bool heightMap = request.heightMap;
    const auto probe = progressProbe;

    start(Kind::run, QStringLiteral("Расчет трассы"), [=, this](QPromise<void>& promise, const Post& post) mutable {
        // The height map and its zone marks are drawn here, off the window's thread.
        QImage picture;
        bool viewShown = false;
        std::optional<RunStage> lastStage;
        // The callbacks below refer to locals of this function, so they are valid only while
        // calculationRun is running.
        RunOptions options = o;
        options.analysed = [&](const PathAnalysis& a) { post([this, a] { emit analysed(a); }); };
        options.margined = [&](const MarginSeries& m) { post([this, m] { emit margined(m); }); };
        options.zoneDone = [&](int station, const ZoneGrid& computed) {
            ZoneGrid z = computed;
            QImage marked;
            if (heightMap) {
                drawZoneMarks(picture, z, station);
                // QImage copies on write, so drawing the next station's marks leaves this posted
                // image as it is. The later image carries the marks of both stations.
                marked = picture;
            }
            post([this, station, z = std::move(z), marked] {
                zoneGrid.zoneLatStep = z.zoneLatStep;
                zoneGrid.zoneLonStep = z.zoneLonStep;
                zoneGrid.zoneLat = z.zoneLat;
                zoneGrid.zoneLon = z.zoneLon;
                // Only this station's margins are replaced; those of the other station stay.
                zoneGrid.margins(station) = z.margins(station);
                emit zoneDone(station, marked);
            });
        };
        options.progress = [&](const RunProgress& p) {
            // Once the geoclimatic values are read: the view the run shows.
            if (p.stage == RunStage::analysis && !viewShown) {
                viewShown = true;
                if (heightMap) picture = heightMapImage(*grid, stationPosition(id, 1), stationPosition(id, 2));
                // Without a height map the image sent is null.
                post([this, img = picture] { emit viewReady(img); });
            }
            const QString stage = QString::fromUtf8(runStageName(p.stage));
            if (!lastStage || *lastStage != p.stage) {
                lastStage = p.stage;
                post([this, stage] { emit stageChanged(stage); });
            }
            promise.setProgressValueAndText(int(p.fraction * kProgressSteps), stage);
            // The probe is called on the worker thread.
            if (probe) probe(p);
            return !promise.isCanceled();
        };

        std::optional<RunResult> result;
        QString error;
        std::shared_ptr<const FullModelMaps> readMaps;  // kept for the next runs
        try {
            LossModel& lm = options.lossModel;
            // Maps already held for this folder are reused. Reading them inside the try turns a
            // failure into the error text of the run.
            if (!lm.fullMaps) {
                lm.fullMaps = lm.full() ? loadFullModel(path) : loadFullModelIfPresent(path);
                readMaps = lm.fullMaps;
            }
            result = calculationRun(id, path, *grid, *zones, options);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        post([this, result = std::move(result), error, viewShown, id, chosen = o.radio, model = o.lossModel.model,
              readMaps, path]() mutable {
            end();
            // This comes before the result is checked, so maps that were read are kept even when
            // the run failed or was stopped.
            if (readMaps) {
                fullMaps_ = readMaps;
                fullMapsPath_ = path;
            }
            if (!result) {
                emit ran(false, error);
                return;
            }
            const bool completed = !result->stopped;
            // Stopped before its view showed: the window still shows the last
            // run, and lastRun stays the run it shows.
            if (completed || viewShown) {
                lastRun = std::move(result);
                // These are the values the run started with. The members may have been edited
                // since, and lastRunIsCurrent() compares the two.
                lastRunInput = id;
                lastRunRadio = chosen;
                lastRunModel = model;
            }
            emit ran(completed, QString());
        });
    });
}

void LinkSession::findHeights(std::function<LinkMarginModel()> model, const HeightSearchOptions& options) {
    if (busy_) return;
    const QString title = QStringLiteral("Подбор высот антенн");
    // The worker keeps its own copy of the radio: the caller's may go first.
    const auto radio = options.radio ? std::make_shared<const RadioConfiguration>(*options.radio) : nullptr;
    start(Kind::heights, title, [this, model, options, radio, title](QPromise<void>& promise, const Post& post) {
        HeightSearchOptions o = options;
        // The options hold a plain pointer; the shared copy captured by this lambda keeps its
        // target alive during the search.
        o.radio = radio.get();
        o.progress = [&promise, &title](std::size_t done, std::size_t total) {
            // The count is capped at total, so 12 of 10 shows 1000 and not 1200.
            if (total) promise.setProgressValueAndText(int(std::min(done, total) * kProgressSteps / total), title);
            return !promise.isCanceled();
        };
        HeightSearchResult result;
        QString error;
        try {
            if (!model) throw Error("нет данных трассы для подбора");
            const LinkMarginModel m = model();
            // The model is built on this thread and reports no progress, so a cancel made
            // meanwhile is first seen here.
            if (promise.isCanceled())
                result.stopped = true;
            else
                result = findAntennaHeights(m, o);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        post([this, result, error] {
            end();
            emit heightsFound(result, error);
        });
    });
}

}  // namespace lks
