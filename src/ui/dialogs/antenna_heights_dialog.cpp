#include "ui/dialogs/antenna_heights_dialog.hpp"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include "common/error.hpp"
#include "common/numbers.hpp"

namespace lks {

namespace {

QString oneDecimal(double v) { return QString::fromStdString(formatFixed(round01(v), 1)); }
QString general(double v) { return QString::fromStdString(formatGeneral(v, 6)); }

QDoubleSpinBox* newSpin(QWidget* parent, const char* name, double lo, double hi, double step, int decimals,
                        double value, const QString& suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setDecimals(decimals);
    s->setValue(value);
    s->setSuffix(suffix);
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
    text += r.holdsToGridTop
                ? QStringLiteral(" Критерий выполняется и выше, до наибольшей высоты сетки.")
                : QStringLiteral(" Критерий выполняется только до ст. 1 — %1 м, ст. 2 — %2 м; выше не выполняется.")
                      .arg(general(r.holdsUpToM[0]), general(r.holdsUpToM[1]));
    return text;
}

QString heightsResultText(const HeightSearchResult& r, const HeightSearchOptions& o) {
    if (r.stopped) return QStringLiteral("Подбор прерван.");
    if (r.cannotMeet || !r.found) {
        // lks-calc's message, as a sentence.
        QString text = QString::fromStdString(r.cannotMeet ? heightsCannotMeetText(o, r) : heightsNotFoundText(o));
        text[0] = text[0].toUpper();
        return text + QLatin1Char('.');
    }
    return QStringLiteral("Высоты антенн: ст. 1 — %1 м, ст. 2 — %2 м. Запас 1->2: %3 дБ, 2->1: %4 дБ. "
                          "Наименьший просвет: %5 % F1. Проверено вариантов: %6.")
               .arg(general(r.heightsM[0]), general(r.heightsM[1]), oneDecimal(r.marginDb[kDir12]),
                    oneDecimal(r.marginDb[kDir21]), oneDecimal(r.clearancePctF1))
               .arg(static_cast<qulonglong>(r.evaluations)) +
           heightsAboveText(r);
}

AntennaHeightsDialog::AntennaHeightsDialog(QWidget* parent) : QDialog(parent), shared_(std::make_shared<Shared>()) {
    setObjectName(QStringLiteral("AntennaHeightsDialog"));
    setWindowTitle(QStringLiteral("Подбор высот антенн"));

    auto* criterionGroup = new QGroupBox(QStringLiteral("Критерий"), this);
    auto* cf = new QFormLayout(criterionGroup);
    criterionBox = new QComboBox(criterionGroup);
    criterionBox->setObjectName(QStringLiteral("criterionBox"));
    criterionBox->addItem(QStringLiteral("Запас в обоих направлениях"));
    criterionBox->addItem(QStringLiteral("Просвет первой зоны Френеля"));
    marginSpin = newSpin(criterionGroup, "marginSpin", -100, 100, 1, 1, 0, QStringLiteral(" дБ"));
    clearanceSpin = newSpin(criterionGroup, "clearanceSpin", -1000, 1000, 10, 0, 60, QStringLiteral(" %"));
    kFactorSpin = newSpin(criterionGroup, "kFactorSpin", 0.1, 100, 0.1, 3, 4.0 / 3.0, QString());
    cf->addRow(QStringLiteral("&Критерий:"), criterionBox);
    cf->addRow(QStringLiteral("&Запас не меньше:"), marginSpin);
    cf->addRow(QStringLiteral("П&росвет не меньше (доля F1):"), clearanceSpin);
    cf->addRow(QStringLiteral("Коэффициент &k:"), kFactorSpin);

    auto* gridGroup = new QGroupBox(QStringLiteral("Высоты"), this);
    auto* gf = new QFormLayout(gridGroup);
    varyBox = new QComboBox(gridGroup);
    varyBox->setObjectName(QStringLiteral("varyBox"));
    varyBox->addItem(QStringLiteral("Станции 1"));
    varyBox->addItem(QStringLiteral("Станции 2"));
    varyBox->addItem(QStringLiteral("Обеих станций"));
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
            QString name = label->text();
            name.remove(QLatin1Char('&'));
            if (name.endsWith(QLatin1Char(':'))) name.chop(1);
            field->setAccessibleName(name);
        }

    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    resultLabel->setWordWrap(true);
    resultLabel->setMinimumHeight(3 * fontMetrics().height());
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resultLabel->setFocusPolicy(Qt::StrongFocus);
    resultLabel->setAccessibleDescription(QStringLiteral("Результат подбора"));

    // Plain buttons in a row, in the order Tab takes them.
    auto* buttons = new QHBoxLayout();
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    searchButton = button("searchButton", QStringLiteral("По&добрать"));
    applyButton = button("applyButton", QStringLiteral("При&менить"));
    closeButton = button("closeButton", QStringLiteral("Закры&ть"));
    applyButton->setEnabled(false);
    searchButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criterionGroup);
    layout->addWidget(gridGroup);
    layout->addWidget(resultLabel);
    layout->addLayout(buttons);

    setTabOrder(criterionBox, marginSpin);
    setTabOrder(marginSpin, clearanceSpin);
    setTabOrder(clearanceSpin, kFactorSpin);
    setTabOrder(kFactorSpin, varyBox);
    setTabOrder(varyBox, stepSpin);
    setTabOrder(stepSpin, maxSpin);
    setTabOrder(maxSpin, resultLabel);
    setTabOrder(resultLabel, searchButton);
    setTabOrder(searchButton, applyButton);
    setTabOrder(applyButton, closeButton);

