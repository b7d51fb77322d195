// The "Результаты" panel: one row per result of the result table (the
// rows that have a caption), the 1->2 column and the 2->1 column. Each value label reads to assistive technology as its caption,
// direction and value.
#pragma once
#include <QGroupBox>
#include <QString>
#include <vector>

#include "link/analysis.hpp"
#include "link/result_fields.hpp"

class QLabel;
class QPushButton;

namespace lks {

class ResultsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ResultsPanel(QWidget* parent);

    // With the full model the title says so ("Результаты (полная модель
    // P.2001)"); sub-model 1 leaves it "Результаты".
    void showResults(const LinkResults& results, PropagationModel model = PropagationModel::subModel1);
    void clear();
    // "Запас — доступность", beside the column headers: enabled while there
    // are figures of a run to show.
    QPushButton* availabilityButton() const { return availabilityButton_; }
    void setAvailabilityShown(bool available);

    // A value label by its objectName ("Label30" …); nullptr if none.
    QLabel* valueLabel(const QString& objectName) const;
    struct Value {
        QLabel* label;
        QString caption;  // "Азимут, гр. 1->2"
        const ResultField* field;
        Direction dir;
    };
    const std::vector<Value>& values() const { return values_; }

signals:
    void availabilityRequested();

private:
    std::vector<Value> values_;
    QPushButton* availabilityButton_ = nullptr;
};

}  // namespace lks
