/*
 * Builds the form for the two stations' initial data and carries values between its widgets and
 * data_. showData writes data_ into the widgets; readData takes the whole form back and reports
 * texts that are not numbers. Between those calls, an event filter handles each line edit as it
 * loses focus, and the two combo boxes store their choice as soon as it changes. Both paths emit
 * edited() after an edit. FieldId links the numeric parts: fieldEdit maps an id to its line edit,
 * while the field tables supply captions, hints and ranges.
 */
#include "ui/station_inputs.hpp"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "ui/field_number.hpp"
#include "ui/panel_style.hpp"

namespace lks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Horizontal layout in pixels: kRightEdge is where the right-hand column ends, and the columns are
// worked out leftwards from it.
constexpr int kCaptionX = 5, kRightEdge = 251, kFieldGap = 2, kNumberWidth = 9;

// The width of a line edit in `font` that shows each of `texts` whole.
int fieldWidthFor(const QFont& font, std::initializer_list<QString> texts) {
    // A throwaway edit that is never shown; it lets the current style report its own frame and
    // margins, so the width holds under different styles.
    QLineEdit probe;
    probe.setFont(font);
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, QFontMetrics(font).horizontalAdvance(t));
    QStyleOptionFrame option;
    option.initFrom(&probe);
    option.lineWidth = probe.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &probe);
    const QMargins m = probe.textMargins();
    // QLineEdit keeps 2 pixels each side of the text inside its frame; one more for the cursor.
    const QSize text(widest + m.left() + m.right() + 2 * 2 + 1, QFontMetrics(font).height());
    // The style adds its frame to the text size, giving the outer width to pass to setGeometry.
    return probe.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &probe).width();
}

// A caption wider than its box steps its font down until it fits.
void fitCaption(QLabel* caption, const QFont& font) {
    // The caption needs its text and geometry set beforehand, as both are read here. The loop
    // works on a pixel-sized font and stops at 7 pixels, even when the text is still too wide.
    caption->setFont(font);
    for (QFont f = font;
         f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(caption->text()) > caption->width();) {
        f.setPixelSize(f.pixelSize() - 1);
        caption->setFont(f);
        caption->setProperty("keepsFontSize", true);  // the window's font pass leaves it
    }
}

}  // namespace

