/*
 * Builds the main window of a radio link planner and drives it: two stations are typed into fields
 * or placed on a map, terrain is loaded for the visible area, and a calculation fills result
 * labels, charts and coverage marks. `initialData` is the shared state; SetID writes it to the
 * fields and GetID reads it back. Loading must succeed before the calculation button is enabled,
 * and a change of the map's view undoes that. Both long operations run in startJob's thread, which
 * hands its results to the window's thread through queued calls; finishJob ends a job before the
 * next may start.
 */
#include "ui/form1.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>
#include <mutex>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "link/qt/link_charts.hpp"
#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "ui/map_view.hpp"
#include "ui/picture_view.hpp"

namespace lks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Great-circle distance on the sphere of the map's projection (WGS 84
// equatorial radius), km.
double mapGreatCircleKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kR = 6378137.0, kRad = 3.14159265358979323846 / 180.0;
    const double p1 = lat1 * kRad, p2 = lat2 * kRad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * kRad;
    // Haversine form, which stays accurate for stations close together, where an arccosine of a
    // value near 1 would lose digits. One degree of longitude on the equator gives about 111.32
    // km.
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can lift the root slightly above 1 for opposite points of the globe, where asin
    // would return NaN. The length is in metres until the division by 1000.
    return 2 * kR * std::asin(std::min(1.0, std::sqrt(a))) / 1000.0;
}

// "55.500000° N", "3.250000° S", "0.000000°".
QString degreesText(double v, char pos, char neg) {
    QString t = QString::fromStdString(formatFixed(std::abs(v), 6)) + QChar(0x00B0);
    if (v > 0) t += QString(QLatin1Char(' ')) + QLatin1Char(pos);
    if (v < 0) t += QString(QLatin1Char(' ')) + QLatin1Char(neg);
    return t;
}

QString shortNumber(double v) { return qs(formatGeneral(round01(v))); }

const QString kBoxTitle = QStringLiteral("LKS");  // title of the window's message boxes

const QColor kSilver(192, 192, 192);
const QColor kCream(255, 251, 240);
const QColor kLightGreen(200, 240, 200);
const QColor kGreen(120, 200, 120);
const QColor kAqua(0, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kFuchsia(255, 0, 255);

void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QGroupBox* newGroup(QWidget* parent, const char* name, const QString& title, QRect geometry, const QColor& bg,
                    bool boldTitle) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(geometry);
    g->setFlat(false);
    // The selector names the group by its object name, so the border and background stay off the
    // widgets inside it. A titled group gets a 7-pixel top margin for the title to sit in, an
    // untitled one gets none.
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { background-color: %2; border: 1px solid #808080;"
                                    " margin-top: %3px; %4 }"
                                    "QGroupBox#%1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
                         .arg(QString::fromLatin1(name), bg.name(), title.isEmpty() ? "0" : "7",
                              boldTitle ? "font-weight: bold;" : ""));
    return g;
}

QLabel* newLabel(QWidget* parent, const QString& text, QRect geometry, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

// Two masts and the link between them.
QIcon appIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 3));
    p.drawLine(6, 30, 6, 8);
    p.drawLine(26, 30, 26, 12);
    p.setPen(QPen(kRed, 2));
    p.drawLine(6, 8, 26, 12);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(6, 8), 3, 3);
    p.setBrush(kFuchsia);
    p.setPen(QPen(kFuchsia, 2));
    p.drawEllipse(QPointF(26, 12), 3, 3);
    return QIcon(pm);
}

}  // namespace

// ---------------------------------------------------------------- dialogs

FormDialogs FormDialogs::standard() {
    // The window talks to the user through these four members, here filled with modal boxes; other
    // functions can take their place.
    FormDialogs d;
    d.message = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, kBoxTitle, text, QMessageBox::Ok);
    };
    d.error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, kBoxTitle, text, QMessageBox::Ok);
    };
    d.confirm = [](QWidget* parent, const QString& text) {
        return QMessageBox::question(parent, kBoxTitle, text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    d.inputText = [](QWidget* parent, const QString& caption, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
        // Cancel gives nullopt, whereas OK on an empty line gives an empty string; placeStation
        // ends quietly on the first and reports the second as not a number.
        if (!ok) return std::nullopt;
        return text;
    };
    return d;
}

// Joins the result fields to the panel's labels by key and returns pairs of label name and text in
// the order of resultFields(). A field without a caption, or with a key missing from the table,
// gives no entry. pathLengthKm has one label, as its l21 is null, and the other thirteen keys have
// two, so a full match yields 27 texts.
std::vector<ResultLabel> resultLabelTexts(const LinkResults& r) {
    // The labels of each result the panel shows: 1->2, 2->1.
    struct Labels {
        const char* key;
        const char* l12;
        const char* l21;
    };
    static const Labels kLabels[] = {
        {"pathLengthKm", "Label30", nullptr},   {"azimuthDeg", "Label31", "Label32"},
        {"elevationDeg", "Label170", "Label171"}, {"potential", "Label33", "Label34"},
        {"overlapPct", "Label202", "Label207"},  {"overlapDistKm", "Label209", "Label68"},
        {"freeSpaceLossDb", "Label36", "Label37"}, {"diffractionLossDb", "Label39", "Label40"},
        {"vegetationLossDb", "Label12", "Label25"}, {"fadingDb", "Label41", "Label42"},
        {"atmosphereDb", "Label3", "Label11"},   {"totalLossDb", "Label48", "Label49"},
        {"marginDb", "Label8", "Label9"},        {"rssiDbm", "Label10", "Label76"},
    };
    std::vector<ResultLabel> out;
    for (const ResultField& f : resultFields()) {
        if (!f.caption) continue;
        for (const Labels& l : kLabels) {
            if (std::string_view(l.key) != f.key) continue;
            out.push_back({l.l12, panelText(f, r, kDir12)});
            if (l.l21) out.push_back({l.l21, panelText(f, r, kDir21)});
        }
    }
    return out;
}

// ---------------------------------------------------------------- worker jobs

struct TForm1::Job {
    // State shared by the window's thread and one worker: cancel travels to the worker, progress
    // and stage travel back. The counters are atomic; the stage needs the mutex because a QString
    // must not be read while another thread assigns it.
    std::atomic<bool> cancel{false};
    bool discarded = false;  // UI thread only: the window was reset meanwhile
    std::atomic<std::size_t> done{0}, total{0};
    std::mutex mutex;
    QString stage;  // under mutex

    void setStage(const QString& s) {
        std::lock_guard lock(mutex);
        stage = s;
    }
    QString stageText() {
        std::lock_guard lock(mutex);
        return stage;
    }
    void setProgress(std::size_t d, std::size_t t) {
        total.store(t);
        done.store(d);
    }
};

// While a worker runs, the window repaints but takes no input (the progress
// dialog, a window of its own, still does).
class TForm1::InputBlocker : public QObject {
public:
    // The form owns the filter, but startJob installs it on qApp, so it sees the events of the
    // whole application and has to pick out those of the form.
    explicit InputBlocker(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
                // True swallows the event. The progress dialog is its own window(), so its Cancel
                // button still works, while the form and the widgets in it are blocked. Paint,
                // timer and queued-call events take the default branch and go through.
                return static_cast<QWidget*>(watched)->window() == form_;
            default: return false;
        }
    }

private:
    TForm1* form_;
};

