/*
 * Assembles the windows that show a chart with its summary and table. The set-up step tags a
 * window with a dynamic property, and an accessibility factory later looks for that tag when Qt
 * asks for an interface to the window. The builders give each part to its parent, which then owns
 * it, and the layout step stacks the finished parts.
 */
#include "ui/tool_window.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <QtCharts/QChartView>

namespace lks {

namespace {

constexpr char kToolWindowProperty[] = "lksToolWindow";

// A top-level widget of its own class reads to assistive technology as a
// pane ("filler"); a chart window is a window with its title.
QAccessibleInterface* accessibleWindow(const QString&, QObject* object) {
    // Returning null leaves the object to Qt's other factories. An object without the tag yields
    // an invalid QVariant, which reads as false.
    if (!object->isWidgetType() || !object->property(kToolWindowProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void setUpToolWindow(QWidget* window, const QString& objectName, const QString& title, QSize size) {
    // The static initialiser runs once, at the first call. The comma expression supplies the
    // value, since installFactory returns none.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
    (void)factoryInstalled;
    // Tagged first, because Qt keeps the interface it has made for an object and would not see a
    // later tag.
    window->setProperty(kToolWindowProperty, true);
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->resize(size);
    // Closed as a dialog is: Escape, or Ctrl+W as a document window.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

void showToolWindowOver(QWidget* window, const QWidget* owner) {
    // A visible window stays where the user put it. An owner centred at (800, 500) puts a 600 by
    // 400 window at (500, 300).
    if (!window->isVisible() && owner)
        window->move(owner->frameGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    window->show();
    window->raise();
    window->activateWindow();
}

QChartView* newChartView(QWidget* parent, const QString& objectName, const QString& name, const QString& plotName,
                         QSize minimum) {
    auto* view = new QChartView(parent);
    view->setObjectName(objectName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(name);
    view->viewport()->setAccessibleName(plotName);
    view->setMinimumSize(minimum);
    return view;
}

QLabel* newSummaryLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags, which set a focus policy of their own that Tab does not
    // reach.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QTableWidget* newFiguresTable(QWidget* parent, const QString& objectName, const QString& name,
                              const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(objectName);
    table->setAccessibleName(name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of stepping through its cells.
    table->setTabKeyNavigation(false);
    return table;
}

void layOutChartWindow(QWidget* window, QWidget* chart, QWidget* summary, QWidget* table) {
    auto* layout = new QVBoxLayout(window);
    // The summary takes the height it needs; the chart and table share the rest 3 to 2, so 500 px
    // split into 300 and 200 if their minimum sizes allow.
    layout->addWidget(chart, 3);
    layout->addWidget(summary);
    layout->addWidget(table, 2);
}

}  // namespace lks