StationInputs::StationInputs(InitialData& data, QWidget* parent) : QGroupBox(parent), data_(data) {
    styleGroup(this, "GroupBox2", QStringLiteral("Исходные данные"), QRect(528, 8, 256, 288), kCream, true);
    QWidget* g = this;
    QFont normal = parent->font();

    // Two columns of fields at the right, each wide enough for the widest
    // coordinate ("-179.950000") and a name such as "Karaburun"; the
    // captions take what is left, a long one in a smaller font.
    const int fieldWidth = fieldWidthFor(normal, {QStringLiteral("-179.950000"), QStringLiteral("Karaburun")});
    // With a field width of 70, for example, x2 is 251 - 70 = 181, x1 is 181 - 2 - 70 = 109, and
    // the captions get 109 - 5 - 2 = 102 pixels. A wider font therefore takes its room from the
    // captions.
    const int x2 = kRightEdge - fieldWidth, x1 = x2 - kFieldGap - fieldWidth;
    const int captionWidth = x1 - kCaptionX - 2;

    // The names, each after its station's number, as wide as a long name needs.
    const int nameWidth = fieldWidthFor(normal, {QStringLiteral("Karaburun")});
    // Each name leaves kNumberWidth free on its left for the station number. With a name width of
    // 60, name2 is 191 and name1 is 191 - 9 - 2 - 60 = 120, so the numbers stand at 182 and 111.
    const int name2 = kRightEdge - nameWidth, name1 = name2 - kNumberWidth - kFieldGap - nameWidth;
    auto* h1 = newLabel(g, QStringLiteral("1"), QRect(name1 - kNumberWidth, 20, kNumberWidth, 20));
    auto* h2 = newLabel(g, QStringLiteral("2"), QRect(name2 - kNumberWidth, 20, kNumberWidth, 20));
    QFont hb = normal;
    hb.setBold(true);
    h1->setFont(hb);
    h2->setFont(hb);
    setTextColor(h1, kRed);
    setTextColor(h2, kFuchsia);
    // Line edits of this form should be made here: the event filter installed on them is what gets
    // their text processed when focus leaves.
    auto newEdit = [&](const char* name, QRect r) {
        auto* e = new QLineEdit(g);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        e->setFont(normal);
        e->installEventFilter(this);
        return e;
    };
    // The edit arrays are indexed by station number, 1 and 2; element 0 is not used here.
    stationNameEdit[1] = newEdit("Edit1", QRect(name1, 20, nameWidth, 22));
    stationNameEdit[2] = newEdit("Edit2", QRect(name2, 20, nameWidth, 22));
    stationNameEdit[1]->setAccessibleName(QStringLiteral("Название станции 1"));
    stationNameEdit[2]->setAccessibleName(QStringLiteral("Название станции 2"));

    struct Row {
        const char* e1;
        const char* e2;
        FieldId f1;
        FieldId f2;
    };
    const Row rows[] = {
        {"Edit7", "Edit8", FieldId::Lat1, FieldId::Lat2},
        {"Edit15", "Edit16", FieldId::Lon1, FieldId::Lon2},
        {"Edit39", "Edit46", FieldId::Freq1, FieldId::Freq2},
        {"Edit40", "Edit47", FieldId::TxPower1, FieldId::TxPower2},
        {"Edit41", "Edit49", FieldId::AntHeight1, FieldId::AntHeight2},
        {"Edit43", "Edit51", FieldId::AntGain1, FieldId::AntGain2},
        {"Edit44", "Edit52", FieldId::Sensitivity1, FieldId::Sensitivity2},
    };
    // Addresses of the member pointers to fill, in the same order as rows. A row moved in one
    // table but not in the other would tie a member to the wrong field's name, hint and position.
    QLineEdit** members[][2] = {{&latEdit[1], &latEdit[2]},   {&lonEdit[1], &lonEdit[2]}, {&freqEdit[1], &freqEdit[2]}, {&txPowerEdit[1], &txPowerEdit[2]},
                                {&antHeightEdit[1], &antHeightEdit[2]}, {&antGainEdit[1], &antGainEdit[2]}, {&sensitivityEdit[1], &sensitivityEdit[2]}};
    // The count must match both tables above. Rows are 26 pixels apart, from y = 48 for k = 0 to y
    // = 204 for k = 6.
    for (int k = 0; k < 7; ++k) {
        const int y = 48 + 26 * k;
        const FieldRange& r1 = fieldRange(rows[k].f1);
        // The row has one caption, taken from station 1's field; the tooltips and accessible texts
        // below come from each station's own.
        fitCaption(newLabel(g, QString::fromUtf8(r1.caption), QRect(kCaptionX, y, captionWidth, 22)), normal);
        const FieldId ids[2] = {rows[k].f1, rows[k].f2};
        const char* names[2] = {rows[k].e1, rows[k].e2};
        for (int s = 0; s < 2; ++s) {
            const FieldRange& r = fieldRange(ids[s]);
            QLineEdit* e = newEdit(names[s], QRect(s == 0 ? x1 : x2, y, fieldWidth, 22));
            e->setToolTip(QString::fromUtf8(r.hint));
            e->setAccessibleName(QString::fromUtf8(r.caption) + QStringLiteral(", станция ") + QString::number(s + 1));
            e->setAccessibleDescription(QString::fromUtf8(r.hint));
            *members[k][s] = e;
        }
    }

    // The slot after the seven rows: 48 + 182 = 230. A further number row would need this line
    // moved down as well.
    const int y8 = 48 + 26 * 7;
    QLabel* seasonCaption = newLabel(g, QStringLiteral("Сезон"), QRect(6, y8, 38, 22));
    seasonBox = new QComboBox(g);
    seasonBox->setObjectName(QStringLiteral("ComboBox3"));
    // The position is the stored value: 0 for summer, 1 for winter. The handler below, showData
    // and readData depend on this order, as they do on V before H in the polarization box.
    seasonBox->addItems({QStringLiteral("Лето"), QStringLiteral("Зима")});
    seasonBox->setGeometry(44, y8, 62, 22);
    seasonBox->setAccessibleName(QStringLiteral("Сезон"));
    QLabel* polarizationCaption = newLabel(g, QStringLiteral("Поляризация"), QRect(110, y8, 84, 22));
    polarizationBox = new QComboBox(g);
    polarizationBox->setObjectName(QStringLiteral("ComboBox1"));
    polarizationBox->addItems({QStringLiteral("V"), QStringLiteral("H")});
    polarizationBox->setGeometry(196, y8, 54, 22);
    polarizationBox->setAccessibleName(QStringLiteral("Поляризация"));
    // The captions label the boxes for assistive technology ("labelled by").
    seasonCaption->setBuddy(seasonBox);
    polarizationCaption->setBuddy(polarizationBox);

    const int y9 = y8 + 28;
    const FieldRange& ra = fieldRange(FieldId::Availability);
    // Availability is a single value for the link, so its caption may run across the first field
    // column up to x2.
    fitCaption(newLabel(g, QString::fromUtf8(ra.caption), QRect(kCaptionX, y9, x2 - kCaptionX - 2, 22)), normal);
    availabilityEdit = newEdit("Edit17", QRect(x2, y9, fieldWidth, 22));
    availabilityEdit->setToolTip(QString::fromUtf8(ra.hint));
    availabilityEdit->setAccessibleName(QString::fromUtf8(ra.caption));
    availabilityEdit->setAccessibleDescription(QString::fromUtf8(ra.hint));

    // Tab order: row by row, station 1 then station 2.
    QWidget* order[] = {stationNameEdit[1], stationNameEdit[2], latEdit[1],         latEdit[2],
                        lonEdit[1],         lonEdit[2],         freqEdit[1],        freqEdit[2],
                        txPowerEdit[1],     txPowerEdit[2],     antHeightEdit[1],   antHeightEdit[2],
                        antGainEdit[1],     antGainEdit[2],     sensitivityEdit[1], sensitivityEdit[2],
                        seasonBox,          polarizationBox,    availabilityEdit};
    // setTabOrder links two widgets at a time, so the chain has to be built from front to back.
    for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);

    // Connected only after the items are in: adding the first item to an empty box selects it and
    // signals a change, which would overwrite data_ and emit edited() during construction.
    connect(polarizationBox, &QComboBox::currentIndexChanged, this, [this] {
        data_.polarization = polarizationBox->currentIndex() != 0 ? "H" : "V";
        emit edited();
    });
    connect(seasonBox, &QComboBox::currentIndexChanged, this, [this] {
        data_.season = seasonBox->currentIndex() != 0 ? 1 : 0;
        emit edited();
    });
}