// ---------------------------------------------------------------- construction

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), heightGrid(std::make_shared<HeightGrid>()) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Линкстар  (LKS) v1.01"));
    setWindowIcon(appIcon());
    // The order matters: the handlers, setTerrainState and SetID all use widgets that buildLayout
    // makes.
    buildLayout();
    createMenus();
    connectHandlers();
    setTerrainState(false);
    SetID();

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, [this] { pollProgress(); });
    jobClock_ = std::make_unique<QElapsedTimer>();
    blocker_ = new InputBlocker(this);

    // Fixed size, centred on the screen.
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// The worker calls back into this object, so it must have ended before the members go. The flag
// asks it to stop at its next progress report and the join waits for that; destroying a
// std::thread that is still joinable would terminate the program. Calls still queued for the
// window are dropped with it.
TForm1::~TForm1() {
    if (job_) job_->cancel = true;
    if (worker_.joinable()) worker_.join();
    if (qApp) qApp->removeEventFilter(blocker_);
}

// Positions are absolute pixels in a client area of 1280 by 680. buildInputGroup has to run before
// buildCommandGroup, which continues the tab order from Edit17, and the font loop comes last
// because it reaches just the children that exist by then.
void TForm1::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    central->setFixedSize(1280, 680);
    setBackground(central, kSilver);
    QFont base = font();
    base.setPixelSize(11);
    central->setFont(base);
    setCentralWidget(central);

    MapView1 = new MapView(central);
    MapView1->setObjectName(QStringLiteral("MapView1"));
    MapView1->setGeometry(8, 8, 512, 512);
    MapView1->setAccessibleName(QStringLiteral("Карта"));
    MapView1->grid().backgroundOpacity = 0.55;
    MapView1->scaleBar().backgroundOpacity = 0.7;
    MapView1->scaleBar().bold = true;

    Image1 = new PictureView(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 8, 512, 512);
    Image1->setAccessibleName(QStringLiteral("Карта высот"));
    Image1->hide();

    buildInputGroup();

    Label4 = newLabel(central,
                      QStringLiteral("Для расчетов необходима база GeoData.\nДля отображения карт - доступ к интернет."),
                      QRect(528, 328, 256, 30), "Label4");
    setBackground(Label4, kLightGreen);
    QFont bold = base;
    bold.setBold(true);
    bold.setPixelSize(10);
    // The note keeps its 256-pixel box: a wider font is stepped down until both lines fit.
    for (const QString& line : Label4->text().split(QLatin1Char('\n')))
        while (bold.pixelSize() > 7 && QFontMetrics(bold).horizontalAdvance(line) > Label4->width() - 4)
            bold.setPixelSize(bold.pixelSize() - 1);
    Label4->setFont(bold);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label4->setIndent(2);

    buildResultGroup();
    buildCharts();
    buildInfoPanel();
    buildCommandGroup();

    Image2 = new QLabel(central);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(104, 656, 96, 16);
    QPixmap logo(96, 16);
    logo.fill(kSilver);
    {
        QPainter p(&logo);
        QFont f = base;
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(QColor(0, 0, 128));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("LKS v1.01"));
    }
    Image2->setPixmap(logo);
    Image2->setAccessibleName(QStringLiteral("LKS v1.01"));

    // The groups' style sheets stop the font from passing down: every control
    // gets the window's size (bold and italic kept).
    for (QWidget* w : central->findChildren<QWidget*>()) {
        // Label4 keeps the size found by the step-down above; at 11 pixels its lines could outgrow
        // the box again.
        if (w == Label4) continue;
        QFont f = w->font();
        f.setPixelSize(base.pixelSize());
        w->setFont(f);
    }
}

void TForm1::buildInputGroup() {
    GroupBox2 = newGroup(centralWidget(), "GroupBox2", QStringLiteral("Исходные данные"), QRect(528, 8, 256, 288),
                         kCream, true);
    QWidget* g = GroupBox2;
    QFont normal = centralWidget()->font();

    auto* h1 = newLabel(g, QStringLiteral("1"), QRect(113, 20, 10, 20));
    auto* h2 = newLabel(g, QStringLiteral("2"), QRect(183, 20, 10, 20));
    QFont hb = normal;
    hb.setBold(true);
    h1->setFont(hb);
    h2->setFont(hb);
    setTextColor(h1, kRed);
    setTextColor(h2, kFuchsia);
    auto newEdit = [&](const char* name, QRect r) {
        auto* e = new QLineEdit(g);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        e->setFont(normal);
        // The form itself is the filter: its eventFilter sees the focus leave and finds the field
        // by comparing pointers.
        e->installEventFilter(this);
        return e;
    };
    Edit1 = newEdit("Edit1", QRect(122, 20, 58, 22));
    Edit2 = newEdit("Edit2", QRect(192, 20, 58, 22));
    Edit1->setAccessibleName(QStringLiteral("Название станции 1"));
    Edit2->setAccessibleName(QStringLiteral("Название станции 2"));

    struct Row {
        const char* e1;
        const char* e2;
        FieldId f1;
        FieldId f2;
    };
    // This table and `members` run in parallel: entry k here names the widgets and fields for the
    // two pointers in entry k there. A row added, moved or removed has to be changed in both, and
    // the count of 7 in the loop and in y8 follows the number of rows. fieldEdit must agree with
    // the pairing too.
    const Row rows[] = {
        {"Edit7", "Edit8", FieldId::Lat1, FieldId::Lat2},
        {"Edit15", "Edit16", FieldId::Lon1, FieldId::Lon2},
        {"Edit39", "Edit46", FieldId::Freq1, FieldId::Freq2},
        {"Edit40", "Edit47", FieldId::TxPower1, FieldId::TxPower2},
        {"Edit41", "Edit49", FieldId::AntHeight1, FieldId::AntHeight2},
        {"Edit43", "Edit51", FieldId::AntGain1, FieldId::AntGain2},
        {"Edit44", "Edit52", FieldId::Sensitivity1, FieldId::Sensitivity2},
    };
    QLineEdit** members[][2] = {{&Edit7, &Edit8},   {&Edit15, &Edit16}, {&Edit39, &Edit46}, {&Edit40, &Edit47},
                                {&Edit41, &Edit49}, {&Edit43, &Edit51}, {&Edit44, &Edit52}};
    for (int k = 0; k < 7; ++k) {
        // Rows are 26 pixels apart, so k = 6 sits at 204 and the season row at 48 + 182 = 230.
        const int y = 48 + 26 * k;
        const FieldRange& r1 = fieldRange(rows[k].f1);
        newLabel(g, QString::fromUtf8(r1.caption), QRect(6, y, 106, 22));
        const FieldId ids[2] = {rows[k].f1, rows[k].f2};
        const char* names[2] = {rows[k].e1, rows[k].e2};
        for (int s = 0; s < 2; ++s) {
            const FieldRange& r = fieldRange(ids[s]);
            QLineEdit* e = newEdit(names[s], QRect(s == 0 ? 112 : 182, y, 68, 22));
            e->setToolTip(QString::fromUtf8(r.hint));
            e->setAccessibleName(QString::fromUtf8(r.caption) + QStringLiteral(", станция ") + QString::number(s + 1));
            e->setAccessibleDescription(QString::fromUtf8(r.hint));
            *members[k][s] = e;
        }
    }
    // Coordinates are typed with the mouse or filled from the map; Tab skips them.
    for (QLineEdit* e : {Edit7, Edit8, Edit15, Edit16}) e->setFocusPolicy(Qt::ClickFocus);

    const int y8 = 48 + 26 * 7;
    newLabel(g, QStringLiteral("Сезон"), QRect(6, y8, 38, 22));
    ComboBox3 = new QComboBox(g);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("Лето"), QStringLiteral("Зима")});
    ComboBox3->setGeometry(44, y8, 62, 22);
    ComboBox3->setAccessibleName(QStringLiteral("Сезон"));
    newLabel(g, QStringLiteral("Поляризация"), QRect(110, y8, 84, 22));
    ComboBox1 = new QComboBox(g);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("V"), QStringLiteral("H")});
    ComboBox1->setGeometry(196, y8, 54, 22);
    ComboBox1->setAccessibleName(QStringLiteral("Поляризация"));

    const int y9 = y8 + 28;
    const FieldRange& ra = fieldRange(FieldId::Availability);
    newLabel(g, QString::fromUtf8(ra.caption), QRect(6, y9, 170, 22));
    Edit17 = newEdit("Edit17", QRect(182, y9, 68, 22));
    Edit17->setToolTip(QString::fromUtf8(ra.hint));
    Edit17->setAccessibleName(QString::fromUtf8(ra.caption));
    Edit17->setAccessibleDescription(QString::fromUtf8(ra.hint));

    // Tab order: row by row, station 1 then station 2.
    QWidget* order[] = {Edit1,  Edit2,  Edit39, Edit46, Edit40,    Edit47,    Edit41, Edit49,
                        Edit43, Edit51, Edit44, Edit52, ComboBox3, ComboBox1, Edit17};
    for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);
}

