// The network of links in the window: "Открыть сеть…", the tool window
// "Сеть", the network on the map, a row opened as a link and written back,
// the links file saved, the network's export to KML/KMZ and GeoJSON.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <utility>

#include "common/error.hpp"
#include "files/atomic_write.hpp"
#include "files/network_export.hpp"
#include "link/initial_data.hpp"
#include "ui/main_window.hpp"
#include "ui/map/map_view.hpp"
#include "ui/network_view.hpp"
#include "ui/field_number.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace {

const QString kNetworkFilter = QStringLiteral("CSV (*.csv)");
constexpr double kLinkWidthMm = 0.7, kOutlineWidthMm = 1.5, kSelectedWidthMm = 1.4;
constexpr int kNetworkRepaintMs = 200;
// The tag of the selected link's mark among the network's lines.
constexpr int kSelectedTag = 1;

// The z-order of the network's objects, lowest first: the selected link's
// mark, the stations (their discs under the links, so that a crowd of them
// hides none), the warned links' outline, then one layer (and one pen) a
// grade, the worse above the better: links not computed at the bottom, those
// failing on top, by margin and by capacity alike.
constexpr int kSelectedZOrder = 1, kStationZOrder = 2, kOutlineZOrder = 3;
int gradeZOrder(LinkGrade grade) {
    switch (grade) {
    case LinkGrade::notComputed: return 4;
    case LinkGrade::good:
    case LinkGrade::capacityTop: return 5;
    case LinkGrade::capacityHigh: return 6;
    case LinkGrade::marginal:
    case LinkGrade::capacityMedium: return 7;
    case LinkGrade::capacityLow: return 8;
    case LinkGrade::failing:
    case LinkGrade::noMode: return 9;
    }
    return 4;
}
constexpr std::size_t kAntialiasedLinks = 2000;

QColor gradeColour(LinkGrade grade) {
    const LinkGradeStyle& s = linkGradeStyle(grade);
    return QColor(s.r, s.g, s.b);
}

}  // namespace

NetworkWindow& MainWindow::networkWindow() {
    if (!networkWindow_) {
        networkWindow_ = new NetworkWindow(network_, this);
        connect(networkWindow_, &NetworkWindow::rowOpened, this, [this](int row) {
            command([this, row] { openNetworkRow(row); });
        });
        connect(networkWindow_, &NetworkWindow::mapModeChanged, this, [this] { drawNetwork(); });
        connect(networkWindow_, &NetworkWindow::rowSelected, this, [this] { drawSelectedNetworkLink(); });
        connect(&network_, &NetworkSession::reset, this, [this] { drawNetwork(); });
        connect(&network_, &NetworkSession::linksAdded, this, [this](int first, int count) {
            if (networkFitPending_)
                drawNetwork();
            else
                drawNetworkLinks(std::size_t(first), std::size_t(count));
            describeMaps();
        });
        connect(&network_, &NetworkSession::finished, this, [this](bool, const QString& error) {
            updateNetworkActions();
            mapView->setOverlayRepaintInterval(0);  // the last links now
            if (!error.isEmpty()) prompts().information(this, error);
        });
        connect(&network_, &NetworkSession::linkChanged, this, [this] { drawNetwork(); });
        // The row the window's link came from follows the rows put in file order.
        connect(&network_, &NetworkSession::reordered, this, [this](const QList<int>& oldRow) {
            if (networkRow_ >= 0) networkRow_ = int(oldRow.indexOf(networkRow_));
        });
    }
    return *networkWindow_;
}

void MainWindow::onOpenNetwork() {
    if (networkDialogFolder.isEmpty()) networkDialogFolder = QDir::currentPath();
    const QString path =
        prompts().openFileName(this, QStringLiteral("Открыть сеть"), networkDialogFolder, kNetworkFilter);
    if (path.isEmpty()) return;
    networkDialogFolder = QFileInfo(path).absolutePath();
    openNetworkPath(path);
}

void MainWindow::openNetworkPath(const QString& path) {
    if (!networkChangesMayBeDropped()) return;
    NetworkWindow& w = networkWindow();
    network_.geoDataPath = geoDataPath;
    network_.propagationModel = session_.propagationModel;
    network_.open(path);
    networkRow_ = -1;
    updateNetworkActions();
    // While the links come in, the map is drawn a few times a second.
    mapView->setOverlayRepaintInterval(network_.busy() ? kNetworkRepaintMs : 0);
    // The map over the whole network at once: the stations are known before
    // the links are computed.
    networkFitPending_ = true;
    w.mapModeCheck()->setChecked(true);  // draws the network when it was off
    if (networkFitPending_) fitMapToNetwork();
    w.show();
    w.raise();
}

