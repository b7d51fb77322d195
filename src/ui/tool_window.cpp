#include "ui/tool_window.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

namespace lks {

namespace {

constexpr char kToolWindowProperty[] = "lksToolWindow";

// A top-level widget of its own class reads to assistive technology as a
// pane ("filler"); a chart window is a window with its title.
QAccessibleInterface* accessibleWindow(const QString&, QObject* object) {
    if (!object->isWidgetType() || !object->property(kToolWindowProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void setUpToolWindow(QWidget* window, const QString& objectName, const QString& title, QSize size) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
    (void)factoryInstalled;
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
    if (!window->isVisible() && owner)
        window->move(owner->frameGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace lks
