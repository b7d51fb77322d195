/*
 * Takes a criterion and a height grid from the user, has a LinkSession search for antenna heights
 * and passes the pair found on through heightsApplied. startSearch() freezes the settings in
 * searched_ and hands them to the session with source_; the heightsFound signal brings the answer
 * to onSearchFinished(), which words it with heightsResultText() and enables the apply button if
 * heights were found. result_ holds that answer: outside a search, a changed setting or a new
 * model source empties it, and onApply() acts only while result_.found is set.
 */
#include "ui/dialogs/antenna_heights_dialog.hpp"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "ui/field_number.hpp"
#include "ui/link_session.hpp"

namespace lks {

namespace {

constexpr double kStandardKFactor = 4.0 / 3.0;
// Must match the order of the addItem() calls in the constructor: 0 is the margin, 1 the
// clearance, 2 the capacity. Index 1 is written as a plain number in options() and
// onCriterionChanged().
constexpr int kCapacityItem = 2;  // of the criterion box
const QString kCapacityText = QStringLiteral("Пропускная способность");

QString oneDecimal(double v) { return QString::fromStdString(formatFixed(round01(v), 1)); }
QString general(double v) { return QString::fromStdString(formatGeneral(v, 6)); }

// A spin box that reads its text by the window's one number rule: a point or
// a comma as the decimal separator (never a thousands separator), and, where
// `fractions` is set, "4/3" as well. The value shows without trailing zeros.
class NumberSpinBox : public QDoubleSpinBox {
public:
    NumberSpinBox(QWidget* parent, bool fractions) : QDoubleSpinBox(parent), fractions_(fractions) {}

