// The network in the window: a table of its links (one row per link, the
// values as the results file holds them, sortable and filtered to the links
// failing at the required availability; a capacity column when the network
// has the radio's columns) and the tool window "Сеть" around it
// with the progress of the computation, the legend of the map's colours and
// the switch that shows the network on the map.
#pragma once
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "files/network_export.hpp"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableView;

namespace lks {

class NetworkSession;

class NetworkTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The table's columns; capacity is shown only for a network with the
    // radio's columns, between availability and warnings.
    enum Column { name, length, margin12, margin21, availability, warnings, error, capacity, columnCount_ };
    enum Role {
        rawTextRole = Qt::UserRole,  // the results file's text of the cell
        sortRole,                    // numbers as numbers
        gradeRole,                   // LinkGrade of the row
    };
    explicit NetworkTableModel(const NetworkSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The section showing a column; -1 when it is not shown.
    int section(Column column) const;
    Column columnAt(int section) const { return shown_[std::size_t(section)]; }
    // A row read out as a screen reader reads it: every caption and value.
    QString rowText(int row) const;
    LinkGrade grade(int row) const;
    bool warned(int row) const;
    // How many links fail at the required availability (margin below 0, or
    // no mode of the radio holds).
    int failingCount() const;
    // Whether some row was computed with a radio.
    bool hasRadios() const { return radios_ > 0; }
    // The rows refused or failed (their error cell filled), by their index
    // among the data rows of the links file: the link's name and the error.
    struct Refusal {
        std::string name, error;
    };
    const std::map<std::size_t, Refusal>& refused() const { return refused_; }

private:
    QString cellText(int row, Column column) const;
    QString modesText(int row) const;  // the modes at the required availability, per direction
    QString rawText(int row, Column column) const;
    int sourceColumn(int row, Column column) const;
    const NetworkSession& session_;
    void gradeNewRows();  // grades_ up to rows_
    void sortNumbersOf(std::size_t row, std::vector<double>::iterator out) const;
    int rows_ = 0;  // rows shown: the view is told of every change
    std::vector<Column> shown_;  // per section
    std::vector<LinkGrade> grades_;  // per row
    // Per row, columnCount_ each: the numbers the numeric columns sort by
    // (worked out once, as a sort asks for them many times).
    std::vector<double> sortNumbers_;
    void noteRefusal(std::size_t row);  // refused_ of network row `row`
    int failing_ = 0;
    int radios_ = 0;
    std::map<std::size_t, Refusal> refused_;
};

// Hides the links that meet the requirement when `failingOnly` is on.
class NetworkFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFailingOnly(bool on);
    bool failingOnly() const { return failingOnly_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool failingOnly_ = false;
};

class NetworkWindow : public QWidget {
    Q_OBJECT
public:
    NetworkWindow(NetworkSession& session, QWidget* parent = nullptr);

    NetworkTableModel* model() const { return model_; }
    NetworkFilterModel* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    QCheckBox* mapModeCheck() const { return mapCheck_; }
    // The summary line: the file, the links, how many fail, how many rows
    // were refused with the lines of the first ones.
    QString summary() const;
    // Refused rows named in the summary; those after it are counted.
    static constexpr std::size_t kRefusalsNamed = 20;

signals:
    void rowOpened(int networkIndex);   // double-click or Enter on a row
    void rowSelected(int networkIndex);  // -1: none
    void mapModeChanged(bool on);
    void networkChanged();  // links added or a new network

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateStatus();
    void fitSummary();
    void updateLegend();
    void sizeColumns();
    int currentNetworkRow() const;

    NetworkSession& session_;
    NetworkTableModel* model_ = nullptr;
    NetworkFilterModel* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* statusArea_ = nullptr;
    QLabel* legend_ = nullptr;
    bool legendCapacity_ = false;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* failingCheck_ = nullptr;
    QCheckBox* mapCheck_ = nullptr;
};

// The legend of the network's colours as rich text; with `capacity` the
// capacity classes of rows with a radio too.
QString networkLegendHtml(bool capacity = false);

}  // namespace lks
