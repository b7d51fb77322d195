// Obstacles dialog "Ввод дополнительных препятствий": the ten rows of the
// obstacle table (start km, height m, end km, kind) in a grid.
#pragma once
#include <QDialog>

#include "link/initial_data.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace lks {

class ObstaclesDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `table`, which must outlive the dialog.
    explicit ObstaclesDialog(ObstacleTable& table, QWidget* parent = nullptr);

    QLabel* instruction = nullptr;  // instruction
    QTableWidget* grid = nullptr;
    QPushButton* doneButton = nullptr;  // "Готово"

    // Cells as the grid numbers them: column 1..4 (start, height, end,
    // kind), row 1..10; row 0 and column 0 are the fixed headers.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    // Copies the table into the grid (the menu does this before showing).
    void fillFromTable();
    // "Готово": stores the cells strictly, checks the rows, closes.
    void onDone();

private:
    ObstacleTable& table_;
};

// Whether an obstacle row is wrong and must be reported: start ≥ end,
// height ≤ 0 or kind outside 1…3, on a row whose four values sum above 0
// (a row summing to 0 or less counts as empty).
bool obstacleRowReported(double start, double height, double end, double kind);

}  // namespace lks
