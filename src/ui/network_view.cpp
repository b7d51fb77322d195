/*
 * Shows a session's network as a table that can be sorted and filtered, under a summary, a
 * progress bar and a map legend. The table model reads cells from the session when asked, but
 * keeps its own row count, grades and sort numbers and brings them up to date in the session's
 * signals. A filter model between it and the table hides rows by grade and sorts by the model's
 * sort role. The window follows the same signals to refresh its texts, and gives out rows as
 * network rows, mapped back through the filter.
 */
#include "ui/network_view.hpp"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "link/result_fields.hpp"
#include "ui/network_session.hpp"

namespace lks {

namespace {

// This array and the three below are indexed by Column, not by place on the screen, so their order
// must follow that enumeration. The order shown is the one in shown_, where capacity stands before
// the warnings.
const char* const kCaptions[] = {"Трасса",         "Длина, км",      "Запас 1->2, дБ", "Запас 2->1, дБ",
                                 "Доступность, %", "Предупреждения", "Ошибка",         "Пропускная, Мбит/с"};
// The results columns of the table's columns; availability and capacity are the worse direction's.
const char* const kSourceColumns[] = {"name", "pathLengthKm", "marginDb12", "marginDb21",
                                      nullptr, "warnings",     "error",      nullptr};
// Digits after the point. A 0 also marks a text column: it is shown as it is, sorted as text and
// not aligned to the right.
const int kDecimals[] = {0, 2, 1, 1, 4, 0, 0, 1};
// A value of each column as wide as most, for the columns' first widths.
const char* const kTypicalValues[] = {"Речица - Гомель-2 (север)", "123.45", "-123.4", "-123.4",
                                      "99.9999", "", "", "1000.0"};
constexpr std::size_t kColumns = NetworkTableModel::columnCount_;
// Catches a column added to one array and forgotten in another; it cannot catch entries in a wrong
// order.
static_assert(std::size(kCaptions) == kColumns && std::size(kSourceColumns) == kColumns &&
              std::size(kDecimals) == kColumns && std::size(kTypicalValues) == kColumns);

}  // namespace

QString networkLegendHtml(bool capacity) {
    QString html;
    for (const LinkGradeStyle& s : linkGradeStyles(capacity)) {
        // The heading goes in front of the noMode entry, so linkGradeStyles() has to list the
        // other radio grades after it.
        if (s.grade == LinkGrade::noMode) html += QStringLiteral("<br>С радиостанцией, пропускная способность: ");
        // The colour is packed into one number and padded to six hex digits: 0, 128, 0 gives
        // "8000" and then "008000", where the short form would name another colour. The no-break
        // spaces keep a square and its caption on one line. Both arguments go into a single arg()
        // call, so a percent sign in a caption is not taken for a place marker.
        html += QStringLiteral("<span style=\"color:#%1\">&#9632;</span>&nbsp;%2&nbsp;&nbsp; ")
                    .arg(QString::number((s.r << 16) | (s.g << 8) | s.b, 16).rightJustified(6, QLatin1Char('0')),
                         QString::fromUtf8(s.caption).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    }
    html += QStringLiteral("<span style=\"color:#000000\">&#9644;</span>&nbsp;обводка: есть предупреждения");
    return html;
}

// ---------------------------------------------------------------- table

NetworkTableModel::NetworkTableModel(const NetworkSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
    // Capacity is shown only when the network has radio columns, which makes eight columns instead
    // of seven.
    const auto showColumns = [this] {
        shown_ = {name, length, margin12, margin21, availability};
        if (networkHasRadioColumns(session_.network())) shown_.push_back(capacity);
        shown_.insert(shown_.end(), {warnings, error});
    };
    // Run here as well, so the model has columns before the first reset().
    showColumns();
    // The number of columns can change here, which only a full model reset allows. The caches are
    // emptied before gradeNewRows(), because it starts from grades_.size() and would otherwise
    // skip the new network's rows.
    connect(&session, &NetworkSession::reset, this, [this, showColumns] {
        beginResetModel();
        showColumns();
        rows_ = static_cast<int>(session_.network().links.size());
        grades_.clear();
        sortNumbers_.clear();
        failing_ = 0;
        radios_ = 0;
        refused_.clear();
        gradeNewRows();
        endResetModel();
    });
    connect(&session, &NetworkSession::linksAdded, this, [this](int first, int count) {
        // An empty range is not valid for beginInsertRows().
        if (count <= 0) return;
        beginInsertRows({}, first, first + count - 1);
        // The session has appended the rows already, but rowCount() must give the old number until
        // beginInsertRows() has been called. That is why rows_ is kept apart from the size of the
        // network.
        rows_ = static_cast<int>(session_.network().links.size());
        gradeNewRows();
        endInsertRows();
    });
    connect(&session, &NetworkSession::linkChanged, this, [this](int row) {
        if (row < 0 || row >= rows_) return;
        const LinkGrade g = linkGrade(session_.network(), session_.network().links[std::size_t(row)]);
        LinkGrade& was = grades_[std::size_t(row)];
        // Adds the difference of the two grades: a link that failed and now passes gives 0 - 1 =
        // -1. It has to come before `was` is overwritten, as `was` refers to the stored grade.
        failing_ += (gradeFails(g) ? 1 : 0) - (gradeFails(was) ? 1 : 0);
        was = g;
        radios_ = 0;  // a written-back row may have got or lost its radio
        for (const NetworkLink& l : session_.network().links) radios_ += linkHasRadio(session_.network(), l) ? 1 : 0;
        // Each row owns columnCount_ consecutive numbers; with eight columns row 3 has places 24
        // to 31.
        sortNumbersOf(std::size_t(row), sortNumbers_.begin() + std::ptrdiff_t(std::size_t(row) * columnCount_));
        noteRefusal(std::size_t(row));
        emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
    });
    // The rows in the file's order: the same rows, so a layout change that
    // keeps the selection on its link.
    connect(&session, &NetworkSession::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
    connect(&session, &NetworkSession::reordered, this, [this](const QList<int>& oldRow) {
        // The inverse of oldRow, needed to move indexes: oldRow {1, 2, 0} gives newRow {2, 0, 1}.
        // The session's rows are in their new order by now, so only the model's parallel arrays
        // are left to rearrange. The counts do not depend on order, and refused_ is keyed by the
        // file's row.
        std::vector<int> newRow(oldRow.size());
        std::vector<LinkGrade> grades(grades_.size());
        std::vector<double> numbers(sortNumbers_.size());
        const std::size_t w = columnCount_;
        for (qsizetype r = 0; r < oldRow.size(); ++r) {
            const std::size_t from = std::size_t(oldRow[r]);
            newRow[from] = int(r);
            grades[std::size_t(r)] = grades_[from];
            std::copy_n(sortNumbers_.begin() + std::ptrdiff_t(from * w), w,
                        numbers.begin() + std::ptrdiff_t(std::size_t(r) * w));
        }
        grades_ = std::move(grades);
        sortNumbers_ = std::move(numbers);
        // Views hold the selection and the current cell as persistent indexes. They are replaced
        // in one call, each pointing to the new row of the same link, before layoutChanged() lets
        // the views read them.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) to << index(newRow[std::size_t(i.row())], i.column());
        changePersistentIndexList(from, to);
        emit layoutChanged();
    });
}

int NetworkTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int NetworkTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

// -1 for a column not on show, as capacity is without radios.
int NetworkTableModel::section(Column column) const {
    const auto it = std::find(shown_.begin(), shown_.end(), column);
    return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

// The network's column a cell shows; availability and capacity are the
// worse direction's, the lower value (-1: none).
int NetworkTableModel::sourceColumn(int row, Column column) const {
    const Network& n = session_.network();
    const NetworkLink& l = n.links[std::size_t(row)];
    // A direction without a number gives way to the other one, and on a tie 1->2 is taken. With
    // 99.95 for 12 and 99.90 for 21 the cell comes from the 21 column. It returns the column and
    // not the value, so the callers can fetch text, number or name from the same direction.
    const auto lower = [&](const char* column12, const char* column21) {
        const int a = n.column(column12), b = n.column(column21);
        const double x = n.number(l, a), y = n.number(l, b);
        if (std::isnan(x)) return b;
        if (std::isnan(y)) return a;
        return y < x ? b : a;
    };
    if (column == availability) return lower("achievedAvailabilityPct12", "achievedAvailabilityPct21");
    if (column == capacity) return lower("capacityAtRequiredMbps12", "capacityAtRequiredMbps21");
    return kSourceColumns[column] ? n.column(kSourceColumns[column]) : -1;
}

QString NetworkTableModel::rawText(int row, Column column) const {
    const Network& n = session_.network();
    const NetworkLink& l = n.links[std::size_t(row)];
    // The name comes from the link itself, not from a results column.
    if (column == name) return QString::fromStdString(l.name);
    return QString::fromStdString(n.text(l, sourceColumn(row, column)));
}

QString NetworkTableModel::cellText(int row, Column column) const {
    if (kDecimals[column] == 0) return rawText(row, column);
    const Network& n = session_.network();
    const NetworkLink& l = n.links[std::size_t(row)];
    const int source = sourceColumn(row, column);
    const double v = n.number(l, source);
    // A numeric cell without a number falls back to its text as stored.
    if (std::isnan(v)) return rawText(row, column);
    // Availability as the results panel shows it: never rounded up, a bound
    // the model reaches only as such marked.
    if (column == availability) {
        // The last two characters of the column's name are the direction, so
        // "achievedAvailabilityPct21" leads to "achievedAvailabilityLimited21". The mark thus
        // belongs to the direction whose value is shown.
        const std::string& key = n.columns[std::size_t(source)];
        const bool bound = n.number(l, "achievedAvailabilityLimited" + key.substr(key.size() - 2)) == 1;
        return QString::fromStdString(availabilityText(v, bound));
    }
    // A margin of 7.26 with one decimal is shown as "7.3"; the full text stays available through
    // rawTextRole.
    return QString::number(v, 'f', kDecimals[column]);
}

// The numbers a row's numeric columns sort by; an empty cell first.
void NetworkTableModel::sortNumbersOf(std::size_t row, std::vector<double>::iterator out) const {
    const Network& n = session_.network();
    // Goes over all the columns, shown or not, so a number's place depends only on its Column and
    // stays right when capacity appears or goes. `out` must have room for columnCount_ values.
    for (int c = 0; c < columnCount_; ++c) {
        const double v = kDecimals[c] == 0 ? 0 : n.number(n.links[row], sourceColumn(int(row), Column(c)));
        // NaN compares false with everything and would leave the sort without a proper order. Text
        // columns get a 0 that is not used, as the sort role gives their text instead.
        out[c] = std::isnan(v) ? -1e300 : v;
    }
}

// Continues from the last graded row, so a chunk costs only its own rows. It needs rows_ set to
// the new count first, and it extends the grades, counts and sort numbers together, keeping them
// parallel.
void NetworkTableModel::gradeNewRows() {
    const Network& n = session_.network();
    for (std::size_t k = grades_.size(); k < std::size_t(rows_); ++k) {
        grades_.push_back(linkGrade(n, n.links[k]));
        failing_ += gradeFails(grades_.back()) ? 1 : 0;
        radios_ += linkHasRadio(n, n.links[k]) ? 1 : 0;
        sortNumbers_.resize(sortNumbers_.size() + columnCount_);
        // The resize just added this row's places at the end, so they begin columnCount_ before
        // it.
        sortNumbersOf(k, sortNumbers_.end() - columnCount_);
        noteRefusal(k);
    }
}

// Keyed by the row in the file and not in the table, so putting the rows in order leaves the list
// valid. A row whose error is gone after a new computation is taken off; erasing one that was not
// listed does nothing.
void NetworkTableModel::noteRefusal(std::size_t row) {
    const Network& n = session_.network();
    const NetworkLink& l = n.links[row];
    const std::string& error = n.text(l, "error");
    if (error.empty())
        refused_.erase(l.row);
    else
        refused_[l.row] = Refusal{l.name, error};
}

LinkGrade NetworkTableModel::grade(int row) const { return grades_[std::size_t(row)]; }

bool NetworkTableModel::warned(int row) const {
    return linkWarned(session_.network(), session_.network().links[std::size_t(row)]);
}

int NetworkTableModel::failingCount() const { return failing_; }

QString NetworkTableModel::rowText(int row) const {
    QStringList parts;
    for (const Column c : shown_) {
        const QString v = cellText(row, c);
        // Empty warnings and errors are left out of the spoken row, while other empty cells are
        // read as "нет", so the listener knows that the value is absent.
        if (c > name && v.isEmpty() && (c == warnings || c == error)) continue;
        parts << QStringLiteral("%1: %2").arg(QString::fromUtf8(kCaptions[c]), v.isEmpty() ? QStringLiteral("нет") : v);
    }
    return parts.join(QStringLiteral("; "));
}

QVariant NetworkTableModel::data(const QModelIndex& index, int role) const {
    // Checked against rows_, which can be behind the network's size while a chunk is being
    // announced.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
    const int r = index.row();
    const Column c = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, c);
    case Qt::ToolTipRole:
        // The cell shows the worse direction only; the tooltip gives the mode and rate of both.
        if (c == capacity) return modesText(r);
        // These texts can be longer than their columns, so the tooltip repeats them whole.
        return c == warnings || c == error ? cellText(r, c) : QVariant();
    case Qt::AccessibleTextRole: {
        const QString v = cellText(r, c);
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(kCaptions[c]), v.isEmpty() ? QStringLiteral("нет") : v);
    }
    case Qt::AccessibleDescriptionRole:
        return rowText(r);
    case Qt::TextAlignmentRole:
        return kDecimals[c] > 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case rawTextRole:
        return rawText(r, c);
    case sortRole:
        // Numeric columns sort by the stored numbers: as text "9.5" would come after "10.2".
        // Storing them also spares each comparison the search for the worse direction.
        if (kDecimals[c] == 0) return cellText(r, c);
        return sortNumbers_[std::size_t(r) * columnCount_ + std::size_t(c)];
    case gradeRole:
        return static_cast<int>(grade(r));
    default:
        return {};
    }
}

QString NetworkTableModel::modesText(int row) const {
    const Network& n = session_.network();
    const NetworkLink& l = n.links[std::size_t(row)];
    // An empty string here means no tooltip for a link without a radio.
    if (!linkHasRadio(n, l)) return {};
    QStringList parts;
    // The two characters serve twice: as the ending of the column names (modeAtRequired12) and,
    // one by one, as the station numbers in "1->2".
    for (const char* dir : {"12", "21"}) {
        const std::string& mode = n.text(l, std::string("modeAtRequired") + dir);
        const double mbps = n.number(l, std::string("capacityAtRequiredMbps") + dir);
        // An empty mode means that none holds at the required availability, so the rate is not
        // shown for that direction.
        const QString held = mode.empty() ? QStringLiteral("ни один режим не держится")
                                          : QStringLiteral("%1, %2 Мбит/с")
                                                .arg(QString::fromStdString(mode), QString::number(mbps, 'f', 1));
        parts << QStringLiteral("%1->%2: ").arg(QLatin1Char(dir[0])).arg(QLatin1Char(dir[1])) + held;
    }
    return QStringLiteral("При требуемой доступности ") + parts.join(QStringLiteral("; "));
}

QVariant NetworkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The filter model asks for this header by source row, so a number stays with its link when
    // the table is sorted or filtered: the first link of the network is 1 wherever it stands.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    const Column c = columnAt(section);
    if (role == Qt::DisplayRole) return QString::fromUtf8(kCaptions[c]);
    if (role == Qt::ToolTipRole && c == capacity)
        return QStringLiteral("Пропускная способность при требуемой доступности, худшее направление, Мбит/с");
    return {};
}

