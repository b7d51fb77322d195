// The frame of the chart windows that open beside the main window: a window
// of their own that a screen reader announces by its title, closed by Escape
// or Ctrl+W and first shown centred on the main window.
#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace lks {

// Makes `window` (created with Qt::Window) such a window of `size`.
void setUpToolWindow(QWidget* window, const QString& objectName, const QString& title, QSize size);
// Shows `window`, raised and active; centred on `owner` when it was hidden.
void showToolWindowOver(QWidget* window, const QWidget* owner);

}  // namespace lks