void MainWindow::fitMapToNetwork() {
    const NetworkExtent& e = network_.extent();
    if (e.empty()) return;
    const double south = e.south, north = e.north, west = e.west, east = e.east;
    networkFitPending_ = false;
    // The largest zoom at which the whole extent fits the view (256-pixel tiles).
    const auto mercatorY = [](double lat) {
        const double r = std::clamp(lat, -85.0, 85.0) * M_PI / 180;
        return std::log(std::tan(M_PI / 4 + r / 2)) / (2 * M_PI);
    };
    const double spanX = std::max((east - west) / 360, 1e-9);
    const double spanY = std::max(mercatorY(north) - mercatorY(south), 1e-9);
    const double fit = std::min(mapView->width() / (256 * spanX), mapView->height() / (256 * spanY));
    const int zoom = std::clamp(static_cast<int>(std::floor(std::log2(std::max(fit, 1.0)))), int(MapView::kMinZoom),
                                int(MapView::kMaxZoom));
    mapView->setZoom(zoom);
    mapView->setCenter((south + north) / 2, (west + east) / 2);
}

void MainWindow::openNetworkRow(int index) {
    if (index < 0 || std::size_t(index) >= network_.network().links.size()) return;
    const BatchLink* link = network_.inputLink(std::size_t(index));
    if (!link)
        throw Error("Исходные данные трассы не найдены: файл трасс сети не найден рядом с файлом результатов");
    if (!link->error.empty() && link->id.stationName[1].empty() && link->id.stationName[2].empty())
        throw Error("Трасса не прочитана: " + link->error);
    // A row the batch refuses for its values (a latitude of 95°) is no link:
    // the form keeps what it holds.
    std::string outOfRange;
    for (const FieldRange& r : fieldRanges())
        if (const double v = fieldValue(link->id, r.id); !inRange(r, v))
            outOfRange += (outOfRange.empty() ? "" : "; ") + outOfRangeText(r, v);
    if (!outOfRange.empty()) throw Error("Строка сети отклонена, трасса не открыта: " + outOfRange);
    if (busy()) session_.discard();
    currentFile_.clear();
    initialData = link->id;
    // The radio the row names goes before one its file stores, as in the batch.
    if (link->radio)
        initialData.radio = RadioChoice{link->radio->radio, link->radio->channelMHz};
    else if (!link->radioName.empty())
        initialData.radio = RadioChoice{link->radioName, link->radioChannelMHz.value_or(0)};
    showInitialData();
    for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) c->setEnabled(false);
    hideReadOutLabels();
    clearAll();
    networkRow_ = index;
    networkRowRadio_ = initialData.radio;  // as the radio list could show it
    updateNetworkActions();
    activateWindow();
}

void MainWindow::drawNetwork() {
    mapView->removeOverlays(networkOverlayId);
    networkStations_.clear();
    // Thousands of links are drawn without antialiasing: a repaint of the
    // whole network stays short while the window keeps working.
    mapView->setOverlayAntialiasing(!networkMapShown() || network_.total() <= kAntialiasedLinks);
    if (networkMapShown()) {
        if (networkFitPending_) fitMapToNetwork();
        drawNetworkLinks(0, network_.network().links.size());
        drawSelectedNetworkLink();
    }
    describeMaps();
}

bool MainWindow::networkMapShown() const { return networkWindow_ && networkWindow_->mapModeCheck()->isChecked(); }

void MainWindow::drawNetworkLinks(std::size_t first, std::size_t count) {
    if (!networkMapShown()) return;
    const Network& n = network_.network();
    for (std::size_t k = first; k < first + count && k < n.links.size(); ++k) {
        const NetworkLink& l = n.links[k];
        if (!l.located) continue;
        const GeoPoint ends[2] = {{l.station[0].lat, l.station[0].lon}, {l.station[1].lat, l.station[1].lon}};
        if (linkWarned(n, l)) mapView->addLine(networkOverlayId, kOutlineZOrder, ends, Qt::black, kOutlineWidthMm);
        const LinkGrade grade = linkGrade(n, l);
        mapView->addLine(networkOverlayId, gradeZOrder(grade), ends, gradeColour(grade), kLinkWidthMm);
        // Each station once, however many links it ends; its name shows
        // while few stations are in view. A row given by coordinates names
        // the link, not its stations: those stay unlabelled.
        for (const NetworkStation& s : l.station)
            if (networkStations_.insert({s.lat, s.lon}).second)
                mapView->addMarker(networkOverlayId, kStationZOrder, s.lat, s.lon,
                                   s.name == l.name ? QString() : QString::fromStdString(s.name));
    }
}

// ---------------------------------------------------------------- rows written back, the links file saved

QString MainWindow::writeBackUnavailable() const {
    if (networkRow_ < 0)
        return QStringLiteral("Трасса открыта не из сети: откройте строку в окне «Сеть» двойным щелчком или Enter");
    if (!network_.canWriteBack())
        return QStringLiteral("Сеть открыта из файла результатов, а файла трасс, по которому она рассчитана, рядом нет: "
                              "записывать некуда");
    if (network_.busy()) return QStringLiteral("Сеть рассчитывается: трасса записывается после конца расчета");
    return {};
}

