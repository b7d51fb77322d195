#include "ui/results_panel.hpp"

#include <QLabel>

#include "ui/panel_style.hpp"

namespace lks {

namespace {

// Caption column and two value columns, wide enough for "-3428.4" in bold.
constexpr int kCaptionX = 4, kCaptionWidth = 148;
constexpr int kValueWidth = 51, kValue12X = 152, kValue21X = kValue12X + kValueWidth;

struct Row {
    const char* caption;
    const char* name12;  // objectName of the 1->2 value; nullptr: a heading
    const char* name21;  // of the 2->1 value; nullptr: none
};

const Row kRows[] = {
    {"Расстояние, км", "Label30", nullptr},
    {"Азимут, гр.", "Label31", "Label32"},
    {"Угол места, гр.", "Label170", "Label171"},
    {"Потенциал, дБ", "Label33", "Label34"},
    {"Перекр. зоны Фр., %", "Label202", "Label207"},
    {"Расст. до перекр., км", "Label209", "Label68"},
    {"Потери, дБ:", nullptr, nullptr},
    {"Свободное пространство", "Label36", "Label37"},
    {"Дифракция", "Label39", "Label40"},
    {"Растительность", "Label12", "Label25"},
    {"Замирания", "Label41", "Label42"},
    {"Атмосфера", "Label3", "Label11"},
    {"Суммарные", "Label48", "Label49"},
    {"Запас, дБ", "Label8", "Label9"},
    {"RSSI, дБ", "Label10", "Label76"},
};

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

    int y = 34;
    for (const Row& r : kRows) {
        const QString caption = QString::fromUtf8(r.caption);
        QLabel* cap = newLabel(this, caption, QRect(kCaptionX, y, kCaptionWidth, 16));
        const bool total = caption == QStringLiteral("Суммарные");
        const bool strong = caption == QStringLiteral("Запас, дБ") || caption == QStringLiteral("RSSI, дБ");
        if (!r.name12) cap->setFont(bold);
        if (total) {
            QFont bi = bold;
            bi.setItalic(true);
            cap->setFont(bi);
        }
        auto value = [&](const char* name, int x, const QString& dir) {
            if (!name) return;
            QLabel* l = newLabel(this, QString(), QRect(x, y, kValueWidth, 16), name);
            if (total) {
                QFont it = normal;
                it.setItalic(true);
                l->setFont(it);
            }
            if (strong) {
                l->setFont(bold);
                setTextColor(l, kRed);
            }
            values_.push_back({l, caption + QLatin1Char(' ') + dir});
            showValue(l, values_.back().caption, QString());
        };
        value(r.name12, kValue12X, QStringLiteral("1->2"));
        value(r.name21, kValue21X, QStringLiteral("2->1"));
        y += 16;
    }
}

void ResultsPanel::showResults(const LinkResults& results) {
    for (const ResultLabel& r : resultLabelTexts(results)) {
        const QString name = QString::fromLatin1(r.name);
        for (const Value& v : values_)
            if (v.label->objectName() == name) showValue(v.label, v.caption, QString::fromStdString(r.text));
    }
}

void ResultsPanel::clear() {
    for (const Value& v : values_) showValue(v.label, v.caption, QString());
}

QLabel* ResultsPanel::valueLabel(const QString& objectName) const {
    for (const Value& v : values_)
        if (v.label->objectName() == objectName) return v.label;
    return nullptr;
}

}  // namespace lks