    // Invalid makes the spin box refuse the keystroke, so it is kept for text that cannot become a
    // number. A number outside the range is only Intermediate: with a minimum of 0.1, typing "0.5"
    // has to pass through "0".
    QValidator::State validate(QString& input, int&) const override {
        const QString t = bare(input);
        if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return QValidator::Intermediate;
        const std::optional<double> v = number(t);
        if (!v) return partial(t) ? QValidator::Intermediate : QValidator::Invalid;
        return *v >= minimum() && *v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    // Text that does not read as a number gives the current value back, so a half-typed "4/"
    // leaves the value as it was.
    double valueFromText(const QString& text) const override { return number(bare(text)).value_or(value()); }
    QString textFromValue(double v) const override {
        // The standard k as it is written; read back exactly.
        if (fractions_ && std::fabs(v - kStandardKFactor) < 1e-9) return QStringLiteral("4/3");
        if (fractions_) return QString::fromStdString(formatGeneral(v));
        QString t = QString::fromStdString(formatFixed(v, decimals()));
        // Zeros are cut only after a point: "100.0" loses its zero, then the point, and shows as
        // "100", while the zeros of a whole number stay.
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0'))) t.chop(1);
            if (t.endsWith(QLatin1Char('.'))) t.chop(1);
        }
        return t;
    }

private:
    // The spin box passes its text with the suffix on, as in "12 дБ"; the parsers need the bare
    // "12".
    QString bare(const QString& text) const {
        QString t = text;
        if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
        return t.trimmed();
    }
    std::optional<double> number(const QString& t) const {
        return fractions_ ? fieldRatio(t) : fieldNumber(t);
    }
    // A number being typed: "2,", "-1.", "4/".
    bool partial(const QString& t) const {
        static const QString allowed = QStringLiteral("0123456789.,-+eE/");
        // Looks at the characters only, not at their order. A letter other than e is refused at
        // once, and so is "/" in a box that takes no fractions.
        for (QChar c : t)
            if (!allowed.contains(c) || (c == QLatin1Char('/') && !fractions_)) return false;
        return true;
    }
    bool fractions_;
};

QDoubleSpinBox* newSpin(QWidget* parent, const char* name, double lo, double hi, double step, int decimals,
                        double value, const QString& suffix, bool fractions = false) {
    auto* s = new NumberSpinBox(parent, fractions);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    // setValue() clamps to the range and rounds to the decimals, so both have to be set before it.
    s->setDecimals(decimals);
    s->setValue(value);
    s->setSuffix(suffix);
    // With tracking off valueChanged comes when an edit is finished, not at each keystroke, so a
    // result is not dropped over a half-typed number. Text still being typed therefore needs
    // commitFields() before it is used.
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

// What lies above an answer: the margins one step up and how high the
// criterion keeps holding (a taller mast can lose the margin).
QString heightsAboveText(const HeightSearchResult& r) {
    QString text;
    if (r.stepUpOnGrid)
        text += QStringLiteral("\nНа шаг выше (ст. 1 — %1 м, ст. 2 — %2 м): запас 1->2: %3 дБ, 2->1: %4 дБ.")
                    .arg(general(r.stepUpHeightsM[0]), general(r.stepUpHeightsM[1]),
                         oneDecimal(r.stepUpMarginDb[kDir12]), oneDecimal(r.stepUpMarginDb[kDir21]));
    // The leading space joins this sentence to whatever stands before it: the step-up line if
    // there is one, otherwise the end of the main result.
    text += r.holdsToGridTop
                ? QStringLiteral(" Критерий выполняется и выше, до наибольшей высоты сетки.")
                : QStringLiteral(" Критерий выполняется только до ст. 1 — %1 м, ст. 2 — %2 м; выше не выполняется.")
                      .arg(general(r.holdsUpToM[0]), general(r.holdsUpToM[1]));
    return text;
}

// Under the capacity criterion: the mode of each direction carrying it.
QString heightsModesText(const HeightSearchResult& r, const HeightSearchOptions& o) {
    if (o.criterion != HeightCriterion::capacity || !o.radio) return {};
    auto mode = [&](int dir) {
        // A direction without a usable mode, with an index below zero or past the list, reads
        // "нет". The sign is tested before the cast, since a negative number cast to size_t would
        // become a huge index.
        const int k = r.capacityMode[static_cast<std::size_t>(dir)];
        return k >= 0 && static_cast<std::size_t>(k) < o.radio->modes.size()
                   ? QString::fromStdString(o.radio->modes[static_cast<std::size_t>(k)].name)
                   : QStringLiteral("нет");
    };
    return QStringLiteral(" Режим 1->2: %1, 2->1: %2.").arg(mode(kDir12), mode(kDir21));
}

// The order of the checks matters: a stopped search is reported as stopped whatever else the
// result holds, and the heights are worded only for a result that is found and not marked
// cannotMeet.
QString heightsResultText(const HeightSearchResult& r, const HeightSearchOptions& o) {
    if (r.stopped) return QStringLiteral("Подбор прерван.");
    if (r.cannotMeet || !r.found) {
        // lks-calc's message, as a sentence.
        QString text = QString::fromStdString(r.cannotMeet ? heightsCannotMeetText(o, r) : heightsNotFoundText(o));
        // Needs a message of at least one character.
        text[0] = text[0].toUpper();
        return text + QLatin1Char('.');
    }
    const QString k = std::fabs(o.kFactor - kStandardKFactor) < 1e-9 ? QStringLiteral("4/3") : general(o.kFactor);
    // The first arg() call fills %1 to %6 in a single pass, so nothing inside an argument is taken
    // for a marker; the count then goes into %7, the only marker left.
    return QStringLiteral("Высоты антенн: ст. 1 — %1 м, ст. 2 — %2 м. Запас 1->2: %3 дБ, 2->1: %4 дБ. "
                          "Наименьший просвет при k = %5: %6 % F1. Проверено вариантов: %7.")
        .arg(general(r.heightsM[0]), general(r.heightsM[1]), oneDecimal(r.marginDb[kDir12]),
             oneDecimal(r.marginDb[kDir21]), k, oneDecimal(r.clearancePctF1))
        .arg(static_cast<qulonglong>(r.evaluations)) +
           heightsModesText(r, o) + heightsAboveText(r);
}

AntennaHeightsDialog::AntennaHeightsDialog(QWidget* parent, LinkSession* session) : QDialog(parent), session_(session) {
    if (!session_) {
        // Without a session from outside the dialog owns one, so session_ is never null and the
        // other methods use it unchecked.
        ownSession_ = std::make_unique<LinkSession>();
        session_ = ownSession_.get();
    }
    setObjectName(QStringLiteral("AntennaHeightsDialog"));
    setWindowTitle(QStringLiteral("Подбор высот антенн"));

    auto* criterionGroup = new QGroupBox(QStringLiteral("Критерий"), this);
    auto* cf = new QFormLayout(criterionGroup);
    criterionBox = new QComboBox(criterionGroup);
    criterionBox->setObjectName(QStringLiteral("criterionBox"));
    criterionBox->addItem(QStringLiteral("Запас в обоих направлениях"));
    criterionBox->addItem(QStringLiteral("Просвет первой зоны Френеля"));
    criterionBox->addItem(kCapacityText);
    marginSpin = newSpin(criterionGroup, "marginSpin", -100, 100, 1, 1, 0, QStringLiteral(" дБ"));
    clearanceSpin = newSpin(criterionGroup, "clearanceSpin", -1000, 1000, 10, 1, 60, QStringLiteral(" %"));
    // The box rounds its value to its decimals; with 17 of them 4/3 stays well within the 1e-9
    // that textFromValue() and heightsResultText() allow when they show it as "4/3".
    kFactorSpin = newSpin(criterionGroup, "kFactorSpin", 0.1, 100, 0.1, 17, 4.0 / 3.0, QString(), true);
    capacitySpin = newSpin(criterionGroup, "capacitySpin", 0.001, 100000, 10, 3, 100, QStringLiteral(" Мбит/с"));
    cf->addRow(QStringLiteral("&Критерий:"), criterionBox);
    cf->addRow(QStringLiteral("&Запас не меньше:"), marginSpin);
    cf->addRow(QStringLiteral("П&росвет не меньше (доля F1):"), clearanceSpin);
    cf->addRow(QStringLiteral("Коэффициент &k:"), kFactorSpin);
    cf->addRow(QStringLiteral("Пропускная &способность не меньше:"), capacitySpin);

    auto* gridGroup = new QGroupBox(QStringLiteral("Высоты"), this);
    auto* gf = new QFormLayout(gridGroup);
    varyBox = new QComboBox(gridGroup);
    varyBox->setObjectName(QStringLiteral("varyBox"));
    varyBox->addItem(QStringLiteral("Станции 1"));
    varyBox->addItem(QStringLiteral("Станции 2"));
    varyBox->addItem(QStringLiteral("Обеих станций"));
    // Set before the signals are connected further down, so it does not run onSettingsChanged().
    varyBox->setCurrentIndex(2);
    stepSpin = newSpin(gridGroup, "stepSpin", 0.1, 1000, 1, 1, 1, QStringLiteral(" м"));
    maxSpin = newSpin(gridGroup, "maxSpin", 0.1, 8000, 10, 1, 100, QStringLiteral(" м"));
    gf->addRow(QStringLiteral("&Подбирать высоту:"), varyBox);
    gf->addRow(QStringLiteral("&Шаг:"), stepSpin);
    gf->addRow(QStringLiteral("&Наибольшая высота:"), maxSpin);

    // The row labels name the controls for screen readers as well.
    for (QFormLayout* form : {cf, gf})
        for (int row = 0; row < form->rowCount(); ++row) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
            if (!label || !field) continue;
            // The label text without its Alt-key mark and colon: "&Шаг:" names the field "Шаг".
            QString name = label->text();
            name.remove(QLatin1Char('&'));
            if (name.endsWith(QLatin1Char(':'))) name.chop(1);
            field->setAccessibleName(name);
        }

    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    resultLabel->setWordWrap(true);
    // Keeps room for three lines of text even while a short status line shows.
    resultLabel->setMinimumHeight(3 * fontMetrics().height());
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The label has to accept focus: it has a place in the tab order, and startSearch() parks the
    // focus on it.
    resultLabel->setFocusPolicy(Qt::StrongFocus);
    // Given as the description and not as the name, because a QLabel without an accessible name of
    // its own is read by its text, which here is the result.
    resultLabel->setAccessibleDescription(QStringLiteral("Результат подбора"));

    // Plain buttons in a row, in the order Tab takes them.
    auto* buttons = new QHBoxLayout();
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    // The lambda adds each button to the row as it is called, so the stretch has to come first to
    // push the buttons to the right.
    buttons->addStretch(1);
    searchButton = button("searchButton", QStringLiteral("По&добрать"));
    applyButton = button("applyButton", QStringLiteral("При&менить"));
    closeButton = button("closeButton", QStringLiteral("Закры&ть"));
    applyButton->setEnabled(false);
    searchButton->setDefault(true);
    // Enter on "Закрыть" would lose the heights found: Enter presses the
    // default button ("Подобрать", or "Применить" once there is a result).
    closeButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criterionGroup);
    layout->addWidget(gridGroup);
    layout->addWidget(resultLabel);
    layout->addLayout(buttons);

