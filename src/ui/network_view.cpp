#include "ui/network_view.hpp"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/network_session.hpp"

namespace lks {

namespace {

const char* const kCaptions[] = {"Трасса",         "Длина, км",       "Запас 1->2, дБ", "Запас 2->1, дБ",
                                 "Доступность, %", "Предупреждения", "Ошибка"};
// The results columns of the table's columns; availability is the worse direction's.
const char* const kSourceColumns[] = {"name", "pathLengthKm", "marginDb12", "marginDb21", nullptr, "warnings", "error"};
const int kDecimals[] = {0, 2, 1, 1, 4, 0, 0};

int columnIndex(const Network& n, const char* name) {
    const auto it = std::find(n.columns.begin(), n.columns.end(), name);
    return it == n.columns.end() ? -1 : static_cast<int>(it - n.columns.begin());
}

const std::string& valueOf(const Network& n, const NetworkLink& l, const char* name) {
    static const std::string none;
    const int c = columnIndex(n, name);
    return c < 0 || c >= int(l.values.size()) ? none : l.values[std::size_t(c)];
}

// The number of a text written by the results file; NaN when empty or no number.
double numberOf(const std::string& text) {
    if (text.empty()) return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() ? v : std::nan("");
}

}  // namespace

QString networkLegendHtml() {
    QString html;
    for (const LinkGradeStyle& s : linkGradeStyles())
        html += QStringLiteral("<span style=\"color:#%1\">&#9632;</span>&nbsp;%2&nbsp;&nbsp; ")
                    .arg(QString::number((s.r << 16) | (s.g << 8) | s.b, 16).rightJustified(6, QLatin1Char('0')),
                         QString::fromUtf8(s.caption));
    html += QStringLiteral("<span style=\"color:#000000\">&#9644;</span>&nbsp;обводка: есть предупреждения");
    return html;
}

// ---------------------------------------------------------------- table

NetworkTableModel::NetworkTableModel(const NetworkSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
    connect(&session, &NetworkSession::reset, this, [this] {
        beginResetModel();
        rows_ = static_cast<int>(session_.network().links.size());
        grades_.clear();
        sortNumbers_.clear();
        failing_ = 0;
        gradeNewRows();
        endResetModel();
    });
    connect(&session, &NetworkSession::linksAdded, this, [this](int first, int count) {
        if (count <= 0) return;
        beginInsertRows({}, first, first + count - 1);
        rows_ = static_cast<int>(session_.network().links.size());
        gradeNewRows();
        endInsertRows();
    });
    // The rows in the file's order: the same rows, so a layout change that
    // keeps the selection on its link.
    connect(&session, &NetworkSession::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
    connect(&session, &NetworkSession::reordered, this, [this](const QList<int>& oldRow) {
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
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) to << index(newRow[std::size_t(i.row())], i.column());
        changePersistentIndexList(from, to);
        emit layoutChanged();
    });
}

int NetworkTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int NetworkTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QString NetworkTableModel::rawText(int row, int column) const {
    const Network& n = session_.network();
    const NetworkLink& l = n.links[std::size_t(row)];
    if (column == name) return QString::fromStdString(l.name);
    if (column == availability) {
        // The worse direction: the lower availability.
        const std::string& a = valueOf(n, l, "achievedAvailabilityPct12");
        const std::string& b = valueOf(n, l, "achievedAvailabilityPct21");
        const double x = numberOf(a), y = numberOf(b);
        if (std::isnan(x)) return QString::fromStdString(b);
        if (std::isnan(y)) return QString::fromStdString(a);
        return QString::fromStdString(y < x ? b : a);
    }
    return QString::fromStdString(valueOf(n, l, kSourceColumns[column]));
}

QString NetworkTableModel::cellText(int row, int column) const {
    const QString raw = rawText(row, column);
    if (kDecimals[column] == 0) return raw;
    const double v = numberOf(raw.toStdString());
    return std::isnan(v) ? raw : QString::number(v, 'f', kDecimals[column]);
}

void NetworkTableModel::gradeNewRows() {
    const Network& n = session_.network();
    for (std::size_t k = grades_.size(); k < std::size_t(rows_); ++k) {
        grades_.push_back(linkGrade(n, n.links[k]));
        failing_ += grades_.back() == LinkGrade::failing ? 1 : 0;
        for (int c = 0; c < columnCount_; ++c) {
            const double v = kDecimals[c] == 0 ? 0 : numberOf(rawText(int(k), c).toStdString());
            sortNumbers_.push_back(std::isnan(v) ? -1e300 : v);  // empty first
        }
    }
}

LinkGrade NetworkTableModel::grade(int row) const { return grades_[std::size_t(row)]; }

bool NetworkTableModel::warned(int row) const {
    return linkWarned(session_.network(), session_.network().links[std::size_t(row)]);
}

int NetworkTableModel::failingCount() const { return failing_; }

QString NetworkTableModel::rowText(int row) const {
    QStringList parts;
    for (int c = 0; c < columnCount_; ++c) {
        const QString v = cellText(row, c);
        if (c > name && v.isEmpty() && (c == warnings || c == error)) continue;
        parts << QStringLiteral("%1: %2").arg(QString::fromUtf8(kCaptions[c]), v.isEmpty() ? QStringLiteral("нет") : v);
    }
    return parts.join(QStringLiteral("; "));
}

QVariant NetworkTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, c);
    case Qt::ToolTipRole:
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
        if (kDecimals[c] == 0) return cellText(r, c);
        return sortNumbers_[std::size_t(r) * columnCount_ + std::size_t(c)];
    case gradeRole:
        return static_cast<int>(grade(r));
    default:
        return {};
    }
}

