// The link session without a window: loading and the run off the caller's
// thread, their results as signals in order, cancelling through the future,
// and work that is discarded delivering nothing.
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/link_session.hpp"
#include "ui/window_test_util.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

// Holds the run at the first report of `stage` until the work is cancelled
// (or 60 s have passed).
void holdAt(LinkSession& session, RunStage stage) {
    session.progressProbe = [&session, stage](const RunProgress& p) {
        if (p.stage != stage) return;
        for (int k = 0; k < 60000 && !session.work().isCanceled(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

// The map area around the test link.
VisibleArea linkArea() {
    VisibleArea area;
    area.visibleNorth = 53.6;
    area.visibleSouth = 53.4;
    area.visibleWest = 27.7;
    area.visibleEast = 28.3;
    return area;
}

// Gives the session the test link and loads the terrain around it.
bool loadLink(LinkSession& session, const std::string& geoDataPath) {
    session.initialData = link27km();
    session.geoDataPath = geoDataPath;
    QSignalSpy loaded(&session, &LinkSession::loaded);
    session.loadTerrain(linkArea());
    return loaded.wait(30000) && loaded.front().front().toBool();
}

LinkSession::RunRequest zonesRequest() {
    LinkSession::RunRequest r;
    r.zone1 = r.zone2 = true;
    r.zoneArea = linkArea();
    return r;
}

}  // namespace

class TestLinkSession : public QObject {
    Q_OBJECT
private slots:
    void runDeliversItsStepsInOrder();
    void cancelStopsTheRunAtItsStage();
    void runStoppedBeforeItsViewKeepsTheLastRun();
    void discardedRunDeliversNothing();
};

void TestLinkSession::runDeliversItsStepsInOrder() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    LinkSession session;
    QVERIFY(loadLink(session, geo.path()));
    QVERIFY(!session.heightGrid->empty());
    QStringList steps;
    connect(&session, &LinkSession::viewReady, this, [&](const QImage& img) { steps << (img.isNull() ? "map" : "heightmap"); });
    connect(&session, &LinkSession::analysed, this, [&] { steps << "analysed"; });
    connect(&session, &LinkSession::margined, this, [&] { steps << "margined"; });
    connect(&session, &LinkSession::zoneDone, this, [&](int station) { steps << QString("zone %1").arg(station); });
    connect(&session, &LinkSession::workEnded, this, [&] { steps << "ended"; });
    QSignalSpy ran(&session, &LinkSession::ran);
    session.runLink(zonesRequest());
    QVERIFY(session.busy());
    QVERIFY(ran.wait(60000));
    QCOMPARE(steps, (QStringList{"map", "analysed", "margined", "zone 1", "zone 2", "ended"}));
    QCOMPARE(ran.front()[0].toBool(), true);
    QVERIFY(!session.busy());
    QVERIFY(session.lastRun && !session.lastRun->stopped);
}

void TestLinkSession::cancelStopsTheRunAtItsStage() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    LinkSession session;
    QVERIFY(loadLink(session, geo.path()));
    holdAt(session, RunStage::zone1);
    QStringList stages;
    connect(&session, &LinkSession::stageChanged, this, [&](const QString& s) { stages << s; });
    QSignalSpy zones(&session, &LinkSession::zoneDone);
    QSignalSpy ran(&session, &LinkSession::ran);
    session.runLink(zonesRequest());
    QTRY_VERIFY_WITH_TIMEOUT(stages.contains(QStringLiteral("Зона связи 1-й станции")), 30000);
    session.cancel();
    QVERIFY(ran.wait(30000));
    QCOMPARE(ran.front()[0].toBool(), false);  // stopped
    QCOMPARE(zones.count(), 0);
    QVERIFY(session.lastRun && session.lastRun->stopped);
    QVERIFY(!stages.contains(QStringLiteral("Зона связи 2-й станции")));
}

// A run stopped while it reads the geoclimatic values has shown nothing: the
// window still shows the run before, and that stays the last run (the report
// and the export write it).
void TestLinkSession::runStoppedBeforeItsViewKeepsTheLastRun() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    LinkSession session;
    QVERIFY(loadLink(session, geo.path()));
    QSignalSpy ran(&session, &LinkSession::ran);
    session.runLink(LinkSession::RunRequest{});
    QVERIFY(ran.wait(60000));
    QVERIFY(session.lastRun && !session.lastRun->stopped);
    const double pathKm = session.lastRun->analysis.results.pathLengthKm;
    QVERIFY(pathKm > 0);

    std::atomic<bool> held{false};
    session.progressProbe = [&session, &held](const RunProgress& p) {
        if (p.stage != RunStage::geoClimate) return;
        held = true;
        for (int k = 0; k < 60000 && !session.work().isCanceled(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QSignalSpy view(&session, &LinkSession::viewReady);
    session.runLink(LinkSession::RunRequest{});
    QTRY_VERIFY_WITH_TIMEOUT(held, 30000);
    session.cancel();
    QVERIFY(ran.wait(30000));
    QCOMPARE(ran.back()[0].toBool(), false);
    QCOMPARE(view.count(), 0);
    QVERIFY(session.lastRun && !session.lastRun->stopped);
    QCOMPARE(session.lastRun->analysis.results.pathLengthKm, pathKm);
}

// Discarding (the window cleared meanwhile) ends the work at once for the
// caller; nothing the worker still reports arrives.
void TestLinkSession::discardedRunDeliversNothing() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    LinkSession session;
    QVERIFY(loadLink(session, geo.path()));
    holdAt(session, RunStage::margin);
    QSignalSpy ended(&session, &LinkSession::workEnded);
    QSignalSpy margined(&session, &LinkSession::margined);
    QSignalSpy ran(&session, &LinkSession::ran);
    session.runLink(zonesRequest());
    QTRY_VERIFY_WITH_TIMEOUT(session.work().progressValue() > 0, 30000);
    session.discard();
    QVERIFY(!session.busy());
    QCOMPARE(ended.count(), 1);
    QFuture<void> work = session.work();
    work.waitForFinished();
    QCoreApplication::processEvents();  // what the worker queued, delivered now
    QCOMPARE(margined.count(), 0);
    QCOMPARE(ran.count(), 0);
    QVERIFY(!session.lastRun);
}

QTEST_MAIN(TestLinkSession)
#include "tst_link_session.moc"