    progressDialog = new QProgressDialog(QStringLiteral("Подбор высот антенн…"), QStringLiteral("Отмена"), 0, 100, this);
    progressDialog->setObjectName(QStringLiteral("heightsProgress"));
    progressDialog->setWindowTitle(QStringLiteral("Подбор высот антенн"));
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->setAutoReset(false);
    progressDialog->setAutoClose(false);
    progressDialog->setMinimumDuration(400);
    progressDialog->reset();
    progressDialog->hide();

    watcher_ = new QFutureWatcher<Outcome>(this);
    connect(watcher_, &QFutureWatcher<Outcome>::finished, this, &AntennaHeightsDialog::onSearchFinished);
    connect(progressDialog, &QProgressDialog::canceled, this, &AntennaHeightsDialog::cancelSearch);
    connect(criterionBox, &QComboBox::currentIndexChanged, this, &AntennaHeightsDialog::onCriterionChanged);
    connect(searchButton, &QPushButton::clicked, this, &AntennaHeightsDialog::startSearch);
    connect(applyButton, &QPushButton::clicked, this, &AntennaHeightsDialog::onApply);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    onCriterionChanged();
    showResult(QStringLiteral("Подбор еще не выполнялся."));
}

AntennaHeightsDialog::~AntennaHeightsDialog() {
    shared_->cancel = true;
    watcher_->waitForFinished();
}

void AntennaHeightsDialog::reject() {
    if (searching()) {
        cancelSearch();
        watcher_->waitForFinished();  // the search checks the flag at every height pair
    }
    QDialog::reject();
}

// A new link: the heights found for the last one are no answer for it.
void AntennaHeightsDialog::setModelSource(ModelSource source) {
    source_ = std::move(source);
    if (searching()) return;
    result_ = HeightSearchResult{};
    applyButton->setEnabled(false);
    showResult(QStringLiteral("Подбор еще не выполнялся."));
}

void AntennaHeightsDialog::setEnteredHeights(double h1, double h2) {
    entered_[0] = h1;
    entered_[1] = h2;
    varyBox->setItemText(0, QStringLiteral("Станции 1 (ст. 2: %1 м)").arg(general(h2)));
    varyBox->setItemText(1, QStringLiteral("Станции 2 (ст. 1: %1 м)").arg(general(h1)));
}

HeightSearchOptions AntennaHeightsDialog::options() const {
    HeightSearchOptions o;
    o.criterion = criterionBox->currentIndex() == 1 ? HeightCriterion::clearance : HeightCriterion::margin;
    o.marginDb = marginSpin->value();
    o.clearancePct = clearanceSpin->value();
    o.kFactor = kFactorSpin->value();
    o.vary = varyBox->currentIndex() == 0   ? VariedHeights::station1
             : varyBox->currentIndex() == 1 ? VariedHeights::station2
                                            : VariedHeights::both;
    o.stepM = stepSpin->value();
    o.maxM = maxSpin->value();
    return o;
}

void AntennaHeightsDialog::onCriterionChanged() {
    const bool clearance = criterionBox->currentIndex() == 1;
    marginSpin->setEnabled(!clearance);
    clearanceSpin->setEnabled(clearance);
    kFactorSpin->setEnabled(clearance);
}

bool AntennaHeightsDialog::searching() const { return watcher_->isRunning(); }

void AntennaHeightsDialog::cancelSearch() { shared_->cancel = true; }

void AntennaHeightsDialog::startSearch() {
    if (searching()) return;
    result_ = HeightSearchResult{};
    applyButton->setEnabled(false);
    searchButton->setEnabled(false);
    shared_->cancel = false;
    shared_->percent = -1;
    progressDialog->reset();
    progressDialog->setValue(0);
    showResult(QStringLiteral("Идет подбор…"));

    HeightSearchOptions o = options();
    auto shared = shared_;
    QPointer<QProgressDialog> bar = progressDialog;
    o.progress = [shared, bar](std::size_t done, std::size_t total) {
        const int pct = total == 0 ? 100 : static_cast<int>(std::min<std::size_t>(done * 100 / total, 100));
        if (shared->percent.exchange(pct) != pct && bar)
            QMetaObject::invokeMethod(bar, [bar, pct] { if (bar && !bar->wasCanceled()) bar->setValue(pct); },
                                      Qt::QueuedConnection);
        return !shared->cancel.load();
    };
    ModelSource source = source_;
    watcher_->setFuture(QtConcurrent::run([source, o, shared]() {
        Outcome out;
        out.options = o;
        out.options.progress = nullptr;
        try {
            if (!source) throw Error("нет данных трассы для подбора");
            const LinkMarginModel model = source();
            if (shared->cancel) {
                out.result.stopped = true;
                return out;
            }
            out.result = findAntennaHeights(model, o);
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        return out;
    }));
}

void AntennaHeightsDialog::onSearchFinished() {
    const Outcome out = watcher_->result();
    progressDialog->reset();
    progressDialog->hide();
    searchButton->setEnabled(true);
    result_ = out.result;
    if (!out.error.empty()) {
        result_ = HeightSearchResult{};
        showResult(QStringLiteral("Подбор невозможен: %1").arg(QString::fromStdString(out.error)));
    } else {
        showResult(heightsResultText(out.result, out.options));
    }
    applyButton->setEnabled(result_.found);
    emit searchFinished();
}

void AntennaHeightsDialog::onApply() {
    if (!result_.found) return;
    applyButton->setEnabled(false);
    emit heightsApplied(result_.heightsM[0], result_.heightsM[1]);
    showResult(resultText() + QStringLiteral(" Высоты внесены в исходные данные."));
}

QString AntennaHeightsDialog::resultText() const { return resultLabel->text(); }

void AntennaHeightsDialog::showResult(const QString& text) {
    resultLabel->setText(text);
    QAccessibleEvent event(resultLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace lks
