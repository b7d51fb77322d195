/*
 * Edits the caller's obstacle table in a grid. The constructor puts "0" in each cell, so
 * fillFromTable() has to run before showing for the grid to hold the table's values. onDone()
 * parses the cells back into the table row by row and stops at the first text that is no number;
 * it then reports doubtful rows, which does not keep the dialog open. Rows and columns count from
 * 1 in the dialog's own methods and from 0 in the widget and the arrays.
 */
#include "ui/dialogs/obstacles_dialog.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "common/numbers.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace {

constexpr int kCols = 4;

// Returns a reference, so one function serves both reading and storing. `row` must lie in
// 1..kRows, since it is used as an index after subtracting 1; a column other than 1 to 3 means the
// kind.
double& tableValue(ObstacleTable& t, int col, int row) {
    const auto r = static_cast<std::size_t>(row - 1);
    switch (col) {
        case 1: return t.start[r];
        case 2: return t.height[r];
        case 3: return t.end[r];
        default: return t.kind[r];
    }
}

// The order must match the columns in tableValue(): column 1 has header 0. The texts are UTF-8 and
// are decoded where they are used.
const char* const kHeaders[kCols] = {"Начало, км", "Высота, м", "Конец, км", "№ типа"};

}  // namespace

bool obstacleRowReported(double start, double height, double end, double kind) {
    const double sum = start + height + end + kind;
    // Written as a negation so that a NaN sum also counts as an empty row.
    if (!(sum > 0)) return false;
    // Start 3, height 10, end 2 and kind 1 sum to 16 and are reported, because the start is not
    // before the end. Only the range of the kind is tested, so 2.5 passes.
    return start >= end || height <= 0 || kind < 1 || kind > 3;
}

ObstaclesDialog::ObstaclesDialog(ObstacleTable& table, QWidget* parent) : QDialog(parent), table_(table) {
    frameDialog(this, "Form3", QStringLiteral("Ввод дополнительных препятствий"), 336, 361);

    instruction = new QLabel(QStringLiteral("Введите данные препятствий (начиная от станции 1).\n"
                                       "№ типа препятствия:\n"
                                       "1 - растительность,\n"
                                       "2 - строения, \n"
                                       "3 - рельеф."),
                        this);
    instruction->setObjectName(QStringLiteral("Label1"));
    instruction->setGeometry(8, 2, 320, 96);
    instruction->setWordWrap(true);
    instruction->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px;"));
    instruction->setAccessibleName(QStringLiteral("Введите данные препятствий (начиная от станции 1). "
                                             "№ типа препятствия: 1 - растительность, 2 - строения, 3 - рельеф."));

    grid = new QTableWidget(ObstacleTable::kRows, kCols, this);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->setAccessibleName(QStringLiteral("Таблица препятствий"));
    grid->setGeometry(8, 100, 320, 224);
    QStringList headers;
    for (const char* h : kHeaders) headers << QString::fromUtf8(h);
    grid->setHorizontalHeaderLabels(headers);
    QStringList rows;
    for (int r = 1; r <= ObstacleTable::kRows; ++r) rows << QString::number(r);
    grid->setVerticalHeaderLabels(rows);
    // Ten rows of 20 pixels and the header of 20 take 220 of the grid's 224, so the whole table
    // fits without scrolling.
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setFixedWidth(23);
    grid->horizontalHeader()->setFixedHeight(20);
    // A little wider than 64/64/64/50 so that the headers fit the font in use.
    const int widths[kCols] = {70, 70, 70, 56};
    QFont headerFont = grid->horizontalHeader()->font();
    headerFont.setPixelSize(11);
    grid->horizontalHeader()->setFont(headerFont);
    for (int c = 0; c < kCols; ++c) grid->setColumnWidth(c, widths[c]);
    // A cell opens for editing as soon as it becomes the current one, so moving on with Tab is
    // enough to type the next value.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setTabKeyNavigation(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < ObstacleTable::kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            auto* item = new QTableWidgetItem(QStringLiteral("0"));
            // Names the cell by its column and row, for example "Высота, м, строка 3", which the
            // bare number would not tell.
            item->setData(Qt::AccessibleTextRole,
                          QStringLiteral("%1, строка %2").arg(QString::fromUtf8(kHeaders[c])).arg(r + 1));
            grid->setItem(r, c, item);
        }

    doneButton = new QPushButton(QStringLiteral("Готово"), this);
    doneButton->setObjectName(QStringLiteral("Button1"));
    doneButton->setAccessibleName(doneButton->text());
    doneButton->setGeometry(128, 329, 80, 28);
    doneButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #00c000; font-weight: bold; }"));
    doneButton->setAutoDefault(false);
    connect(doneButton, &QPushButton::clicked, this, [this] { onDone(); });
}

QString ObstaclesDialog::cell(int col, int row) const {
    // The widget returns null for a cell that has no item; it reads as an empty text.
    const QTableWidgetItem* it = grid->item(row - 1, col - 1);
    return it ? it->text() : QString();
}

void ObstaclesDialog::setCell(int col, int row, const QString& text) {
    QTableWidgetItem* it = grid->item(row - 1, col - 1);
    if (!it) {
        it = new QTableWidgetItem;
        // The table takes ownership of the item.
        grid->setItem(row - 1, col - 1, it);
    }
    it->setText(text);
}

void ObstaclesDialog::fillFromTable() {
    for (int r = 1; r <= ObstacleTable::kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            setCell(c, r, QString::fromStdString(formatGeneral(tableValue(table_, c, r))));
}

void ObstaclesDialog::onDone() {
    for (int r = 1; r <= ObstacleTable::kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            const QString text = cell(c, r);
            // The texts written by fillFromTable() pass through here too, so what formatGeneral()
            // produces must stay readable to parseStrict().
            const auto v = parseStrict(text.toStdString());
            if (!v) {
                // Moves to the wrong cell before the message, so that the user returns to it when
                // the message closes.
                grid->setCurrentCell(r - 1, c - 1);
                prompts().error(this, QStringLiteral("\"%1\" - неверное число (%2, строка %3)")
                                          .arg(text, QString::fromUtf8(kHeaders[c - 1]))
                                          .arg(r));
                return;  // the dialog stays open
            }
            tableValue(table_, c, r) = *v;
        }
    }
    // A separate pass, so that rows are judged only once every cell has been read as a number.
    // Each doubtful row brings its own message, two such rows two messages, and the dialog is
    // accepted all the same.
    for (int r = 0; r < ObstacleTable::kRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (obstacleRowReported(table_.start[i], table_.height[i], table_.end[i], table_.kind[i]))
            prompts().information(this, QStringLiteral("Проверьте правильность ввода"));
    }
    accept();
}

}  // namespace lks
