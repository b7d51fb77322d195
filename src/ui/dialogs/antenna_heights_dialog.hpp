// "Подбор высот антенн": the lowest antenna heights that meet a margin or a
// clearance criterion, searched off the user-interface thread with progress
// and cancel; the heights found can be applied to the inputs.
#pragma once
#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "link/antenna_heights.hpp"
#include "link/availability.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressDialog;
class QPushButton;

namespace lks {

class AntennaHeightsDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the model of the link as it stands; called on a worker thread,
    // may throw lks::Error (e.g. no terrain loaded).
    using ModelSource = std::function<LinkMarginModel()>;

    explicit AntennaHeightsDialog(QWidget* parent = nullptr);
    ~AntennaHeightsDialog() override;

    // The link to search over (each time the window opens the dialog); the
    // result of the last link is forgotten.
    void setModelSource(ModelSource source);
    // The antenna heights as entered, shown beside the result.
    void setEnteredHeights(double h1, double h2);

    // The criterion, grid and varied heights as the controls give them.
    HeightSearchOptions options() const;

    // Starts the search on a worker thread ("Подобрать"); nothing while one runs.
    void startSearch();
    bool searching() const;
    // Asks a running search to stop (the progress dialog's "Отмена").
    void cancelSearch();
    // The last finished search; found is false before any.
    const HeightSearchResult& lastResult() const { return result_; }
    // The text of the result line.
    QString resultText() const;
    // Closing stops a running search first.
    void reject() override;

    QComboBox* criterionBox = nullptr;
    QDoubleSpinBox* marginSpin = nullptr;     // dB
    QDoubleSpinBox* clearanceSpin = nullptr;  // % of F1
    QDoubleSpinBox* kFactorSpin = nullptr;
    QComboBox* varyBox = nullptr;
    QDoubleSpinBox* stepSpin = nullptr;  // m
    QDoubleSpinBox* maxSpin = nullptr;   // m
    QPushButton* searchButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* resultLabel = nullptr;
    QProgressDialog* progressDialog = nullptr;

signals:
    // "Применить": the heights found, station 1 and station 2, in metres.
    void heightsApplied(double h1, double h2);
    // A search ended (found, not found, stopped or failed).
    void searchFinished();

private:
    struct Outcome {
        HeightSearchResult result;
        HeightSearchOptions options;
        std::string error;
    };
    void onCriterionChanged();
    // Takes the text being typed into a number field, as leaving it would.
    void commitFields();
    // A setting changed: heights found before are no longer offered.
    void onSettingsChanged();
    void setDefaultButton(QPushButton* button);
    void onSearchFinished();
    void onApply();
    void showResult(const QString& text);

    ModelSource source_;
    double entered_[2] = {0, 0};
    HeightSearchResult result_;
    QFutureWatcher<Outcome>* watcher_ = nullptr;
    // Shared with the worker, which may outlive a closed dialog for a moment.
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<int> percent{-1};
    };
    std::shared_ptr<Shared> shared_;
};

// The line "Высоты антенн: …" of a finished search, with the line of what
// lies above the answer (heightsAboveText).
QString heightsResultText(const HeightSearchResult& r, const HeightSearchOptions& o);
QString heightsAboveText(const HeightSearchResult& r);

}  // namespace lks
