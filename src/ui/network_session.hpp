// A network of links without any widget: the links file (or a results file
// written by lks-calc batch) read, the links computed off the window's thread
// through the batch core, a chunk at a time, each chunk handed to the
// window's thread as it finishes. The network holds every row as the
// results file holds it, so what the window shows is what batch writes.
#pragma once
#include <QFuture>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "files/batch_csv.hpp"
#include "files/network_export.hpp"

namespace lks {

class NetworkSession : public QObject {
    Q_OBJECT
public:
    explicit NetworkSession(QObject* parent = nullptr);
    ~NetworkSession() override;  // stops the work and waits for it

    std::string geoDataPath;  // the GeoData folder
    unsigned threads = 0;     // workers; 0: every core
    std::size_t chunkLinks = 64;  // links computed before the window gets them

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
    // The input link of a row of the network; nullptr when the links file was
    // not found or the row is not in it.
    const BatchLink* inputLink(std::size_t index) const;

    void cancel();  // stops at the next link
    void waitForDone();

signals:
    void reset();  // a new network (empty while it computes)
    void linksAdded(int first, int count);
    void progressed(int done, int total);
    // The computation is over: all links (completed) or stopped, or `error`.
    void finished(bool completed, const QString& error);

private:
    void compute();
    void stopWork();

    Network network_;
    std::shared_ptr<BatchInput> input_;
    std::vector<std::ptrdiff_t> inputIndex_;  // per network row, index in input_->links; -1: none
    QString path_;
    bool fromResults_ = false;
    bool busy_ = false;
    std::size_t total_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_;
    QFuture<void> future_;
};

}  // namespace lks