void TForm1::buildResultGroup() {
    GroupBox12 = newGroup(centralWidget(), "GroupBox12", QStringLiteral("Результаты"), QRect(528, 384, 256, 288),
                          kCream, false);
    QWidget* g = GroupBox12;
    const QFont normal = centralWidget()->font();
    QFont bold = normal;
    bold.setBold(true);
    auto* c1 = newLabel(g, QStringLiteral("1->2"), QRect(154, 16, 48, 16));
    auto* c2 = newLabel(g, QStringLiteral("2->1"), QRect(204, 16, 48, 16));
    c1->setFont(bold);
    c2->setFont(bold);
    setTextColor(c1, kRed);
    setTextColor(c2, kFuchsia);

    struct Row {
        const char* caption;
        QLabel** l12;
        const char* n12;
        QLabel** l21;
        const char* n21;
    };
    // A null label pointer means no value in that column: the path length has one value and the
    // losses heading has none. resultLabel searches by the object names given here, so they must
    // match those in resultLabelTexts and traceClear.
    const Row rows[] = {
        {"Расстояние, км", &Label30, "Label30", nullptr, nullptr},
        {"Азимут, гр.", &Label31, "Label31", &Label32, "Label32"},
        {"Угол места, гр.", &Label170, "Label170", &Label171, "Label171"},
        {"Потенциал, дБ", &Label33, "Label33", &Label34, "Label34"},
        {"Перекр. зоны Фр., %", &Label202, "Label202", &Label207, "Label207"},
        {"Расст. до перекр., км", &Label209, "Label209", &Label68, "Label68"},
        {"Потери, дБ:", nullptr, nullptr, nullptr, nullptr},
        {"Свободное пространство", &Label36, "Label36", &Label37, "Label37"},
        {"Дифракция", &Label39, "Label39", &Label40, "Label40"},
        {"Растительность", &Label12, "Label12", &Label25, "Label25"},
        {"Замирания", &Label41, "Label41", &Label42, "Label42"},
        {"Атмосфера", &Label3, "Label3", &Label11, "Label11"},
        {"Суммарные", &Label48, "Label48", &Label49, "Label49"},
        {"Запас, дБ", &Label8, "Label8", &Label9, "Label9"},
        {"RSSI, дБ", &Label10, "Label10", &Label76, "Label76"},
    };
    int y = 34;
    for (const Row& r : rows) {
        const QString caption = QString::fromUtf8(r.caption);
        QLabel* cap = newLabel(g, caption, QRect(4, y, 150, 16));
        const bool total = caption == QStringLiteral("Суммарные");
        const bool strong = caption == QStringLiteral("Запас, дБ") || caption == QStringLiteral("RSSI, дБ");
        if (!r.l12) cap->setFont(bold);
        if (total) {
            QFont bi = bold;
            bi.setItalic(true);
            cap->setFont(bi);
        }
        // Makes one value label and stores it in the form's member that the row points to. The
        // styles follow the caption's text, so a reworded caption needs the comparisons above
        // changed with it.
        auto value = [&](QLabel** member, const char* name, int x, const QString& dir) {
            if (!member) return;
            QLabel* l = newLabel(g, QString(), QRect(x, y, 48, 16), name);
            l->setAccessibleName(caption + QLatin1Char(' ') + dir);
            if (total) {
                QFont it = normal;
                it.setItalic(true);
                l->setFont(it);
            }
            if (strong) {
                l->setFont(bold);
                setTextColor(l, kRed);
            }
            *member = l;
        };
        value(r.l12, r.n12, 154, QStringLiteral("1->2"));
        value(r.l21, r.n21, 204, QStringLiteral("2->1"));
        y += 16;
    }
}

void TForm1::buildCharts() {
    Chart1 = new QChartView(newProfileChart(), centralWidget());
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(792, 8, 482, 328);
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setAccessibleName(QStringLiteral("Профиль трассы"));
    Chart1->setFrameShape(QFrame::NoFrame);
    Chart2 = new QChartView(newMarginChart(), centralWidget());
    Chart2->setObjectName(QStringLiteral("Chart2"));
    Chart2->setGeometry(792, 344, 482, 328);
    Chart2->setRenderHint(QPainter::Antialiasing);
    Chart2->setAccessibleName(QStringLiteral("Запас вдоль трассы"));
    Chart2->setFrameShape(QFrame::NoFrame);

    // The first fit of the axes lays out their labels and loads the fonts
    // (over 100 ms); do it now rather than in the middle of the first run.
    ProfileChartData warm;
    // Made-up points that just give the axes a range to label; the two empty fills at the end take
    // them out again.
    warm.hgtSeries = {{0, -50}, {27, 350}};
    warm.h2antSeries = {{27, 0}};
    fillProfileChart(Chart1->chart(), warm);
    MarginSeries warmMargin;
    warmMargin.x = {0, 27};
    warmMargin.chart12 = {{0, -20}, {27, 60}};
    fillMarginChart(Chart2->chart(), warmMargin);
    fillProfileChart(Chart1->chart(), ProfileChartData{});
    fillMarginChart(Chart2->chart(), MarginSeries{});
}

