// A network of links without any widget: the links file (or a results file
// written by lks-calc batch) read, the links computed off the window's thread
// in one run of the batch core, their rows handed to the window's thread a
// chunk at a time in the order they finish (links of the same tiles
// together), and put in the file's order once the run is over. The network
// holds every row as the results file holds it, so what the window shows is
// what batch writes.
#pragma once
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/batch_csv.hpp"
#include "files/links_file.hpp"
#include "files/network_export.hpp"
#include "link/loss_model.hpp"

namespace lks {

// The box around the located stations of a network, in degrees.
struct NetworkExtent {
    double south = 90, north = -90, west = 180, east = -180;
    bool empty() const { return south > north; }
    void add(double lat, double lon);
};

class NetworkSession : public QObject {
    Q_OBJECT
public:
    explicit NetworkSession(QObject* parent = nullptr);
    ~NetworkSession() override;  // stops the work and waits for it

    std::string geoDataPath;  // the GeoData folder
    PropagationModel propagationModel = PropagationModel::subModel1;  // as the window's settings choose
    unsigned threads = 0;     // workers; 0: every core
    std::size_t chunkLinks = 512;  // links computed before the window gets them

    // Reads `path`: a results file is shown as it is (the stations from the
    // links file of the same folder it was computed from, when there is one);
    // a links file is computed. Throws lks::Error with a one-line message
    // (the network held so far is kept then).
    void open(const QString& path);

    const Network& network() const { return network_; }
    const QString& path() const { return path_; }
    bool fromResults() const { return fromResults_; }
    bool busy() const { return busy_; }
    std::size_t total() const { return total_; }  // links of the file
    // Around every located station of the file, known from its opening on
    // (before any link is computed).
    const NetworkExtent& extent() const { return extent_; }
    // The input link of a row of the network; nullptr when the links file was
    // not found or the row is not in it.
    const BatchLink* inputLink(std::size_t index) const;
    // The line of the links file a data row starts on (from 1); 0 when the
    // links file is not known.
    std::size_t fileLine(std::size_t dataRow) const;

    void cancel();  // stops at the next link
    void waitForDone();

    // --- Rows written back into the links file
    // Whether the links file is known: the file opened, or the one a results
    // file was computed from.
    bool canWriteBack() const { return links_.has_value(); }
    // That file: written back to and saved by save().
    const QString& linksPath() const { return linksPath_; }
    // Rows written back since the links file was read or saved.
    bool modified() const { return links_ && links_->modified(); }
    // Replaces the link of network row `index` in the links file with
    // `edited` (LinksFile::replaceLink) and computes that row again through
    // the batch core, as the whole network is computed; linkChanged(index)
    // and finished() when it is in. Throws lks::Error with a one-line
    // message, nothing changed, when the row cannot take the edit, there is
    // no links file or the network is still being computed.
    void writeBack(std::size_t index, const InitialData& edited, bool radioChanged);
    // Writes the links file to `path` (its own path when empty) through a
    // temporary file; that path is the links file from then on.
    void save(const QString& path = QString());

signals:
    void reset();  // a new network (empty while it computes)
    void linksAdded(int first, int count);
    // The rows are put in the file's order (at the end of a computation):
    // aboutToReorder before, then reordered with the former row of each row.
    void aboutToReorder();
    void reordered(const QList<int>& oldRow);
    void progressed(int done, int total);
    // The computation is over: all links (completed) or stopped, or `error`.
    void finished(bool completed, const QString& error);
    void linkChanged(int index);  // a row computed again after a write-back
    void modifiedChanged();       // written back or saved

private:
    void compute();
    void recomputeRows(const std::vector<std::size_t>& indices);
    void stopWork();
    void putInFileOrder();

    Network network_;
    std::shared_ptr<BatchInput> input_;
    std::vector<std::ptrdiff_t> inputIndex_;  // per network row, index in input_->links; -1: none
    QString path_;
    bool fromResults_ = false;
    bool busy_ = false;
    std::size_t total_ = 0;
    std::optional<LinksFile> links_;  // the links file as read, rows replaced since
    QString linksPath_;
    std::vector<std::size_t> rowLines_;  // per data row of the links file, its first line
    NetworkExtent extent_;
    std::shared_ptr<std::atomic<bool>> stop_;
    QFuture<void> future_;
};

}  // namespace lks