QVariant NetworkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < columnCount_ ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

void NetworkFilterModel::setFailingOnly(bool on) {
    failingOnly_ = on;
    invalidateFilter();
}

bool NetworkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!failingOnly_) return true;
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    return i.data(NetworkTableModel::gradeRole).toInt() == static_cast<int>(LinkGrade::failing);
}

// ---------------------------------------------------------------- window

NetworkWindow::NetworkWindow(NetworkSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName(QStringLiteral("NetworkWindow"));
    setWindowTitle(QStringLiteral("Сеть"));
    resize(900, 420);

    model_ = new NetworkTableModel(session, this);
    filter_ = new NetworkFilterModel(this);
    filter_->setSourceModel(model_);
    filter_->setSortRole(NetworkTableModel::sortRole);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("networkSummary"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("networkProgress"));
    progress_->setAccessibleName(QStringLiteral("Расчет сети"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("networkCancel"));
    failingCheck_ = new QCheckBox(QStringLiteral("только не выполняющие требование"), this);
    failingCheck_->setObjectName(QStringLiteral("networkFailingOnly"));
    mapCheck_ = new QCheckBox(QStringLiteral("Сеть на карте"), this);
    mapCheck_->setObjectName(QStringLiteral("networkOnMap"));
    auto* legend = new QLabel(networkLegendHtml(), this);
    legend->setObjectName(QStringLiteral("networkLegend"));
    legend->setTextFormat(Qt::RichText);
    legend->setAccessibleName(QStringLiteral("Легенда карты сети"));
    QStringList legendText;
    for (const LinkGradeStyle& g : linkGradeStyles()) legendText << QString::fromUtf8(g.caption);
    legendText << QStringLiteral("черная обводка: есть предупреждения");
    legend->setAccessibleDescription(legendText.join(QStringLiteral("; ")));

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
    table_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(status_, 1);
    top->addWidget(progress_);
    top->addWidget(cancel_);
    auto* switches = new QHBoxLayout;
    switches->addWidget(failingCheck_);
    switches->addWidget(mapCheck_);
    switches->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(switches);
    layout->addWidget(legend);
    layout->addWidget(table_, 1);

    connect(cancel_, &QPushButton::clicked, &session, &NetworkSession::cancel);
    connect(failingCheck_, &QCheckBox::toggled, filter_, &NetworkFilterModel::setFailingOnly);
    connect(mapCheck_, &QCheckBox::toggled, this, &NetworkWindow::mapModeChanged);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) emit rowOpened(filter_->mapToSource(i).row());
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit rowSelected(currentNetworkRow()); });
    connect(&session, &NetworkSession::progressed, this, [this](int done, int total) {
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
    });
    // While the links come in, each chunk joins the table at its end (a
    // sorted insert of every row would move the table's rows row by row);
    // sorted and filtered once the computation is over.
    connect(&session, &NetworkSession::reset, this, [this] {
        filter_->setDynamicSortFilter(session_.fromResults());
        updateStatus();
        emit networkChanged();
    });
    connect(&session, &NetworkSession::linksAdded, this, [this] {
        updateStatus();
        emit networkChanged();
    });
    connect(&session, &NetworkSession::finished, this, [this] {
        if (!filter_->dynamicSortFilter()) {
            filter_->setDynamicSortFilter(true);
            filter_->invalidate();
        }
        updateStatus();
    });
    updateStatus();
}

int NetworkWindow::currentNetworkRow() const {
    const QModelIndex i = table_->currentIndex();
    return i.isValid() ? filter_->mapToSource(i).row() : -1;
}

bool NetworkWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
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
    if (session_.busy()) s += QStringLiteral(" (рассчитано %1 из %2)").arg(model_->rowCount()).arg(session_.total());
    return s;
}

void NetworkWindow::updateStatus() {
    status_->setText(summary());
    status_->setAccessibleName(summary());
    progress_->setVisible(session_.busy());
    cancel_->setVisible(session_.busy());
    cancel_->setEnabled(session_.busy());
}

}  // namespace lks