// Makes the cursor read-outs that readOuts fills, eight lines of 14 pixels. Four start hidden:
// height and land cover appear after a successful load, and a station's margin appears when
// drawZone has drawn its zone. ClearAll hides the margins again.
void TForm1::buildInfoPanel() {
    GroupBox5 = newGroup(centralWidget(), "GroupBox5", QString(), QRect(8, 528, 288, 120), kGreen, false);
    GroupBox5->setAccessibleName(QStringLiteral("Показания курсора"));
    struct Item {
        QLabel** member;
        const char* name;
        const char* accessible;
    };
    const Item items[] = {
        {&Label28, "Label28", "Широта курсора"},          {&Label38, "Label38", "Долгота курсора"},
        {&Label74, "Label74", "Высота под курсором"},     {&Label81, "Label81", "Покров под курсором"},
        {&Label79, "Label79", "Расстояние от станции 1"}, {&Label22, "Label22", "Расстояние от станции 2"},
        {&Label1, "Label1", "Запас от станции 1"},        {&Label2, "Label2", "Запас от станции 2"},
    };
    int y = 3;
    for (const Item& it : items) {
        QLabel* l = newLabel(GroupBox5, QString(), QRect(6, y, 278, 14), it.name);
        l->setAccessibleName(QString::fromUtf8(it.accessible));
        *it.member = l;
        y += 14;
    }
    Label74->hide();
    Label81->hide();
    Label1->hide();
    Label2->hide();
}

void TForm1::buildCommandGroup() {
    GroupBox1 = newGroup(centralWidget(), "GroupBox1", QString(), QRect(304, 528, 216, 144), kAqua, false);
    GroupBox1->setAccessibleName(QStringLiteral("Команды"));
    QWidget* g = GroupBox1;
    auto button = [&](const char* name, const QString& text, QRect r) {
        auto* b = new QPushButton(text, g);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        b->setAccessibleName(text);
        return b;
    };
    auto check = [&](const char* name, const QString& text, QRect r) {
        auto* c = new QCheckBox(text, g);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(r);
        c->setAccessibleName(text);
        return c;
    };
    Button1 = button("Button1", QStringLiteral("Загрузить базы"), QRect(8, 8, 200, 28));
    CheckBox1 = check("CheckBox1", QStringLiteral("Карта высот"), QRect(4, 48, 112, 20));
    StaticText1 = newLabel(g, QStringLiteral("Зоны"), QRect(120, 42, 90, 16), "StaticText1");
    CheckBox2 = check("CheckBox2", QStringLiteral("Связи 1-й ст"), QRect(118, 58, 96, 20));
    CheckBox3 = check("CheckBox3", QStringLiteral("Связи 2-й ст"), QRect(118, 78, 96, 20));
    Button2 = button("Button2", QStringLiteral("Рассчитать"), QRect(8, 106, 98, 30));
    Button4 = button("Button4", QStringLiteral("Очистить всё"), QRect(110, 106, 98, 30));
    setTextColor(Button4, kRed);
    // Disabled captions readable on the aqua background.
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) {
        QPalette p = c->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(70, 100, 100));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(70, 100, 100));
        c->setPalette(p);
    }
    setTabOrder(Edit17, Button1);
    setTabOrder(Button1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, Button2);
    setTabOrder(Button2, Button4);
}

