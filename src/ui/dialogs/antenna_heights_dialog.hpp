// "Подбор высот антенн": the lowest antenna heights that meet a margin, a
// capacity (with the window's radio) or a clearance criterion, searched as
// the session's long work (off the user-interface thread, with its progress
// and cancel); the heights found can be applied to the inputs.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/antenna_heights.hpp"
#include "link/availability.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace lks {

class LinkSession;

class AntennaHeightsDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the model of the link as it stands; called on a worker thread,
    // may throw lks::Error (e.g. no terrain loaded).
    using ModelSource = std::function<LinkMarginModel()>;

    // Searches through `session` (the window's); without one, through a
    // session of its own.
    explicit AntennaHeightsDialog(QWidget* parent = nullptr, LinkSession* session = nullptr);
    ~AntennaHeightsDialog() override;

    // The link to search over (each time the window opens the dialog); the
    // result of the last link is forgotten.
    void setModelSource(ModelSource source);
    // The antenna heights as entered, shown beside the result.
    void setEnteredHeights(double h1, double h2);
    // The radio at both ends the window has chosen; without one the capacity
    // criterion cannot be chosen.
    void setRadio(const std::optional<RadioConfiguration>& radio);

    // The criterion, grid and varied heights as the controls give them (the
    // radio pointed to is the dialog's own).
    HeightSearchOptions options() const;

    // Starts the search in the session ("Подобрать"); nothing while it is busy.
    void startSearch();
    bool searching() const;
    // Asks a running search to stop (as the progress dialog's "Отмена" does).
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
    QDoubleSpinBox* capacitySpin = nullptr;   // Mbit/s
    QComboBox* varyBox = nullptr;
    QDoubleSpinBox* stepSpin = nullptr;  // m
    QDoubleSpinBox* maxSpin = nullptr;   // m
    QPushButton* searchButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* resultLabel = nullptr;

signals:
    // "Применить": the heights found, station 1 and station 2, in metres.
    void heightsApplied(double h1, double h2);
    // A search ended (found, not found, stopped or failed).
    void searchFinished();

private:
    void onCriterionChanged();
    // Takes the text being typed into a number field, as leaving it would.
    void commitFields();
    // A setting changed: heights found before are no longer offered.
    void onSettingsChanged();
    void setDefaultButton(QPushButton* button);
    void onSearchFinished(const HeightSearchResult& result, const QString& error);
    void onApply();
    void showResult(const QString& text);

    ModelSource source_;
    double entered_[2] = {0, 0};
    HeightSearchResult result_;
    HeightSearchOptions searched_;  // the options of the running or last search
    std::optional<RadioConfiguration> radio_;
    std::optional<RadioConfiguration> searchedRadio_;  // searched_.radio points here
    std::unique_ptr<LinkSession> ownSession_;
    LinkSession* session_ = nullptr;
};

// The line "Высоты антенн: …" of a finished search, with the line of what
// lies above the answer (heightsAboveText).
QString heightsResultText(const HeightSearchResult& r, const HeightSearchOptions& o);
QString heightsAboveText(const HeightSearchResult& r);
// " Режим 1->2: …, 2->1: ….": the modes carrying the capacity, under that criterion.
QString heightsModesText(const HeightSearchResult& r, const HeightSearchOptions& o);

}  // namespace lks