void NetworkFilterModel::setFailingOnly(bool on) {
    failingOnly_ = on;
    // Makes the filter ask filterAcceptsRow() again for each row; changing the flag alone would
    // leave the table as it was.
    invalidateFilter();
}

bool NetworkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!failingOnly_) return true;
    // The grade is the same in every column of a row, so the first one serves.
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    return gradeFails(static_cast<LinkGrade>(i.data(NetworkTableModel::gradeRole).toInt()));
}

// ---------------------------------------------------------------- window

NetworkWindow::NetworkWindow(NetworkSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName(QStringLiteral("NetworkWindow"));
    setWindowTitle(QStringLiteral("Сеть"));
    resize(1160, 480);

    // Created before the window makes its own connections below. Slots run in the order they were
    // connected, so on each signal the model has updated its rows and counts by the time the
    // window reads them for the summary.
    model_ = new NetworkTableModel(session, this);
    filter_ = new NetworkFilterModel(this);
    filter_->setSourceModel(model_);
    filter_->setSortRole(NetworkTableModel::sortRole);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("networkSummary"));
    status_->setWordWrap(true);
    // The summary holds file names, link names and error texts; as plain text a "<" in them is
    // shown and not read as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long list of refused rows scrolls in a few lines above the table.
    statusArea_ = new QScrollArea(this);
    statusArea_->setObjectName(QStringLiteral("networkSummaryArea"));
    statusArea_->setAccessibleName(QStringLiteral("Сводка сети"));
    statusArea_->setWidget(status_);
    // The label takes the width of the area, which makes its lines wrap; with no horizontal bar,
    // the text can only grow downwards.
    statusArea_->setWidgetResizable(true);
    statusArea_->setFrameShape(QFrame::NoFrame);
    statusArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("networkProgress"));
    progress_->setAccessibleName(QStringLiteral("Расчет сети"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("networkCancel"));
    failingCheck_ = new QCheckBox(QStringLiteral("только не выполняющие требование"), this);
    failingCheck_->setObjectName(QStringLiteral("networkFailingOnly"));
    mapCheck_ = new QCheckBox(QStringLiteral("Сеть на карте"), this);
    mapCheck_->setObjectName(QStringLiteral("networkOnMap"));
    legend_ = new QLabel(networkLegendHtml(), this);
    legend_->setObjectName(QStringLiteral("networkLegend"));
    legend_->setTextFormat(Qt::RichText);
    legend_->setWordWrap(true);
    legend_->setAccessibleName(QStringLiteral("Легенда карты сети"));

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("networkTable"));
    table_->setAccessibleName(QStringLiteral("Трассы сети"));
    table_->setModel(filter_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder);  // file order until a header is clicked
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Sends the table's key presses through eventFilter(), which opens the current row on Enter.
    table_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(statusArea_, 1);
    top->addWidget(progress_);
    top->addWidget(cancel_);
    auto* switches = new QHBoxLayout;
    switches->addWidget(failingCheck_);
    switches->addWidget(mapCheck_);
    switches->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(switches);
    layout->addWidget(legend_);
    layout->addWidget(table_, 1);

    // The button only asks for the stop; it stays visible until finished() arrives and
    // updateStatus() finds the session no longer busy.
    connect(cancel_, &QPushButton::clicked, &session, &NetworkSession::cancel);
    connect(failingCheck_, &QCheckBox::toggled, filter_, &NetworkFilterModel::setFailingOnly);
    connect(mapCheck_, &QCheckBox::toggled, this, &NetworkWindow::mapModeChanged);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // The index belongs to the sorted and filtered table, so it is mapped back to the
        // network's row before it leaves the window.
        if (i.isValid()) emit rowOpened(filter_->mapToSource(i).row());
    });
    // Has to follow setModel(), which gives the table a new selection model; a connection to the
    // former one would stay silent.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit rowSelected(currentNetworkRow()); });
    connect(&session, &NetworkSession::progressed, this, [this](int done, int total) {
        // A range of 0 to 0 would turn the bar into a moving busy sign, so a network without links
        // gets a range up to 1.
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
    });
    // While the links come in, each chunk joins the table at its end (a
    // sorted insert of every row would move the table's rows row by row);
    // sorted and filtered once the computation is over.
    connect(&session, &NetworkSession::reset, this, [this] {
        // Another network may have gained or lost the capacity column, so the widths are set
        // again.
        sizeColumns();
        // Rows from a results file are all there and can be sorted at once; for a links file this
        // waits for finished().
        filter_->setDynamicSortFilter(session_.fromResults());
        updateStatus();
        emit networkChanged();
    });
    connect(&session, &NetworkSession::linksAdded, this, [this] {
        updateStatus();
        emit networkChanged();
    });
    connect(&session, &NetworkSession::finished, this, [this] {
        // Switched on, the proxy sorts once; the rows were filtered as they came.
        if (!filter_->dynamicSortFilter()) filter_->setDynamicSortFilter(true);
        updateStatus();
    });
    // Sent both when a row is written back and when the file is saved, so the note on unsaved
    // changes appears and goes with it.
    connect(&session, &NetworkSession::modifiedChanged, this, [this] { updateStatus(); });
    connect(&session, &NetworkSession::linkChanged, this, [this] {
        updateStatus();
        emit networkChanged();
    });
    // The first state of the window, before any signal has come.
    sizeColumns();
    updateStatus();
}