// The one place that ties a FieldId to its widget. A new id needs a case here, because showField,
// readData and onFieldEdited use the result without a null check.
QLineEdit* StationInputs::fieldEdit(FieldId id) const {
    switch (id) {
        case FieldId::Lat1: return latEdit[1];
        case FieldId::Lat2: return latEdit[2];
        case FieldId::Lon1: return lonEdit[1];
        case FieldId::Lon2: return lonEdit[2];
        case FieldId::Freq1: return freqEdit[1];
        case FieldId::Freq2: return freqEdit[2];
        case FieldId::TxPower1: return txPowerEdit[1];
        case FieldId::TxPower2: return txPowerEdit[2];
        case FieldId::AntHeight1: return antHeightEdit[1];
        case FieldId::AntHeight2: return antHeightEdit[2];
        case FieldId::AntGain1: return antGainEdit[1];
        case FieldId::AntGain2: return antGainEdit[2];
        case FieldId::Sensitivity1: return sensitivityEdit[1];
        case FieldId::Sensitivity2: return sensitivityEdit[2];
        case FieldId::Availability: return availabilityEdit;
    }
    return nullptr;
}

void StationInputs::showField(FieldId id) {
    // The start of the text shows (the sign of a long coordinate first).
    QLineEdit* e = fieldEdit(id);
    // setText leaves the cursor at the end, which would scroll a long text to its tail; hence the
    // move to position 0 afterwards.
    e->setText(qs(fieldText(data_, id)));
    e->setCursorPosition(0);
}

