/*
 * Lays out a fixed-size group box of result rows once, in the constructor, and afterwards only
 * changes texts. While building, each value label is recorded in values_ with its caption, result
 * field and direction. showResults and clear walk that list, so they need no knowledge of rows or
 * columns. A result added to the table gets its row, object name and updates without a change
 * here, and the rows move closer together to make room.
 */
#include "ui/results_panel.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "ui/panel_style.hpp"

namespace lks {

namespace {

// Caption column and two value columns, wide enough for "-3428.4" in bold.
constexpr int kCaptionX = 4, kCaptionWidth = 148;
// The 2->1 column starts where the 1->2 column ends: 152 + 51 = 203, so its right edge is 254 in a
// panel 256 wide.
constexpr int kValueWidth = 51, kValue12X = 152, kValue21X = kValue12X + kValueWidth;

// The objectNames the value labels have always had, by result key
// (1->2, 2->1); a result added to the table gets names made from its key.
struct LabelNames {
    const char* key;
    const char* name12;
    // Null for a result with a single value; such a field must not be given a 2->1 label, or that
    // label would have an empty name.
    const char* name21;
};
const LabelNames kLabelNames[] = {
    {"pathLengthKm", "Label30", nullptr},       {"azimuthDeg", "Label31", "Label32"},
    {"elevationDeg", "Label170", "Label171"},   {"potential", "Label33", "Label34"},
    {"overlapPct", "Label202", "Label207"},     {"overlapDistKm", "Label209", "Label68"},
    {"freeSpaceLossDb", "Label36", "Label37"},  {"diffractionLossDb", "Label39", "Label40"},
    {"vegetationLossDb", "Label12", "Label25"}, {"fadingDb", "Label41", "Label42"},
    {"atmosphereDb", "Label3", "Label11"},      {"totalLossDb", "Label48", "Label49"},
    {"marginDb", "Label8", "Label9"},           {"rssiDbm", "Label10", "Label76"},
};

// Keys are compared by content, not by pointer. A key outside the table gets a made name: "abc" in
// the 2->1 direction becomes "result_abc21".
QString labelName(const ResultField& f, Direction dir) {
    for (const LabelNames& n : kLabelNames)
        if (std::string_view(n.key) == f.key) return QString::fromLatin1(dir == kDir12 ? n.name12 : n.name21);
    return QStringLiteral("result_%1%2").arg(QString::fromLatin1(f.key), dir == kDir12 ? "12" : "21");
}

bool isTotal(const ResultField& f) { return std::string_view(f.key) == "totalLossDb"; }
bool isStrong(const ResultField& f) { return std::string_view(f.key) == "marginDb" || std::string_view(f.key) == "rssiDbm"; }

// Rows share the 252 pixels between kFirstRowY and kBottom; kRowHeight is the largest step between
// them.
constexpr int kFirstRowY = 34, kBottom = 286, kRowHeight = 16;

}  // namespace

ResultsPanel::ResultsPanel(QWidget* parent) : QGroupBox(parent) {
    styleGroup(this, "GroupBox12", QStringLiteral("Результаты"), QRect(528, 384, 256, 288), kCream, false);
    const QFont normal = parent->font();
    QFont bold = normal;
    bold.setBold(true);
    auto* c1 = newLabel(this, QStringLiteral("1->2"), QRect(kValue12X, 16, kValueWidth, 16));
    auto* c2 = newLabel(this, QStringLiteral("2->1"), QRect(kValue21X, 16, kValueWidth, 16));
    c1->setFont(bold);
    c2->setFont(bold);
    setTextColor(c1, kRed);
    setTextColor(c2, kFuchsia);

    // One row per result the panel shows, a heading above the first row of
    // a group; the rows close up when the table outgrows the panel.
    std::vector<std::pair<const ResultField*, QString>> rows;  // field or heading
    // Holds the group of the last captioned field, null included. A group that comes back after
    // ungrouped rows therefore gets its heading again, while fields skipped for lack of a caption
    // do not affect it.
    const char* group = nullptr;
    for (const ResultField& f : resultFields()) {
        if (!f.caption) continue;
        if (f.group && (!group || std::string_view(group) != f.group)) rows.push_back({nullptr, QString::fromUtf8(f.group)});
        group = f.group;
        rows.push_back({&f, QString::fromUtf8(f.caption)});
    }
    // Headings count as rows. With 15 rows 252 / 15 gives 16, the full height; with 18 the step
    // falls to 14 and neighbouring labels overlap by 2 pixels. The max keeps an empty table from
    // dividing by zero.
    const int step = std::min(kRowHeight, (kBottom - kFirstRowY) / std::max<int>(1, int(rows.size())));
    int y = kFirstRowY;
    for (const auto& [field, caption] : rows) {
        QLabel* cap = newLabel(this, caption, QRect(kCaptionX, y, kCaptionWidth, kRowHeight));
        // A caption wider than its column steps its font down until it fits.
        for (QFont f = normal; f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(caption) > kCaptionWidth - 2;) {
            // The loop depends on a font sized in pixels: pixelSize() is -1 for one sized in
            // points, and no shrinking takes place. At 7 pixels it stops, even if the caption is
            // still too wide.
            f.setPixelSize(f.pixelSize() - 1);
            cap->setFont(f);
            cap->setProperty("keepsFontSize", true);  // the window's font pass leaves it
        }
        if (!field) {
            cap->setFont(bold);
            y += step;
            continue;
        }
        if (isTotal(*field)) {
            QFont bi = bold;
            bi.setItalic(true);
            cap->setFont(bi);
        }
        // Makes one value label on the current row. It captures y by reference, so it has to be
        // called before y moves on.
        auto value = [&](Direction dir, int x, const QString& dirText) {
            QLabel* l = newLabel(this, QString(), QRect(x, y, kValueWidth, kRowHeight), nullptr);
            l->setObjectName(labelName(*field, dir));
            if (isTotal(*field)) {
                QFont it = normal;
                it.setItalic(true);
                l->setFont(it);
            }
            if (isStrong(*field)) {
                l->setFont(bold);
                setTextColor(l, kRed);
            }
            // The field pointer refers to the entry in resultFields(), which must stay in place as
            // long as the panel lives.
            values_.push_back({l, caption + QLatin1Char(' ') + dirText, field, dir});
            showValue(l, values_.back().caption, QString());
        };
        value(kDir12, kValue12X, QStringLiteral("1->2"));
        if (showsBothDirections(*field)) value(kDir21, kValue21X, QStringLiteral("2->1"));
        y += step;
    }

    availabilityButton_ = new QPushButton(QStringLiteral("Запас — доступность"), this);
    availabilityButton_->setObjectName(QStringLiteral("availabilityButton"));
    availabilityButton_->setAccessibleName(QStringLiteral("Запас — доступность"));
    availabilityButton_->setToolTip(QStringLiteral("График запаса от доступности и достижимая доступность"));
    availabilityButton_->setGeometry(4, 14, 144, 19);
    // Stays disabled until setAvailabilityShown(true); showResults and clear leave the button's
    // state alone, so the caller has to keep it in step.
    availabilityButton_->setEnabled(false);
    connect(availabilityButton_, &QPushButton::clicked, this, &ResultsPanel::availabilityRequested);
}

void ResultsPanel::setAvailabilityShown(bool available) { availabilityButton_->setEnabled(available); }

// Results and model should come from the same run, since the title is set from the model alone.
void ResultsPanel::showResults(const LinkResults& results, PropagationModel model) {
    for (const Value& v : values_)
        showValue(v.label, v.caption, QString::fromStdString(panelText(*v.field, results, v.dir)));
    setTitle(model == PropagationModel::full ? QStringLiteral("Результаты (полная модель P.2001)")
                                             : QStringLiteral("Результаты"));
}

void ResultsPanel::clear() {
    for (const Value& v : values_) showValue(v.label, v.caption, QString());
    setTitle(QStringLiteral("Результаты"));
}

QLabel* ResultsPanel::valueLabel(const QString& objectName) const {
    for (const Value& v : values_)
        if (v.label->objectName() == objectName) return v.label;
    return nullptr;
}

}  // namespace lks