void NetworkWindow::sizeColumns() {
    // Each column as wide as its caption (with the sort mark) or a typical
    // value, whichever is wider; the last one takes the rest.
    QHeaderView* header = table_->horizontalHeader();
    const QFontMetrics values(table_->font());
    // A section is a place on the screen and has to be turned into a Column before the arrays are
    // read: section 5 is the warnings without radios and the capacity with them. An empty typical
    // value leaves the caption to decide the width.
    for (int section = 0; section < model_->columnCount(); ++section) {
        const QString typical = QString::fromUtf8(kTypicalValues[model_->columnAt(section)]);
        header->resizeSection(section, std::max(header->sectionSizeHint(section),
                                                values.horizontalAdvance(typical) + 12));
    }
}

void NetworkWindow::updateLegend() {
    const bool capacity = model_->hasRadios();
    // Called on every status update, so the text is rebuilt only when the kind of legend changes.
    // The empty description marks the first call, which must go through even if legendCapacity_
    // already has the right value.
    if (capacity == legendCapacity_ && !legend_->accessibleDescription().isEmpty()) return;
    legendCapacity_ = capacity;
    legend_->setText(networkLegendHtml(capacity));
    QStringList legendText;
    for (const LinkGradeStyle& g : linkGradeStyles(capacity))
        legendText << (g.grade >= LinkGrade::noMode ? QStringLiteral("с радиостанцией, ") : QString()) +
                          QString::fromUtf8(g.caption);
    legendText << QStringLiteral("черная обводка: есть предупреждения");
    legend_->setAccessibleDescription(legendText.join(QStringLiteral("; ")));
}