void MainWindow::updateNetworkActions() {
    if (!writeBackAction) return;
    const QString noFile = network_.path().isEmpty() ? QStringLiteral("Сеть не открыта")
                           : network_.canWriteBack()
                               ? QString()
                               : QStringLiteral("Сеть открыта из файла результатов без файла трасс рядом: сохранять нечего");
    for (QAction* a : {saveNetworkAction, saveNetworkAsAction}) {
        a->setEnabled(noFile.isEmpty());
        a->setToolTip(noFile.isEmpty() ? QStringLiteral("Файл трасс сети с записанными трассами") : noFile);
        a->setStatusTip(a->toolTip());
    }
    const QString why = writeBackUnavailable();
    writeBackAction->setEnabled(why.isEmpty());
    writeBackAction->setToolTip(why.isEmpty() ? QStringLiteral("Строка сети, из которой открыта трасса, заменяется "
                                                               "данными окна и пересчитывается")
                                              : why);
    writeBackAction->setStatusTip(writeBackAction->toolTip());
}

void MainWindow::onWriteBackToNetwork() {
    if (const QString why = writeBackUnavailable(); !why.isEmpty()) {
        prompts().information(this, why);
        return;
    }
    // The link as the fields hold it, as "Рассчитать" takes it.
    const QStringList notNumbers = readInitialData();
    if (!notNumbers.isEmpty()) throw Error(notNumbersText(notNumbers));
    network_.geoDataPath = geoDataPath;
    network_.propagationModel = session_.propagationModel;
    network_.writeBack(std::size_t(networkRow_), initialData, initialData.radio != networkRowRadio_);
    networkRowRadio_ = initialData.radio;
    updateNetworkActions();
}

void MainWindow::onSaveNetwork() {
    updateNetworkActions();
    if (!saveNetworkAction->isEnabled()) {
        prompts().information(this, saveNetworkAction->toolTip());
        return;
    }
    network_.save();
}

void MainWindow::onSaveNetworkAs() {
    updateNetworkActions();
    if (!saveNetworkAsAction->isEnabled()) {
        prompts().information(this, saveNetworkAsAction->toolTip());
        return;
    }
    QString path = prompts().saveFileName(this, QStringLiteral("Сохранить сеть как"), network_.linksPath(),
                                          kNetworkFilter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    networkDialogFolder = QFileInfo(path).absolutePath();
    network_.save(path);
}

bool MainWindow::networkChangesMayBeDropped() {
    if (!network_.modified()) return true;
    return prompts().confirm(this, QStringLiteral("Трассы, записанные в сеть, не сохранены в файл трасс «%1». "
                                                  "Продолжить без сохранения?")
                                       .arg(QFileInfo(network_.linksPath()).fileName()));
}

void MainWindow::drawSelectedNetworkLink() {
    mapView->removeTaggedOverlays(networkOverlayId, kSelectedTag);
    if (!networkMapShown()) return;
    const QModelIndex current = networkWindow_->table()->currentIndex();
    const int selected = current.isValid() ? networkWindow_->filter()->mapToSource(current).row() : -1;
    const Network& n = network_.network();
    if (selected < 0 || std::size_t(selected) >= n.links.size() || !n.links[std::size_t(selected)].located) return;
    const NetworkLink& l = n.links[std::size_t(selected)];
    const GeoPoint ends[2] = {{l.station[0].lat, l.station[0].lon}, {l.station[1].lat, l.station[1].lon}};
    mapView->addLine(networkOverlayId, kSelectedZOrder, ends, QColor(0, 90, 255), kSelectedWidthMm + kOutlineWidthMm,
                     kSelectedTag);
}

// ---------------------------------------------------------------- export

void MainWindow::onExportNetworkKml() {
    if (network_.network().links.empty()) {
        prompts().information(this, QStringLiteral("Сеть не открыта или еще не рассчитана"));
        return;
    }
    if (networkDialogFolder.isEmpty()) networkDialogFolder = QDir::currentPath();
    const QString proposed = QDir(networkDialogFolder).filePath(QFileInfo(network_.path()).completeBaseName() + ".kmz");
    QString path = prompts().saveFileName(this, QStringLiteral("Экспорт сети в KML/KMZ"), proposed,
                                          QStringLiteral("KMZ, KML (*.kmz *.kml)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".kmz");
    networkDialogFolder = QFileInfo(path).absolutePath();
    const bool kml = QFileInfo(path).suffix().compare(QStringLiteral("kml"), Qt::CaseInsensitive) == 0;
    const Network& n = network_.network();
    writeFileAtomic(std::filesystem::path(path.toStdString()), kml ? networkKml(n, false) : networkKmz(n));
}

void MainWindow::onExportNetworkGeoJson() {
    if (network_.network().links.empty()) {
        prompts().information(this, QStringLiteral("Сеть не открыта или еще не рассчитана"));
        return;
    }
    if (networkDialogFolder.isEmpty()) networkDialogFolder = QDir::currentPath();
    const QString proposed =
        QDir(networkDialogFolder).filePath(QFileInfo(network_.path()).completeBaseName() + ".geojson");
    QString path = prompts().saveFileName(this, QStringLiteral("Экспорт сети в GeoJSON"), proposed,
                                          QStringLiteral("GeoJSON (*.geojson *.json)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".geojson");
    networkDialogFolder = QFileInfo(path).absolutePath();
    writeFileAtomic(std::filesystem::path(path.toStdString()), networkGeoJson(network_.network()));
}

}  // namespace lks