void TForm1::connectHandlers() {
    // Most handlers go through command(), which turns an exception into an error box; the two
    // combo handlers just assign a value and are connected directly. The inner lambdas may capture
    // by reference because command() runs them before it returns.
    connect(Button1, &QPushButton::clicked, this, [this] { command([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { command([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { command([this] { Button4Click(); }); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] { ComboBox3Change(); });
    connect(MapView1, &MapView::changed, this, [this] { command([this] { MapView1Change(); }); });
    connect(MapView1, &MapView::zoomChanged, this, [this] { command([this] { MapView1ZoomChange(); }); });
    connect(MapView1, &MapView::mouseMove, this, [this](QPoint p) { command([&] { MapView1MouseMove(p); }); });
    connect(MapView1, &MapView::mouseUp, this,
            [this](Qt::MouseButton b, QPoint p) { command([&] { MapView1MouseUp(b, p); }); });
    connect(Image1, &PictureView::mouseMove, this, [this](QPoint p) { command([&] { Image1MouseMove(p); }); });
    connect(Image1, &PictureView::mouseUp, this,
            [this](Qt::MouseButton b, QPoint p) { command([&] { Image1MouseUp(b, p); }); });
}

// Runs a handler and stops standard exceptions here, since they must not leave a slot and unwind
// through Qt's event loop. placeStation counts on this when it throws to report a bad number.
void TForm1::command(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        if (dialogs.error) dialogs.error(this, QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- initial data

QLineEdit* TForm1::fieldEdit(FieldId id) const {
    // The one mapping from a field to its widget, used for filling, reading and checking. SetID
    // and GetID dereference the result for every entry of fieldRanges(), so a FieldId listed there
    // needs a case here, or they would follow a null pointer.
    switch (id) {
        case FieldId::Lat1: return Edit7;
        case FieldId::Lat2: return Edit8;
        case FieldId::Lon1: return Edit15;
        case FieldId::Lon2: return Edit16;
        case FieldId::Freq1: return Edit39;
        case FieldId::Freq2: return Edit46;
        case FieldId::TxPower1: return Edit40;
        case FieldId::TxPower2: return Edit47;
        case FieldId::AntHeight1: return Edit41;
        case FieldId::AntHeight2: return Edit49;
        case FieldId::AntGain1: return Edit43;
        case FieldId::AntGain2: return Edit51;
        case FieldId::Sensitivity1: return Edit44;
        case FieldId::Sensitivity2: return Edit52;
        case FieldId::Availability: return Edit17;
    }
    return nullptr;
}

void TForm1::SetID() {
    for (const FieldRange& r : fieldRanges()) fieldEdit(r.id)->setText(qs(fieldText(initialData, r.id)));
    // Without the blockers a changed index would run the Change handlers, which write to the very
    // data being shown: a season of 2 is displayed as index 1 and would be stored back as 1.
    const QSignalBlocker b1(ComboBox1), b3(ComboBox3);
    ComboBox3->setCurrentIndex(initialData.season != 0 ? 1 : 0);
    ComboBox1->setCurrentIndex(initialData.polarization == "V" ? 0 : 1);
    Edit1->setText(qs(initialData.stationName[1]));
    Edit2->setText(qs(initialData.stationName[2]));
}

// Takes all the fields over at once, including one that still has the focus and so has not been
// through fieldExit. ClearAll and Button2Click call it before they use the data, so what the
// fields show wins over what initialData held.
void TForm1::GetID() {
    for (const FieldRange& r : fieldRanges())
        setFieldValue(initialData, r.id, parseLenient(fieldEdit(r.id)->text().toStdString()));
    initialData.season = static_cast<std::uint8_t>(ComboBox3->currentIndex());
    initialData.polarization = ComboBox1->currentIndex() != 0 ? "H" : "V";
    initialData.stationName[1] = Edit1->text().toStdString();
    initialData.stationName[2] = Edit2->text().toStdString();
}

// Checks one field as the user leaves it. A refused text is replaced by a single blank and the
// focus is brought back to the field.
void TForm1::fieldExit(FieldId id) {
    QLineEdit* e = fieldEdit(id);
    if (acceptFieldText(initialData, id, e->text().toStdString())) return;
    e->setText(QStringLiteral(" "));
    // While FocusOut is being handled the focus is still on its way to the next widget, and
    // setting it now could be overridden; the zero timer sets it once that change is complete.
    // With the edit as context, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, e, [e] { e->setFocus(Qt::OtherFocusReason); });
}

void TForm1::Edit7Exit() { fieldExit(FieldId::Lat1); }
void TForm1::Edit8Exit() { fieldExit(FieldId::Lat2); }
void TForm1::Edit15Exit() { fieldExit(FieldId::Lon1); }
void TForm1::Edit16Exit() { fieldExit(FieldId::Lon2); }
void TForm1::Edit39Exit() { fieldExit(FieldId::Freq1); }
void TForm1::Edit46Exit() { fieldExit(FieldId::Freq2); }
void TForm1::Edit40Exit() { fieldExit(FieldId::TxPower1); }
void TForm1::Edit47Exit() { fieldExit(FieldId::TxPower2); }
void TForm1::Edit41Exit() { fieldExit(FieldId::AntHeight1); }
void TForm1::Edit49Exit() { fieldExit(FieldId::AntHeight2); }
void TForm1::Edit43Exit() { fieldExit(FieldId::AntGain1); }
void TForm1::Edit51Exit() { fieldExit(FieldId::AntGain2); }
void TForm1::Edit44Exit() { fieldExit(FieldId::Sensitivity1); }
void TForm1::Edit52Exit() { fieldExit(FieldId::Sensitivity2); }
void TForm1::Edit17Exit() { fieldExit(FieldId::Availability); }
void TForm1::Edit1Exit() { initialData.stationName[1] = Edit1->text().toStdString(); }
void TForm1::Edit2Exit() { initialData.stationName[2] = Edit2->text().toStdString(); }
void TForm1::ComboBox1Change() { initialData.polarization = ComboBox1->currentIndex() != 0 ? "H" : "V"; }
void TForm1::ComboBox3Change() { initialData.season = ComboBox3->currentIndex() != 0 ? 1 : 0; }

// Sees the events of the edits before they do. Passing on the base class's result, rather than
// true, lets the edit still handle its own FocusOut.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window or opening a popup is not leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == Edit1) Edit1Exit();
            else if (watched == Edit2) Edit2Exit();
            else
                for (const FieldRange& r : fieldRanges())
                    if (watched == fieldEdit(r.id)) {
                        command([&] { fieldExit(r.id); });
                        break;
                    }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- states and reset

void TForm1::setTerrainState(bool loaded) {
    // The buttons themselves hold this state, with no separate flag: loading is offered exactly
    // when calculating is not. The boxes keep their ticks here; ClearAll and Button1Click clear
    // those themselves.
    Button1->setEnabled(!loaded);
    Button2->setEnabled(loaded);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setEnabled(loaded);
}

// Both buttons are tested because Button1Click disables Button2 and leaves Button1 enabled while
// it loads, which must not count as loaded.
bool TForm1::terrainLoaded() const { return Button2->isEnabled() && !Button1->isEnabled(); }

QLabel* TForm1::resultLabel(const QString& name) const {
    auto* l = GroupBox12->findChild<QLabel*>(name);
    return l;
}

// Empties both charts, the 27 value labels and the last run together, so that no figure of an
// earlier run stays beside newer ones. The names must be those given in buildResultGroup, because
// the pointer from resultLabel is used unchecked.
void TForm1::traceClear() {
    // No points, and the axes back to their empty range.
    fillProfileChart(Chart1->chart(), ProfileChartData{});
    fillMarginChart(Chart2->chart(), MarginSeries{});
    for (const char* n : {"Label30", "Label31", "Label32", "Label33", "Label34", "Label36", "Label37", "Label39",
                          "Label40", "Label3", "Label11", "Label41", "Label42", "Label12", "Label48", "Label25",
                          "Label49", "Label10", "Label8", "Label9", "Label76", "Label170", "Label171", "Label202",
                          "Label207", "Label209", "Label68"})
        resultLabel(QString::fromLatin1(n))->clear();
    lastRun.reset();
}

// Puts the window back to the stations in the fields, with no terrain in use. placeStation also
// ends here after a click on the map. The steps build on one another: old overlays go before the
// new markers and line are added, and the fields are read before the view is centred on them.
void TForm1::ClearAll() {
    if (busy()) {
        // Marked before the cancel, so that drawing calls the worker has already queued are
        // dropped instead of painting over the reset window. The job is still running at this
        // point; its closing call ends it later.
        job_->discarded = true;
        cancelWork();
    }
    // 1. State "no terrain data for the view".
    setTerrainState(false);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setChecked(false);
    // 2. - 3.
    MapView1->clearOverlays();
    Image1->hide();
    MapView1->show();
    // 4.
    GetID();
    // 6. Centre between the stations at the remembered zoom (the zoom first:
    // at a low zoom the view holds the centre within the world).
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    MapView1->setZoom(initialData.mapZoom);
    MapView1->setCenter((s1.lat + s2.lat) / 2, (s1.lon + s2.lon) / 2);
    // 7. Markers.
    MapView1->addMarker(mapOverlayId, 0, s1.lat, s1.lon, QStringLiteral("1"));
    MapView1->addMarker(mapOverlayId, 0, s2.lat, s2.lon, QStringLiteral("2"));
    // 8.
    Image1->hide();
    MapView1->show();
    Label1->hide();
    Label2->hide();
    // 9. - 10.
    AddLine(s1.lat, s1.lon, s2.lat, s2.lon);
    traceClear();
}

void TForm1::Button4Click() { ClearAll(); }

// ---------------------------------------------------------------- map events

void TForm1::MapView1Change() {
    // The heights were loaded for the view as it stood, so a moved map goes back to the not-loaded
    // state and needs another load before a calculation.
    setTerrainState(false);
    heightGrid->clearViewReadouts();
}

// A zoom also drops the view heights and the zone margins, and is remembered so that ClearAll can
// restore it.
void TForm1::MapView1ZoomChange() {
    setTerrainState(false);
    heightGrid->clearViewHeights();
    zoneGrid.clearMargins();
    initialData.mapZoom = MapView1->zoom();
}

// Unlike the lines of drawZone, this one is given no zone tag, so redrawing a zone leaves the path
// in place.
void TForm1::AddLine(double lat1, double lon1, double lat2, double lon2) {
    const GeoPoint pts[2] = {{lat1, lon1}, {lat2, lon2}};
    MapView1->addLine(mapOverlayId, 0, pts, kRed, 1.0);
}

// The picture is made anew from the grid and both positions, so zone marks drawn into the previous
// one are gone afterwards.
void TForm1::showHeightMap() {
    Image1->setPicture(heightMapImage(*heightGrid, stationPosition(initialData, 1), stationPosition(initialData, 2)));
    Image1->show();
    Image1->raise();
}

// isHidden tells whether Image1 itself was hidden, so the choice also holds while the window is
// not on screen, when isVisible would be false for both.
QImage TForm1::mapPicture() const { return Image1->isHidden() ? MapView1->picture() : Image1->picture(); }

// The chart stays in its own view (moving it into another scene would take
// it out of the window).
QImage TForm1::profileChartPicture() const { return Chart1->grab().toImage(); }
QImage TForm1::marginChartPicture() const { return Chart2->grab().toImage(); }

// ---------------------------------------------------------------- read-outs and placing stations

void TForm1::readOuts(QPoint pixel, bool overPicture) {
    // Serves both the map and the height map, taking the position from the map's view in either
    // case; overPicture changes just the wording of the height. Pixels 0 and 512 both count as
    // inside, and a point beyond them leaves the labels as they were.
    const int x = pixel.x(), y = pixel.y();
    if (x < 0 || x > 512 || y < 0 || y > 512) return;
    const GeoPoint g = MapView1->pixelToPosition(QPointF(pixel));
    Label28->setText(QStringLiteral("Широта: ") + degreesText(g.latDeg, 'N', 'S'));
    Label38->setText(QStringLiteral("Долгота: ") + degreesText(g.lonDeg, 'E', 'W'));
    const int h = heightGrid->viewHeightAt(x, y);
    Label74->setText(overPicture ? QStringLiteral("Высота : %1 м").arg(h) : QStringLiteral("Высота, м: %1").arg(h));
    Label81->setText(qs(heightGrid->viewLandCoverName(x, y)));
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    Label79->setText(QStringLiteral("Расстояние от ст. 1: ") +
                     shortNumber(mapGreatCircleKm(s1.lat, s1.lon, g.latDeg, g.lonDeg)) + QStringLiteral(" км"));
    Label22->setText(QStringLiteral("Расстояние от ст. 2: ") +
                     shortNumber(mapGreatCircleKm(s2.lat, s2.lon, g.latDeg, g.lonDeg)) + QStringLiteral(" км"));
    // Zone nodes are 8 pixels apart and the nearest one is taken: y = 101 gives 12.625 and row 13,
    // x = 512 gives column 64. The row comes from y and the column from x, in the order margin()
    // is given them.
    const int i = static_cast<int>(roundToInt(y / 8.0)), j = static_cast<int>(roundToInt(x / 8.0));
    Label1->setText(QStringLiteral("Запас от ст. 1: ") + shortNumber(zoneGrid.margin(1, i, j)) + QStringLiteral(" дБ"));
    Label2->setText(QStringLiteral("Запас от ст. 2: ") + shortNumber(zoneGrid.margin(2, i, j)) + QStringLiteral(" дБ"));
}

void TForm1::MapView1MouseMove(QPoint pixel) { readOuts(pixel, false); }
void TForm1::Image1MouseMove(QPoint pixel) { readOuts(pixel, true); }

// Asks for a station number and moves that station to the clicked point. Cancel changes nothing.
// Text that is not an integer, such as "1.5" or an empty line, throws and ends in the error box of
// command(); an integer other than 1 or 2 gets a message and a redraw.
void TForm1::placeStation(Qt::MouseButton button, QPoint pixel, bool onPicture) {
    // The left button moves the map; other buttons than the right do nothing.
    if (button != Qt::RightButton || busy()) return;
    const std::optional<QString> text =
        dialogs.inputText(this, QStringLiteral("Номер узла"), QStringLiteral("Введите номер"));
    if (!text) return;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    if (!ok) throw Error("\"" + text->toStdString() + "\" - недопустимое целое число");
    if (n != 1 && n != 2) {
        dialogs.message(this, QStringLiteral("Номер должен быть 1 или 2"));
        if (onPicture)
            showHeightMap();
        else
            ClearAll();
        return;
    }
    StationParams& s = initialData.station[n];
    if (onPicture) {
        // 0.001953125 is 1/512, so the pixel is scaled linearly across the area of the loaded
        // grid. With south 55 and north 56, y = 128 gives 55 + 384/512 = 55.75. y counts down from
        // the north edge and x to the right from the west one.
        const VisibleArea& a = heightGrid->area;
        s.lat = a.visibleSouth - (pixel.y() - 512) * (a.visibleNorth - a.visibleSouth) * 0.001953125;
        s.lon = pixel.x() * (a.visibleEast - a.visibleWest) * 0.001953125 + a.visibleWest;
    } else {
        const GeoPoint g = MapView1->pixelToPosition(QPointF(pixel));
        s.lat = g.latDeg;
        s.lon = g.lonDeg;
    }
    (n == 1 ? Edit7 : Edit8)->setText(qs(formatGeneral(s.lat, 15)));
    (n == 1 ? Edit15 : Edit16)->setText(qs(formatGeneral(s.lon, 15)));
    // The new position has to be in the fields by now: ClearAll calls GetID, which would otherwise
    // read the old coordinates back from them. On the height map the picture alone is redrawn, so
    // the loaded terrain stays in use.
    if (onPicture)
        showHeightMap();
    else
        ClearAll();
}

void TForm1::MapView1MouseUp(Qt::MouseButton button, QPoint pixel) { placeStation(button, pixel, false); }
void TForm1::Image1MouseUp(Qt::MouseButton button, QPoint pixel) { placeStation(button, pixel, true); }

// ---------------------------------------------------------------- worker jobs

void TForm1::startJob(const QString& title, std::function<void(Job&)> work) {
    // Callers test busy() first, because assigning to worker_ while it is still joinable would
    // terminate the program. The title serves as the stage text until the worker sets its own.
    job_ = std::make_shared<Job>();
    job_->setStage(title);
    // The number lets late timer and queued calls tell whether they still belong to the current
    // job. The delay timer of a job that ended quickly finds a newer number and leaves the next
    // job's progress alone.
    const std::uint64_t serial = ++jobSerial_;
    qApp->installEventFilter(blocker_);
    jobClock_->start();
    progressTimer_->start();
    // The dialog at the delay itself, not at the next tick after it.
    QTimer::singleShot(progressDelayMs, this, [this, serial] {
        if (serial == jobSerial_) pollProgress();
    });
    auto job = job_;
    worker_ = std::thread([this, job, serial, work = std::move(work)] {
        work(*job);
        // The work of both commands already queues a closing call that runs finishJob. This one
        // arrives after it and finds nothing left to end, or is skipped when a newer job has
        // begun.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == jobSerial_) finishJob();
            },
            Qt::QueuedConnection);
    });
}

// Runs on the window's thread and may be called twice for one job, so each step tolerates having
// been done before. The join comes first; the worker has queued its closing call by then and is
// about to return. The Job is released here, so callers read what they need from it beforehand.
void TForm1::finishJob() {
    if (worker_.joinable()) worker_.join();
    job_.reset();
    progressTimer_->stop();
    qApp->removeEventFilter(blocker_);
    if (progress_) {
        progress_->hide();
        // Deleted later rather than at once, because this can run inside one of the dialog's own
        // calls: setValue on a modal progress dialog processes events.
        progress_->deleteLater();
        progress_ = nullptr;
    }
}

// Asks and does not wait: the worker meets the flag at its next progress report, and the window
// keeps repainting until the closing call arrives.
void TForm1::cancelWork() {
    if (!job_) return;
    job_->cancel = true;
    if (progress_) progress_->setLabelText(QStringLiteral("Остановка…"));
}

// Runs on the 50 ms timer and once at the delay itself. The dialog is made at the first poll past
// progressDelayMs, so a shorter job shows none.
void TForm1::pollProgress() {
    if (!job_) return;
    if (!progress_ && jobClock_->elapsed() >= progressDelayMs) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName(QStringLiteral("ProgressDialog"));
        progress_->setWindowTitle(windowTitle());
        progress_->setCancelButtonText(QStringLiteral("Отмена"));
        progress_->setRange(0, 100);
        // Without these two settings the dialog would reset and hide itself at 100 while the job
        // may still be working; finishJob takes it down instead.
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(0);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setMinimumWidth(320);
        connect(progress_, &QProgressDialog::canceled, this, [this] { cancelWork(); });
        progress_->show();
    }
    if (!progress_) return;
    // After a cancel the stopping notice set by cancelWork stays in place of the stage text.
    if (!job_->cancel) progress_->setLabelText(job_->stageText());
    const std::size_t total = job_->total.load(), done = job_->done.load();
    // A total of 0 means that nothing was reported yet and shows 0; 250 of 1000 shows 25. This
    // comes last because setValue may process events and finishJob may run inside it, after which
    // job_ and progress_ are null.
    progress_->setValue(total ? static_cast<int>(std::min<std::size_t>(100, done * 100 / total)) : 0);
}

// ---------------------------------------------------------------- "Загрузить базы"

void TForm1::Button1Click() {
    if (busy()) return;
    // 1. - 2.
    Button2->setEnabled(false);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    const VisibleArea area = MapView1->visibleArea();
    const std::string path = geoDataPath;
    startJob(QStringLiteral("Загрузка баз рельефа и покрова"), [this, area, path](Job& job) {
        // The worker fills a grid of its own; the one in use is left alone until the closing call
        // swaps the pointer on the window's thread. A load that throws resets this pointer, and
        // null is the sign of failure the closing call goes by.
        auto grid = std::make_shared<HeightGrid>();
        LoadReport report;
        QString error;
        try {
            *grid = loadHeightGrid(area, path,
                           [&job](std::size_t done, std::size_t total) {
                               job.setProgress(done, total);
                               return !job.cancel.load();
                           },
                           &report);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            grid.reset();
        }
        const bool cancelled = job.cancel.load();
        QMetaObject::invokeMethod(
            this,
            [this, grid, report, error, cancelled, jobPtr = &job] {
                // Read before finishJob, which releases the Job that jobPtr points to.
                const bool discarded = jobPtr->discarded;
                // The job ends first, so that the window takes input again.
                finishJob();
                if (discarded) return;
                if (!grid) {
                    setTerrainState(false);
                    // A load the user stopped shows no error, though the state and the signal are
                    // those of a failure. A cancel that comes too late, when the grid is already
                    // complete, still counts as a success.
                    if (!cancelled && dialogs.error) dialogs.error(this, error);
                    emit loadFinished(false);
                    return;
                }
                // 3. The new grid replaces the old one. 4. - 6.
                heightGrid = grid;
                lastLoad = report;
                setTerrainState(true);
                Label74->show();
                Label81->show();
                if (!report.missingTerrain.empty() || !report.missingLandCover.empty()) {
                    QString text;
                    auto list = [](const std::vector<std::string>& tiles) {
                        QStringList l;
                        for (const auto& t : tiles) l << qs(t);
                        return l.join(QStringLiteral(", "));
                    };
                    if (!report.missingTerrain.empty())
                        text += QStringLiteral("Нет архивов рельефа SRTM3 для листов: ") + list(report.missingTerrain) +
                                QStringLiteral(".\nВысоты этих листов приняты равными 0 м (уровень моря).");
                    if (!report.missingLandCover.empty()) {
                        if (!text.isEmpty()) text += QStringLiteral("\n\n");
                        text += QStringLiteral("Нет архивов подстилающей поверхности LCV для листов: ") +
                                list(report.missingLandCover) +
                                QStringLiteral(".\nЭти листы приняты водной поверхностью.");
                    }
                    if (dialogs.message) dialogs.message(this, text);
                }
                emit loadFinished(true);
            },
            Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- "Рассчитать"

void TForm1::showAnalysis(const PathAnalysis& a) {
    for (const ResultLabel& r : resultLabelTexts(a.results))
        if (QLabel* l = resultLabel(QString::fromLatin1(r.name))) l->setText(qs(r.text));
    fillProfileChart(Chart1->chart(), a.chart);
}

// Shows one station's coverage in one of three ways. A picture that is not null already carries
// the marks, drawn by the worker. With a null one the marks go into the height map if that is
// shown, and otherwise onto the map as lines.
void TForm1::drawZone(int station, const QImage& picture) {
    if (!picture.isNull()) {
        Image1->setPicture(picture);
    } else if (!Image1->isHidden()) {
        drawZoneMarks(Image1->picture(), zoneGrid, station);
        Image1->update();
    } else {
        // The new zone replaces the marks of the same station's last zone.
        MapView1->removeTaggedOverlays(mapOverlayId, zoneLineTag(station));
        const QColor color = station == 1 ? kRed : kFuchsia;
        for (int i = 0; i < kZoneNodes; ++i) {
            for (int j = 0; j < kZoneNodes; ++j) {
                if (!zoneCovered(zoneGrid.margin(station, i, j))) continue;
                const double lat = zoneGrid.zoneLat[i], lon = zoneGrid.zoneLon[j];
                // Station 1 is marked along the meridian and station 2 along the parallel, one
                // grid step from the node, so where both cover a node the two marks form an angle
                // and can be told apart. With a latitude step of 0.01, station 1's mark at
                // latitude 55 runs to 55.01.
                const GeoPoint pts[2] = {{lat, lon},
                                         station == 1 ? GeoPoint{lat + zoneGrid.zoneLatStep, lon}
                                                      : GeoPoint{lat, lon + zoneGrid.zoneLonStep}};
                MapView1->addLine(mapOverlayId, 0, pts, color, 1.0, zoneLineTag(station));
            }
        }
    }
    (station == 1 ? Label1 : Label2)->show();
    emit zoneDrawn(station);
}

void TForm1::Button2Click() {
    if (busy() || !Button2->isEnabled() || heightGrid->empty()) return;
    GetID();
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    const double lengthKm = mapGreatCircleKm(s1.lat, s1.lon, s2.lat, s2.lon);
    if (!(lengthKm <= kLongPathKm)) {
        const QString text =
            QStringLiteral("Длина трассы %1 км больше %2 км: это за пределами применимости модели ITU-R P.2001, "
                           "а расчет запаса вдоль трассы займет много времени.\nВсе равно рассчитать?")
                .arg(qs(formatGeneral(std::round(lengthKm))), qs(formatGeneral(kLongPathKm)));
        if (!dialogs.confirm(this, text)) return;
    }

    // What the worker needs is read from the widgets here and handed over by value, as widgets may
    // be used from the window's thread alone.
    RunOptions o;
    const bool heightMap = CheckBox1->isChecked();
    o.zone1 = CheckBox2->isChecked();
    o.zone2 = CheckBox3->isChecked();
    o.threads = runThreads;
    o.zoneArea = MapView1->visibleArea();
    const InitialData id = initialData;
    const std::string path = geoDataPath;
    // The shared pointer keeps this grid alive for the worker even if heightGrid is set to another
    // one meanwhile.
    const std::shared_ptr<const HeightGrid> grid = heightGrid;
    // A copy, so that the read-outs can go on using zoneGrid while the run works on this one; the
    // queued call in zoneDone copies finished margins back.
    auto zones = std::make_shared<ZoneGrid>(zoneGrid);

    startJob(QStringLiteral("Расчет трассы"), [this, o, heightMap, id, path, grid, zones](Job& job) mutable {
        // Everything the run draws goes to the window's thread in the run's order.
        auto post = [this, &job](std::function<void()> fn) {
            // Queued calls run in the order they were posted and the closing call is posted last,
            // so jobPtr is still valid in each of these. discarded is tested when the call runs,
            // not when it is posted, so drawing queued before a reset is dropped as well.
            QMetaObject::invokeMethod(
                this,
                [jobPtr = &job, fn = std::move(fn)] {
                    if (!jobPtr->discarded) fn();
                },
                Qt::QueuedConnection);
        };
        // The height map and its zone marks are drawn here, off the window's thread.
        QImage picture;
        // Once the geoclimatic values are read: the map or the height map, then the path line.
        bool viewShown = false;
        // Earlier figures stay on screen until this point, because traceClear is queued together
        // with the switch of view and not called at the click. The path line is added to the map
        // in either case, even while the height map covers it.
        const auto showView = [&] {
            if (heightMap) {
                picture = heightMapImage(*grid, stationPosition(id, 1), stationPosition(id, 2));
                // The captured image shares its pixels with `picture` until one of them is written
                // to, so marks the worker draws later do not appear in the image the window
                // already holds.
                post([this, img = picture] {
                    traceClear();
                    Image1->setPicture(img);
                    Image1->show();
                    Image1->raise();
                    MapView1->hide();
                });
            } else {
                post([this] {
                    traceClear();
                    Image1->hide();
                    MapView1->show();
                });
            }
            post([this, id] { AddLine(id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon); });
        };
        // The callbacks hold the worker function's locals by reference, which works because those
        // locals outlast the call of calculationRun. What they post is captured by value, since it
        // runs after the callback has returned.
        o.analysed = [&](const PathAnalysis& a) { post([this, a] { showAnalysis(a); }); };
        o.margined = [&](const MarginSeries& m) {
            post([this, m] { fillMarginChart(Chart2->chart(), m); });
        };
        o.zoneDone = [&](int station, const ZoneGrid& computed) {
            ZoneGrid z = computed;
            QImage marked;
            if (heightMap) {
                // The marks add up in `picture`, so the image of the second zone also carries the
                // marks of the first.
                drawZoneMarks(picture, z, station);
                marked = picture;
            }
            post([this, station, z = std::move(z), marked] {
                zoneGrid.zoneLatStep = z.zoneLatStep;
                zoneGrid.zoneLonStep = z.zoneLonStep;
                zoneGrid.zoneLat = z.zoneLat;
                zoneGrid.zoneLon = z.zoneLon;
                // Just this station's margins are replaced; those of the other station stay, while
                // the node coordinates and steps above are common to both.
                zoneGrid.margins(station) = z.margins(station);
                drawZone(station, marked);
            });
        };
        o.progress = [&](const RunProgress& p) {
            // The flag keeps later reports of this stage from switching the view again and
            // clearing figures that have arrived since.
            if (p.stage == RunStage::analysis && !viewShown) {
                viewShown = true;
                showView();
            }
            job.setStage(QString::fromUtf8(runStageName(p.stage)));
            // A fraction of 0.25 becomes 250 of 1000, which pollProgress shows as 25. The false
            // returned after a cancel asks the run to stop.
            job.setProgress(static_cast<std::size_t>(p.fraction * 1000), 1000);
            return !job.cancel.load();
        };

        std::optional<RunResult> result;
        QString error;
        try {
            result = calculationRun(id, path, *grid, *zones, o);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, jobPtr = &job, result = std::move(result), error]() mutable {
                const bool discarded = jobPtr->discarded;
                finishJob();
                if (discarded) return;
                if (!result) {
                    if (dialogs.error) dialogs.error(this, error);
                    emit runFinished(false);
                    return;
                }
                // Taken before the result is moved into lastRun. A stopped run is kept there too,
                // but runFinished then carries false.
                const bool completed = !result->stopped;
                // The profile takes the edge of the loaded grid beyond it: say so
                // (missing tiles were told after loading, a long path before the run).
                QString outside;
                // With several warnings of this kind the last text is shown; the other kinds stay
                // in lastRun without a message.
                for (const LinkWarning& w : result->warnings)
                    if (w.kind == LinkWarningKind::samplesOutsideArea) outside = qs(w.text);
                lastRun = std::move(result);
                if (!outside.isEmpty() && dialogs.message)
                    dialogs.message(this, outside + QStringLiteral("\nЗагрузите базы для области, "
                                                                   "охватывающей всю трассу."));
                emit runFinished(completed);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace lks