// Gives the row in the network, not in the table, or -1 when there is no current cell.
int NetworkWindow::currentNetworkRow() const {
    const QModelIndex i = table_->currentIndex();
    return i.isValid() ? filter_->mapToSource(i).row() : -1;
}

bool NetworkWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad. The true returned below keeps
        // the table from handling the key as well; without a current row the key goes on to it as
        // usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentNetworkRow() >= 0) {
            emit rowOpened(currentNetworkRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString NetworkWindow::summary() const {
    if (session_.path().isEmpty()) return QStringLiteral("Сеть не открыта");
    QString s = QStringLiteral("%1: трасс %2, не выполняют требование %3")
                    .arg(QFileInfo(session_.path()).fileName())
                    .arg(model_->rowCount())
                    .arg(model_->failingCount());
    // Fewer rows than links in the file means that the first computation is still going on, as in
    // "(рассчитано 512 из 1000)". When all the rows are there and the session is busy, it can only
    // be a written-back row being computed again.
    if (session_.busy() && std::size_t(model_->rowCount()) < session_.total())
        s += QStringLiteral(" (рассчитано %1 из %2)").arg(model_->rowCount()).arg(session_.total());
    else if (session_.busy())
        s += QStringLiteral(" (трасса пересчитывается)");
    const auto& refused = model_->refused();
    if (!refused.empty()) {
        // As lks-calc batch names them: the file's line and the error, the first ones.
        QStringList named;
        for (const auto& [row, r] : refused) {
            if (std::size_t(named.size()) == kRefusalsNamed) break;
            // The key of the list is the data row of the links file. When that file is not known
            // the line is 0, and the link's name is given instead.
            const std::size_t line = session_.fileLine(row);
            named << (line > 0 ? QStringLiteral("строка %1").arg(line)
                               : QStringLiteral("«%1»").arg(QString::fromStdString(r.name))) +
                         QStringLiteral(": ") + QString::fromStdString(r.error);
        }
        // The rest is only counted: were the limit 3, five refused rows would give three errors
        // and "и еще 2".
        if (refused.size() > kRefusalsNamed)
            named << QStringLiteral("и еще %1").arg(refused.size() - kRefusalsNamed);
        s += QStringLiteral("; отклонено строк %1 (%2)").arg(refused.size()).arg(named.join(QStringLiteral("; ")));
    }
    if (session_.modified()) s += QStringLiteral("; изменения не сохранены");
    return s;
}

void NetworkWindow::updateStatus() {
    updateLegend();
    // The text must be set before fitSummary(), which measures the label's height from it.
    status_->setText(summary());
    status_->setAccessibleName(summary());
    fitSummary();
    progress_->setVisible(session_.busy());
    cancel_->setVisible(session_.busy());
    cancel_->setEnabled(session_.busy());
}

void NetworkWindow::fitSummary() {
    // As high as its text, up to three lines.
    const int line = status_->fontMetrics().lineSpacing();
    // At least 100 pixels: before the first layout the area can be very narrow, and text wrapped
    // to that width would come out far too high.
    const int wanted = status_->heightForWidth(std::max(statusArea_->viewport()->width(), 100));
    // With 16 pixels a line the height stays between 16 and 50: text that needs 80 gets 50 and
    // scrolls.
    statusArea_->setFixedHeight(std::clamp(wanted, line, 3 * line + 2));
}

// A new width wraps the summary into another number of lines, so its height is worked out again.
void NetworkWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSummary();
}

}  // namespace lks
