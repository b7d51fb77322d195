/*
 * Loads a network from a CSV and keeps its rows, input links and links file in step while
 * background runs fill them in. open() parses into locals on a helper thread and replaces the
 * members afterwards; a results file ends there, a links file goes on to compute(). compute() and
 * recomputeRows() run the batch core on a pool thread and send their changes back as queued calls.
 * Such a call is dropped when stop_ is no longer the flag its run started with, so the flag is
 * both the cancel request and the identity of the run. inputIndex_ runs parallel to network_.links
 * and ties each row to its link in input_.
 */
#include "ui/network_session.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "common/error.hpp"
#include "files/radio_catalogue.hpp"
#include "link/batch.hpp"
#include "propagation/itu_maps.hpp"
#include "terrain/grid_cache.hpp"
#include "ui/dialogs/settings_dialog.hpp"

namespace lks {

namespace {

// The largest file read whole into memory: 1 << 30 = 1,073,741,824 bytes. The tests use a strict
// >, so a file of exactly this size still passes.
constexpr qint64 kMaxCsvBytes = qint64{1} << 30;

// The checks go from missing to folder to size before the open, so each cause gets its own
// message. The bytes come back as they are on disk, with no decoding and no change of line ends.
std::string readFileText(const QString& path) {
    const QFileInfo info(path);
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    if (!info.exists()) throw Error("Файл \"" + shown + "\" не найден");
    if (info.isDir()) throw Error("\"" + shown + "\" - это папка, а не файл сети");
    if (info.size() > kMaxCsvBytes) throw Error("Файл \"" + shown + "\" больше 1 ГБ");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error("Файл \"" + shown + "\" не читается");
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::filesystem::path localPath(const QString& p) { return std::filesystem::path(p.toStdString()); }

bool looksLikeResults(const std::string& text) { return isBatchResults(text); }

// A row's cells in other columns, by name; a column it lacks is empty.
void reshape(NetworkLink& l, const std::vector<std::string>& columns, const std::vector<std::string>& from) {
    // Both vectors start blank (empty text, NaN for no number), so a column that `from` lacks
    // needs no work. Going from {a, b} to {b, c}, the row gets {old cell 1, ""} and {old number 1,
    // NaN}.
    std::vector<std::string> values(columns.size());
    std::vector<double> numbers(columns.size(), NAN);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const auto it = std::find(from.begin(), from.end(), columns[k]);
        const std::size_t at = static_cast<std::size_t>(it - from.begin());
        if (it == from.end()) continue;
        // The text is moved out of the old row, so the names in `columns` must be distinct. A row
        // shorter than `from` leaves the cells beyond its end empty.
        if (at < l.values.size()) values[k] = std::move(l.values[at]);
        if (at < l.numbers.size()) numbers[k] = l.numbers[at];
    }
    l.values = std::move(values);
    l.numbers = std::move(numbers);
}

// The line each data row of a links file starts on: the records after the
// header, blank ones skipped, as readBatchCsv counts them.
std::vector<std::size_t> dataRowLines(std::string_view text) {
    // Spaces, tabs and commas alone make a blank record: ",,," is one, and so is an empty one,
    // since all_of holds for no characters. A quoted empty cell has quotes in it and is not blank.
    const auto blank = [](std::string_view r) {
        return std::all_of(r.begin(), r.end(), [](char c) { return c == ' ' || c == '\t' || c == ','; });
    };
    std::vector<std::size_t> lines;
    bool header = false;
    for (const CsvLine& r : readCsvLines(text).records) {
        if (blank(r.raw)) continue;
        if (header) lines.push_back(r.firstLine);
        header = true;
    }
    return lines;
}

// The links' radios looked up in the window's catalogue: the shipped one
// with the user's that radios.cfg names. A catalogue that cannot be read
// fails the whole run, as in lks-calc batch.
void resolveRadios(BatchInput& input, const QString& appFolder) {
    // A file that names no radio does not touch the catalogue, so an unreadable one cannot fail
    // it.
    if (!namesRadios(input)) return;
    resolveBatchRadios(input, loadRadioCatalogue(localPath(appFolder), readRadioCatalogueSetting()));
}

// Reading a large file takes a while: `work` runs on a thread of its own
// while the window's events go on (its user's input waits until it is done),
// and its exception is thrown here.
void runAside(const std::function<void()>& work) {
    // Written by the worker and read after join(), so it needs no lock. The worker's references to
    // these locals hold because join() comes before the function can return.
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so a worker that ends before exec() starts does not lose its quit: the event
        // waits until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Other events are still handled here, among them the queued steps of a run already going on.
    // The session may therefore change during the wait, which is why open() keeps its results in
    // locals.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop ends on the posted quit while the thread may still be on its way out; joining first
    // keeps `loop` and `error` alive until it is gone.
    worker.join();
    if (error) std::rethrow_exception(error);
}

// The links computed through the batch core over the GeoData folder (its ITU
// maps, terrain in a grid cache of the default size).
struct LinksRun {
    std::vector<BatchOutcome> outcomes;
    bool completed = false;  // every link reached
    QString error;           // why the run failed; empty when it did not
};
LinksRun runLinks(const std::vector<BatchLink>& links, const std::string& geoData, PropagationModel model,
                  BatchOptions options, const QString& noMemory) {
    // Standard exceptions end up as text in `error`, so the caller's queued last step still runs
    // and the session leaves its busy state.
    LinksRun r;
    try {
        const GeoMaps maps = loadGeoMaps(geoData);
        // As lks-calc batch: the full model's maps for the full model, or
        // for sub-model 1's comparison with it when they are there.
        options.lossModel.model = model;
        options.lossModel.fullMaps =
            model == PropagationModel::full ? loadFullModel(geoData) : loadFullModelIfPresent(geoData);
        // Megabytes to bytes, multiplied as a double and then cut to whole bytes: 256 would give
        // 268,435,456.
        GridCache cache(geoData, static_cast<std::size_t>(kGridCacheDefaultMb * 1048576.0));
        BatchSummary summary;
        r.outcomes = runBatch(links, maps, cache, options, &summary);
        // Set last, so anything thrown above leaves `completed` false.
        r.completed = !summary.stopped;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, because the caller words this message
        // for a whole network or for one link.
        r.error = noMemory;
    } catch (const std::exception& e) {
        r.error = QString::fromStdString(e.what());
    }
    return r;
}

}  // namespace

// An empty box starts inside out (south 90, north -90), so the first point sets all four sides:
// after latitude 52.4 both south and north are 52.4. From then on the box can only grow.
void NetworkExtent::add(double lat, double lon) {
    south = std::min(south, lat);
    north = std::max(north, lat);
    west = std::min(west, lon);
    east = std::max(east, lon);
}

NetworkSession::NetworkSession(QObject* parent) : QObject(parent) {}

NetworkSession::~NetworkSession() { stopWork(); }

// Ends the current run for good, without a finished() for it. The flag goes first, or the wait
// would last the whole computation. Dropping stop_ then makes steps still in the event queue fail
// their comparison, so old rows cannot land in the next network; busy_ is cleared here because the
// step that would have done it is dropped too.
void NetworkSession::stopWork() {
    if (stop_) *stop_ = true;
    future_.waitForFinished();
    stop_.reset();
    busy_ = false;
}

// Raises the flag but keeps it as the current one, unlike stopWork(). The steps of the run are
// therefore still accepted: a stopped compute() delivers the rows it has and then finished(false).
void NetworkSession::cancel() {
    if (stop_) *stop_ = true;
}

// Waits for the pool thread only. The steps it queued run once the event loop gets to them, so
// busy() can still be true on return.
void NetworkSession::waitForDone() { future_.waitForFinished(); }

std::size_t NetworkSession::fileLine(std::size_t dataRow) const {
    return dataRow < rowLines_.size() ? rowLines_[dataRow] : 0;
}

// The pointer leads into input_->links and holds until open() replaces input_. A row computed
// again is assigned in place, so the same pointer then shows the edited link.
const BatchLink* NetworkSession::inputLink(std::size_t index) const {
    if (!input_ || index >= inputIndex_.size() || inputIndex_[index] < 0) return nullptr;
    return &input_->links[static_cast<std::size_t>(inputIndex_[index])];
}

void NetworkSession::open(const QString& path) {
    const std::string text = readFileText(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString appFolder = QCoreApplication::applicationDirPath();
    const std::filesystem::path folder = localPath(QFileInfo(path).absolutePath());
    if (looksLikeResults(text)) {
        // Filled on the helper thread and moved into the members once nothing can throw any more.
        Network network;
        std::shared_ptr<BatchInput> input;
        std::optional<LinksFile> links;
        QString linksPath;
        std::vector<std::size_t> rowLines;
        runAside([&] {
            const BatchResultsTable table = readBatchResults(text);
            // The links file it was computed from: a CSV of the same folder.
            for (const QFileInfo& f : QDir(QFileInfo(path).absolutePath())
                                          .entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                                                         QDir::Files, QDir::Name)) {
                // The results file itself lies in the same folder and is passed over, as are files
                // too large to read.
                if (f.absoluteFilePath() == absolute || f.size() > kMaxCsvBytes) continue;
                // The try covers one candidate, so a CSV of another kind or an unreadable one does
                // not end the search or fail the open.
                try {
                    const std::string linksText = readFileText(f.absoluteFilePath());
                    if (looksLikeResults(linksText)) continue;
                    auto in = std::make_shared<BatchInput>(readBatchCsv(linksText, folder));
                    // The match is made on content, not on the file's name; the first match in
                    // name order wins.
                    if (batchResultsOf(table, linksText, in->totalRows)) {
                        links.emplace(linksText, folder);
                        rowLines = dataRowLines(linksText);
                        linksPath = f.absoluteFilePath();
                        input = std::move(in);
                        break;
                    }
                } catch (const std::exception&) {
                    // not a links file
                }
            }
            network = input ? networkOf(table, *input) : networkOf(table, BatchInput{});
        });
        // Placed after the last step that can fail: an exception above leaves the old network in
        // place and its computation running.
        stopWork();
        network_ = std::move(network);
        input_ = input;
        links_ = std::move(links);
        linksPath_ = linksPath;
        rowLines_ = std::move(rowLines);
        // -1 stays for rows with no link in the links file, and for every row when no such file
        // was found; inputLink() and writeBack() test for it.
        inputIndex_.assign(network_.links.size(), -1);
        if (input_) {
            for (std::size_t k = 0; k < network_.links.size(); ++k) {
                // The binary search needs input_->rows in ascending order. With rows {0, 2, 3} a
                // network row 2 gets index 1; row 1 lands on the 2, is not equal and keeps -1.
                const auto it = std::lower_bound(input_->rows.begin(), input_->rows.end(), network_.links[k].row);
                if (it != input_->rows.end() && *it == network_.links[k].row)
                    inputIndex_[k] = it - input_->rows.begin();
            }
        }
        path_ = absolute;
        fromResults_ = true;
        total_ = network_.links.size();
        extent_ = {};
        for (const NetworkLink& l : network_.links)
            if (l.located)
                for (const NetworkStation& st : l.station) extent_.add(st.lat, st.lon);
        // The members, fromResults_ included, must be final here, since listeners read them inside
        // the signal. finished() follows at once, so a listener waiting for it needs no special
        // case for results files.
        emit reset();
        emit finished(true, QString());
        return;
    }

    std::shared_ptr<BatchInput> input;
    std::optional<LinksFile> links;
    std::vector<std::size_t> rowLines;
    runAside([&] {
        input = std::make_shared<BatchInput>(readBatchCsv(text, folder));
        // Done before any member changes, so an unreadable catalogue fails the open and not a run
        // already started.
        resolveRadios(*input, appFolder);
        links.emplace(text, folder);
        rowLines = dataRowLines(text);
    });
    stopWork();
    input_ = std::move(input);
    links_ = std::move(links);
    rowLines_ = std::move(rowLines);
    linksPath_ = absolute;
    network_ = Network{};
    // The columns are known before the first row, so a table can show its headers while it is
    // still empty.
    network_.columns = batchResultsColumns(input_->radioColumn);
    // Emptied together with the rows; the two grow side by side as chunks arrive.
    inputIndex_.clear();
    path_ = absolute;
    fromResults_ = false;
    total_ = input_->links.size();
    extent_ = {};
    // The stations of a batch link are read at 1 and 2, not from 0. Links not located stay out of
    // the box, as for a results file.
    for (const BatchLink& l : input_->links)
        if (batchLinkLocated(l))
            for (int st = 1; st <= 2; ++st) extent_.add(l.id.station[st].lat, l.id.station[st].lon);
    emit reset();
    compute();
}

// Expects an empty network_ and no run in progress, as open() leaves them, because the chunks are
// appended. The settings are copied into the task, so changing them meanwhile affects the next run
// only.
void NetworkSession::compute() {
    busy_ = true;
    // A new flag for each run, never a reused one: its address tells the run's steps from those of
    // an earlier one.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    emit progressed(0, static_cast<int>(total_));
    const QPointer<NetworkSession> self(this);
    future_ = QtConcurrent::run([self, input = input_, stop = stop_, geoData = geoDataPath, threads = threads,
                                 model = propagationModel, chunk = std::max<std::size_t>(chunkLinks, 1)] {
        // Steps for the window's thread; none once the session has moved on.
        const auto post = [&](std::function<void(NetworkSession&)> step) {
            // The comparison is made inside the queued call, on the session's thread, where stop_
            // is changed; testing it on the worker would race with stopWork().
            QMetaObject::invokeMethod(
                self.data(),
                [self, stop, step = std::move(step)] {
                    if (self && self->stop_ == stop) step(*self);
                },
                Qt::QueuedConnection);
        };
        // The rows done and not yet handed over, in the order they finished.
        std::mutex m;
        // `rows` and `index` are parallel and guarded by `m` while the workers run.
        std::vector<NetworkLink> rows;
        std::vector<std::ptrdiff_t> index;
        const std::size_t n = input->links.size();
        // Call it with `m` held or after the workers have ended. The two vectors are moved into
        // the step, then cleared to bring them back to a known state and sized for the next chunk.
        const auto handOver = [&] {
            post([rows = std::move(rows), index = std::move(index)](NetworkSession& s) mutable {
                // The position of the first new row, taken before the insert. With 1000 links and
                // chunks of 512 the signals are linksAdded(0, 512) and linksAdded(512, 488).
                const int at = static_cast<int>(s.network_.links.size());
                s.network_.links.insert(s.network_.links.end(), std::make_move_iterator(rows.begin()),
                                        std::make_move_iterator(rows.end()));
                s.inputIndex_.insert(s.inputIndex_.end(), index.begin(), index.end());
                emit s.linksAdded(at, static_cast<int>(rows.size()));
            });
            rows.clear();
            index.clear();
            rows.reserve(chunk);
            index.reserve(chunk);
        };
        BatchOptions bo;
        bo.threads = threads;
        bo.progress = [&](std::size_t d, std::size_t) {
            post([d, n](NetworkSession& s) { emit s.progressed(int(d), int(n)); });
            // Returning false is how a raised flag reaches the batch core.
            return !*stop;
        };
        // Each link's row made on its worker; the window gets them a chunk
        // at a time.
        bo.linkDone = [&](std::size_t k, const BatchOutcome& outcome) {
            // Built before the lock is taken, so workers wait for each other only during the push.
            // Here k is the position in input->links, while input->rows[k] is the data row of the
            // file.
            NetworkLink row = networkLinkOf(input->rows[k], input->links[k], outcome, input->radioColumn);
            const std::lock_guard<std::mutex> lock(m);
            rows.push_back(std::move(row));
            index.push_back(static_cast<std::ptrdiff_t>(k));
            if (rows.size() >= chunk) handOver();
        };
        LinksRun run;
        // Stopped before the pool got to it, the task skips loading the maps; `run` then stays not
        // completed and without an error.
        if (!*stop) run = runLinks(input->links, geoData, model, bo, QStringLiteral("Недостаточно памяти для расчета сети."));
        const bool completed = run.completed;
        const QString error = run.error;
        // The workers are done: what is left, then the rows in file order.
        if (!rows.empty()) handOver();
        // Queued after the last chunk, so it sees all the rows. They are put in order before
        // finished(), which the window takes as the sign to sort and filter; a cancelled run has
        // its partial rows ordered as well.
        post([completed, error](NetworkSession& s) {
            s.putInFileOrder();
            s.busy_ = false;
            emit s.finished(completed && error.isEmpty(), error);
        });
    });
}

// ---------------------------------------------------------------- rows written back

void NetworkSession::writeBack(std::size_t index, const InitialData& edited, bool radioChanged) {
    // The refusals come before replaceLink(), the first change made here.
    if (!links_)
        throw Error("Сеть открыта из файла результатов, а файл трасс, по которому она рассчитана, рядом не найден: "
                    "записывать трассу некуда");
    // A running computation reads the same BatchInput through its shared pointer, and
    // recomputeRows() writes to it.
    if (busy_) throw Error("Сеть еще рассчитывается: запишите трассу, когда расчет закончится");
    if (index >= inputIndex_.size() || inputIndex_[index] < 0)
        throw Error("Строки " + std::to_string(index + 1) + " таблицы сети нет в файле трасс");
    // Three numberings meet here: `index` is a network row, inputIndex_ gives the position in
    // input_->links, and input_->rows the data row of the file. With inputIndex_[0] = 5 and
    // rows[5] = 7, network row 0 is data row 7.
    const std::size_t row = input_->rows[static_cast<std::size_t>(inputIndex_[index])];
    // A catalogue that cannot be read refuses the edit before anything is written.
    if (edited.radio)
        (void)loadRadioCatalogue(localPath(QCoreApplication::applicationDirPath()), readRadioCatalogueSetting());
    links_->replaceLink(row, edited, radioChanged);
    // Every row reading the same initial-data file now reads the edit.
    std::vector<std::size_t> indices{index};
    // An empty path means the row has no initial-data file to share, and it alone is computed
    // again.
    if (const std::filesystem::path dat = links_->datFile(row); !dat.empty()) {
        for (std::size_t k = 0; k < inputIndex_.size(); ++k) {
            if (k == index || inputIndex_[k] < 0) continue;
            const std::filesystem::path other = links_->datFile(input_->rows[static_cast<std::size_t>(inputIndex_[k])]);
            // With an error code equivalent() reports failure instead of throwing, so a file that
            // is missing counts as different. The comparison of normalized paths comes first and
            // needs no file: a/./x.dat and a/x.dat match by it.
            std::error_code ec;
            if (!other.empty() && (other.lexically_normal() == dat.lexically_normal() ||
                                   std::filesystem::equivalent(other, dat, ec)))
                indices.push_back(k);
        }
    }
    recomputeRows(indices);
    emit modifiedChanged();
}

// The rows read again from the links file and computed through the batch
// core; the network takes them when they are in.
void NetworkSession::recomputeRows(const std::vector<std::size_t>& indices) {
    // The links are read back from links_, not taken from the edit, so the row gets what a fresh
    // reading of the file would give. Every index needs an entry in inputIndex_ that is not -1,
    // which writeBack() has checked.
    BatchInput some;
    for (const std::size_t index : indices) {
        const std::size_t row = input_->rows[static_cast<std::size_t>(inputIndex_[index])];
        some.links.push_back(links_->link(row));
        some.rows.push_back(row);
    }
    // Resolved in the small input first; the session's own links are replaced only after this has
    // succeeded.
    resolveRadios(some, QCoreApplication::applicationDirPath());
    for (std::size_t k = 0; k < indices.size(); ++k)
        input_->links[static_cast<std::size_t>(inputIndex_[indices[k]])] = some.links[k];
    // The radio columns as lks-calc batch gives them for the whole file.
    input_->radioColumn = links_->hasColumn("radio") ||
                          std::any_of(input_->links.begin(), input_->links.end(),
                                      [](const BatchLink& l) { return !l.radioFile.empty(); });

    busy_ = true;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const int count = static_cast<int>(indices.size());
    emit progressed(0, count);
    const QPointer<NetworkSession> self(this);
    future_ = QtConcurrent::run([self, links = std::move(some.links), rows = std::move(some.rows), indices,
                                 radio = input_->radioColumn, stop = stop_, geoData = geoDataPath, threads = threads,
                                 model = propagationModel, count] {
        BatchOptions bo;
        bo.threads = threads;
        // The flag is watched but no counts are passed on: the bar stays at 0 until the rows are
        // in.
        bo.progress = [&](std::size_t, std::size_t) { return !*stop; };
        // No linkDone here: the rows are built from the outcomes at the end, so a stopped or
        // failed run leaves the former rows on show.
        LinksRun run = runLinks(links, geoData, model, bo, QStringLiteral("Недостаточно памяти для расчета трассы."));
        std::vector<BatchOutcome> outcomes = std::move(run.outcomes);
        const bool completed = run.completed;
        const QString error = run.error;
        QMetaObject::invokeMethod(
            self.data(),
            [self, stop, links, rows, outcomes, indices, radio, completed, error, count] {
                if (!self || self->stop_ != stop) return;
                NetworkSession& s = *self;
                s.busy_ = false;
                // `indices` still name the right rows: writeBack() refuses while busy_ is set, and
                // a new network would have changed stop_.
                if (completed && error.isEmpty()) {
                    // A links file's network takes the columns batch writes now
                    // (a radio added or gone); a results file's keeps its own.
                    const std::vector<std::string> computed = batchResultsColumns(radio);
                    const std::vector<std::string> columns = s.fromResults_ ? s.network_.columns : computed;
                    const bool reshaped = columns != s.network_.columns;
                    if (reshaped) {
                        // The rows are converted before the columns are replaced, as reshape()
                        // needs the old names to find the cells. When the first radio enters a
                        // links file, the other rows get empty radio cells.
                        for (NetworkLink& other : s.network_.links) reshape(other, columns, s.network_.columns);
                        s.network_.columns = columns;
                    }
                    for (std::size_t k = 0; k < indices.size(); ++k) {
                        NetworkLink l = networkLinkOf(rows[k], links[k], outcomes[k], radio);
                        // networkLinkOf() makes the row in the computed columns; a results file
                        // with other columns needs it rearranged to fit.
                        if (computed != s.network_.columns) reshape(l, s.network_.columns, computed);
                        s.network_.links[indices[k]] = std::move(l);
                    }
                    // With other columns a listener cannot patch single rows, so it is told to
                    // read everything again.
                    if (reshaped)
                        emit s.reset();
                    else
                        for (const std::size_t index : indices) emit s.linkChanged(static_cast<int>(index));
                    emit s.progressed(count, count);
                }
                emit s.finished(completed && error.isEmpty(), error);
            },
            Qt::QueuedConnection);
    });
}

void NetworkSession::save(const QString& path) {
    if (!links_)
        throw Error("Сеть открыта из файла результатов, а файл трасс, по которому она рассчитана, рядом не найден: "
                    "сохранять нечего");
    const QString target = path.isEmpty() ? linksPath_ : QFileInfo(path).absoluteFilePath();
    links_->save(localPath(target));
    // Counted again because a replaced row may take up another number of lines and shift those
    // below it.
    rowLines_ = dataRowLines(links_->text());  // the lines of the file as written
    linksPath_ = target;
    // A session opened from a results file keeps that file as its path; only its links file has
    // moved.
    if (!fromResults_) path_ = target;
    emit modifiedChanged();
}

// Sorts a list of row numbers by inputIndex_ and then moves the rows by it. With inputIndex_ {2,
// 0, 1} oldRow becomes {1, 2, 0}: the new row 0 was row 1.
void NetworkSession::putInFileOrder() {
    const std::size_t count = network_.links.size();
    // Rows already in order send no signals, so views are not made to lay out again for nothing.
    if (inputIndex_.size() != count || std::is_sorted(inputIndex_.begin(), inputIndex_.end())) return;
    QList<int> oldRow(static_cast<qsizetype>(count));
    std::iota(oldRow.begin(), oldRow.end(), 0);
    std::stable_sort(oldRow.begin(), oldRow.end(), [&](int a, int b) {
        return inputIndex_[std::size_t(a)] < inputIndex_[std::size_t(b)];
    });
    // Sent while the rows still stand in their old places, since a model must announce a layout
    // change before its data move.
    emit aboutToReorder();
    std::vector<NetworkLink> links;
    std::vector<std::ptrdiff_t> index;
    links.reserve(count);
    index.reserve(count);
    for (const int r : oldRow) {
        // oldRow holds each row once, so no link is moved from twice.
        links.push_back(std::move(network_.links[std::size_t(r)]));
        index.push_back(inputIndex_[std::size_t(r)]);
    }
    network_.links = std::move(links);
    inputIndex_ = std::move(index);
    emit reordered(oldRow);
}

}  // namespace lks