    setTabOrder(criterionBox, marginSpin);
    setTabOrder(marginSpin, clearanceSpin);
    setTabOrder(clearanceSpin, kFactorSpin);
    setTabOrder(kFactorSpin, capacitySpin);
    setTabOrder(capacitySpin, varyBox);
    setTabOrder(varyBox, stepSpin);
    setTabOrder(stepSpin, maxSpin);
    setTabOrder(maxSpin, resultLabel);
    setTabOrder(resultLabel, searchButton);
    setTabOrder(searchButton, applyButton);
    setTabOrder(applyButton, closeButton);

    connect(session_, &LinkSession::heightsFound, this, &AntennaHeightsDialog::onSearchFinished);
    connect(criterionBox, &QComboBox::currentIndexChanged, this, &AntennaHeightsDialog::onCriterionChanged);
    // Heights found under other settings are no answer for these.
    for (QComboBox* box : {criterionBox, varyBox})
        connect(box, &QComboBox::currentIndexChanged, this, &AntennaHeightsDialog::onSettingsChanged);
    for (QDoubleSpinBox* spin : {marginSpin, clearanceSpin, kFactorSpin, capacitySpin, stepSpin, maxSpin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &AntennaHeightsDialog::onSettingsChanged);
    // A button pressed by its Alt key leaves the focus in the field being
    // typed in: the field's text is taken first.
    connect(searchButton, &QPushButton::clicked, this, [this] {
        commitFields();
        startSearch();
    });
    connect(applyButton, &QPushButton::clicked, this, [this] {
        // If the typed text changes a value, this runs onSettingsChanged(), which empties result_.
        // onApply() then returns at once, and heights found under the old value are not applied.
        commitFields();
        onApply();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        commitFields();
        reject();
    });
    // Brings the controls into a consistent first state: no radio, so the capacity item is greyed
    // out, and the fields enabled for item 0. onCriterionChanged() is called directly, as the
    // index has not changed since it was connected.
    setRadio(std::nullopt);
    onCriterionChanged();
    showResult(QStringLiteral("Подбор еще не выполнялся."));
}

AntennaHeightsDialog::~AntennaHeightsDialog() {
    // The window's session goes on without the dialog; a search of it stops.
    if (searching()) session_->discard();
}

// In a QDialog Escape and closing the window come here as well as the close button, so each of
// them drops a running search.
void AntennaHeightsDialog::reject() {
    if (searching()) session_->discard();  // nothing of the search arrives after closing
    QDialog::reject();
}

// A new link: the heights found for the last one are no answer for it.
void AntennaHeightsDialog::setModelSource(ModelSource source) {
    source_ = std::move(source);
    // During a search only the source is replaced, ready for the next one; the result, the buttons
    // and the status line are left to onSearchFinished().
    if (searching()) return;
    result_ = HeightSearchResult{};
    applyButton->setEnabled(false);
    setDefaultButton(searchButton);
    showResult(QStringLiteral("Подбор еще не выполнялся."));
}

void AntennaHeightsDialog::setEnteredHeights(double h1, double h2) {
    entered_[0] = h1;
    entered_[1] = h2;
    // Each item names the height that stays fixed, so the numbers cross over: with h1 = 20 and h2
    // = 30, the item that varies station 1 shows 30 for station 2.
    varyBox->setItemText(0, QStringLiteral("Станции 1 (ст. 2: %1 м)").arg(general(h2)));
    varyBox->setItemText(1, QStringLiteral("Станции 2 (ст. 1: %1 м)").arg(general(h1)));
}

void AntennaHeightsDialog::setRadio(const std::optional<RadioConfiguration>& radio) {
    radio_ = radio;
    // The model a QComboBox makes for itself is a QStandardItemModel, whose items can be disabled
    // one by one. With another model the cast gives null and this step is skipped.
    auto* items = qobject_cast<QStandardItemModel*>(criterionBox->model());
    if (QStandardItem* item = items ? items->item(kCapacityItem) : nullptr) {
        item->setEnabled(radio_.has_value());
        item->setText(radio_ ? kCapacityText : kCapacityText + QStringLiteral(" (выберите радиостанцию)"));
        item->setToolTip(radio_ ? QStringLiteral("Радиостанция: %1").arg(QString::fromStdString(configurationName(*radio_)))
                                : QStringLiteral("Сначала выберите радиостанцию в окне"));
    }
    // Under the other criteria the radio plays no part in the search, so a result already found
    // stays.
    if (criterionBox->currentIndex() != kCapacityItem) return;
    // Without a radio the capacity criterion cannot stay selected. Moving to item 0 changes the
    // index, and that signal runs both onCriterionChanged() and onSettingsChanged().
    if (!radio_)
        criterionBox->setCurrentIndex(0);
    else
        onSettingsChanged();  // heights found with another radio are no answer with this one
}

HeightSearchOptions AntennaHeightsDialog::options() const {
    HeightSearchOptions o;
    const int criterion = criterionBox->currentIndex();
    // The capacity criterion is taken only with a radio present; without one the choice falls back
    // to the margin, so o.radio is set whenever the criterion is capacity.
    o.criterion = criterion == 1                          ? HeightCriterion::clearance
                  : criterion == kCapacityItem && radio_ ? HeightCriterion::capacity
                                                         : HeightCriterion::margin;
    if (o.criterion == HeightCriterion::capacity) {
        o.capacityMbps = capacitySpin->value();
        // Points into radio_ and holds only until setRadio() replaces it; startSearch() turns the
        // pointer to a copy of its own.
        o.radio = &*radio_;
    }
    o.marginDb = marginSpin->value();
    o.clearancePct = clearanceSpin->value();
    // The field is greyed out under the margin criterion: the clearance
    // reported then is at the standard 4/3.
    o.kFactor = o.criterion == HeightCriterion::clearance ? kFactorSpin->value() : kStandardKFactor;
    o.vary = varyBox->currentIndex() == 0   ? VariedHeights::station1
             : varyBox->currentIndex() == 1 ? VariedHeights::station2
                                            : VariedHeights::both;
    o.stepM = stepSpin->value();
    o.maxM = maxSpin->value();
    return o;
}

// Leaves enabled only the fields the chosen criterion reads: the margin for item 0, the clearance
// and k for item 1, the capacity for item 2. options() still copies the margin and the clearance
// from greyed-out fields.
void AntennaHeightsDialog::onCriterionChanged() {
    const bool clearance = criterionBox->currentIndex() == 1;
    const bool capacity = criterionBox->currentIndex() == kCapacityItem;
    capacitySpin->setEnabled(capacity);
    marginSpin->setEnabled(!clearance && !capacity);
    clearanceSpin->setEnabled(clearance);
    kFactorSpin->setEnabled(clearance);
}

// interpretText() turns the text in a field into its value. A value that changes emits
// valueChanged, so onSettingsChanged() may run before this returns.
void AntennaHeightsDialog::commitFields() {
    for (QDoubleSpinBox* spin : {marginSpin, clearanceSpin, kFactorSpin, capacitySpin, stepSpin, maxSpin})
        spin->interpretText();
}

void AntennaHeightsDialog::onSettingsChanged() {
    // During a search the running settings are already fixed in searched_, so an edit changes
    // nothing here. Without heights found there is nothing to withdraw, and the message of the
    // last search stays on show.
    if (searching() || !result_.found) return;
    result_ = HeightSearchResult{};
    applyButton->setEnabled(false);
    setDefaultButton(searchButton);
    showResult(QStringLiteral("Условия подбора изменены: нажмите «Подобрать»."));
}

void AntennaHeightsDialog::setDefaultButton(QPushButton* button) {
    applyButton->setDefault(button == applyButton);
    searchButton->setDefault(button == searchButton);
}

// The session is asked each time, so the dialog has no flag of its own to keep in step with it.
bool AntennaHeightsDialog::searching() const { return session_->findingHeights(); }

void AntennaHeightsDialog::cancelSearch() {
    if (searching()) session_->cancel();
}

void AntennaHeightsDialog::startSearch() {
    // Has to come before anything is changed: a running search is worded from searched_ and
    // searchedRadio_ when it ends, and overwriting them would describe its answer with the wrong
    // settings.
    if (session_->busy()) return;
    result_ = HeightSearchResult{};
    applyButton->setEnabled(false);
    // The focus waits on the result line while the button is greyed out.
    if (searchButton->hasFocus()) resultLabel->setFocus(Qt::OtherFocusReason);
    searchButton->setEnabled(false);
    showResult(QStringLiteral("Идет подбор…"));
    searched_ = options();
    // The radio stays as searched while the window's choice may change.
    searchedRadio_ = searched_.radio ? std::optional<RadioConfiguration>(*searched_.radio) : std::nullopt;
    searched_.radio = searchedRadio_ ? &*searchedRadio_ : nullptr;
    session_->findHeights(source_, searched_);
}

// Ends a search. A non-empty error outweighs the result, which is then emptied, so the apply
// button stays off.
void AntennaHeightsDialog::onSearchFinished(const HeightSearchResult& result, const QString& error) {
    searchButton->setEnabled(true);
    result_ = result;
    if (!error.isEmpty()) {
        result_ = HeightSearchResult{};
        showResult(QStringLiteral("Подбор невозможен: %1").arg(error));
    } else {
        // Worded from the settings the search was started with, not from options(), since the
        // fields can be edited while it runs.
        showResult(heightsResultText(result, searched_));
    }
    // Comes before the focus is moved below, because a disabled button cannot take it.
    applyButton->setEnabled(result_.found);
    // The focus on the button to press next, which reads the result too.
    QPushButton* next = result_.found ? applyButton : searchButton;
    setDefaultButton(next);
    // Has to follow showResult(), as resultText() reads the label. The other button's description
    // is cleared so that it does not keep an earlier result.
    for (QPushButton* b : {searchButton, applyButton}) b->setAccessibleDescription(b == next ? resultText() : QString());
    if (isVisible()) next->setFocus(Qt::OtherFocusReason);
    emit searchFinished();
}

void AntennaHeightsDialog::onApply() {
    if (!result_.found) return;
    // Switched off before the signal goes out, so the same heights are not entered twice. result_
    // stays, and a later change of settings still withdraws it.
    applyButton->setEnabled(false);
    emit heightsApplied(result_.heightsM[0], result_.heightsM[1]);
    showResult(resultText() + QStringLiteral(" Высоты внесены в исходные данные."));
}

QString AntennaHeightsDialog::resultText() const { return resultLabel->text(); }

// Status and result messages of the dialog go through here, so each one is both shown and
// announced. The text is set first, because the events make assistive technology read the label
// anew.
void AntennaHeightsDialog::showResult(const QString& text) {
    resultLabel->setText(text);
    QAccessibleEvent event(resultLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    // Read out at once, wherever the focus is.
    QAccessibleEvent alert(resultLabel, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace lks