// Refreshes the form from data_ without emitting edited(). The line edits need no blocking,
// because their text is only acted on when focus leaves or readData runs.
void StationInputs::showData() {
    for (const FieldRange& r : fieldRanges()) showField(r.id);
    // Without the blockers, setting an index would run the handlers above, which write to data_
    // and emit edited() in the middle of the refresh.
    const QSignalBlocker b1(polarizationBox), b3(seasonBox);
    seasonBox->setCurrentIndex(data_.season != 0 ? 1 : 0);
    // Whatever is not exactly "V" is shown as H, and the next readData then stores it as "H".
    polarizationBox->setCurrentIndex(data_.polarization == "V" ? 0 : 1);
    stationNameEdit[1]->setText(qs(data_.stationName[1]));
    stationNameEdit[2]->setText(qs(data_.stationName[2]));
}

// Reads the form whether or not the fields have lost focus, so a text still being typed is
// included. A text that is no number leaves its value in data_ as it was, and its caption goes
// into the returned list; an empty list means that the numeric fields could be read. No edited()
// is emitted.
QStringList StationInputs::readData() {
    QStringList notNumbers;
    for (const FieldRange& r : fieldRanges()) {
        const QString text = fieldEdit(r.id)->text();
        std::optional<double> v = fieldNumber(text);
        // Only a field of nothing but spaces becomes 0; "abc" stays without a value and is
        // reported.
        if (!v && text.trimmed().isEmpty()) v = 0.0;  // a blank field reads 0
        if (v)
            setFieldValue(data_, r.id, *v);
        else
            notNumbers << QString::fromUtf8(fieldRange(r.id).caption) +
                              (r.station ? QStringLiteral(", станция %1").arg(r.station) : QString());
    }
    data_.season = static_cast<std::uint8_t>(seasonBox->currentIndex());
    data_.polarization = polarizationBox->currentIndex() != 0 ? "H" : "V";
    data_.stationName[1] = stationNameEdit[1]->text().toStdString();
    data_.stationName[2] = stationNameEdit[2]->text().toStdString();
    return notNumbers;
}

// Handles one numeric field after the user has left it. A number in range is kept; otherwise the
// field is emptied and takes the focus back. edited() is emitted once in either case.
void StationInputs::onFieldEdited(FieldId id) {
    QLineEdit* e = fieldEdit(id);
    const QString text = e->text();
    std::optional<double> v = fieldNumber(text);
    // The 0 still goes through the range check below, so a blank is accepted only where 0 is a
    // permitted value.
    if (!v && text.trimmed().isEmpty()) v = 0.0;  // a blank field reads 0
    if (v) {
        // "40,3" is taken as 40.3 and shown so.
        if (text.contains(QLatin1Char(','))) e->setText(normalizedFieldText(text));
        fieldValue(data_, id) = *v;
        if (inRange(id, *v)) {
            emit edited();
            return;
        }
    }
    // Refused: out of range, or no number at all ("abc", "nan", "1e400").
    e->setText(QStringLiteral(" "));
    // The focus is still changing while this runs, so taking it back waits for the event loop.
    // With e as the context object, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, e, [e] { e->setFocus(Qt::OtherFocusReason); });
    emit edited();
}

// Sees the events of the edits made by newEdit and acts on loss of focus only. Names are stored as
// typed, with no check; a numeric field is found by comparing widgets and passed to onFieldEdited.
bool StationInputs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window or opening a popup is not leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == stationNameEdit[1] || watched == stationNameEdit[2]) {
                const int n = watched == stationNameEdit[1] ? 1 : 2;
                data_.stationName[n] = stationNameEdit[n]->text().toStdString();
                emit edited();
            } else
                for (const FieldRange& r : fieldRanges())
                    if (watched == fieldEdit(r.id)) {
                        // Each edit belongs to one field, so the search ends at the first match.
                        onFieldEdited(r.id);
                        break;
                    }
        }
    }
    // The event is passed on rather than consumed, as the line edit needs its own focus-out
    // handling, such as hiding the cursor.
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace lks
