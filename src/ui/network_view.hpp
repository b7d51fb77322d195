// The network in the window: a table of its links (one row per link, the
// values as the results file holds them, sortable and filtered to the links
// failing at the required availability) and the tool window "Сеть" around it
// with the progress of the computation, the legend of the map's colours and
// the switch that shows the network on the map.
#pragma once
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <vector>

#include "files/network_export.hpp"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace lks {

class NetworkSession;

class NetworkTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, length, margin12, margin21, availability, warnings, error, columnCount_ };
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

    // A row read out as a screen reader reads it: every caption and value.
    QString rowText(int row) const;
    LinkGrade grade(int row) const;
    bool warned(int row) const;
    // How many links fail at the required availability.
    int failingCount() const;

private:
    QString cellText(int row, int column) const;
    QString rawText(int row, int column) const;
    const NetworkSession& session_;
    void gradeNewRows();  // grades_ up to rows_
    int rows_ = 0;  // rows shown: the view is told of every change
    std::vector<LinkGrade> grades_;  // per row
    // Per row, columnCount_ each: the numbers the numeric columns sort by
    // (worked out once, as a sort asks for them many times).
    std::vector<double> sortNumbers_;
    int failing_ = 0;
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
    // The summary line: the file, the links, how many fail.
    QString summary() const;

signals:
    void rowOpened(int networkIndex);   // double-click or Enter on a row
    void rowSelected(int networkIndex);  // -1: none
    void mapModeChanged(bool on);
    void networkChanged();  // links added or a new network

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateStatus();
    int currentNetworkRow() const;

    NetworkSession& session_;
    NetworkTableModel* model_ = nullptr;
    NetworkFilterModel* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* failingCheck_ = nullptr;
    QCheckBox* mapCheck_ = nullptr;
};

// The legend of the network's colours as rich text.
QString networkLegendHtml();

}  // namespace lks
