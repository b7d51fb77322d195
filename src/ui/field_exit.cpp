/*
 * Runs a handler when a widget loses the focus, through an event filter object that the widget
 * owns.
 */
#include "ui/field_exit.hpp"

#include <QEvent>
#include <QWidget>

namespace lks {

FieldExit::FieldExit(QWidget* field, std::function<void()> handler)
    : QObject(field), handler_(std::move(handler)) {
    field->installEventFilter(this);
}

bool FieldExit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && handler_) handler_();
    return QObject::eventFilter(watched, event);
}

// Nothing deletes the filter here: the field, as its parent, does.
void onFieldExit(QWidget* field, std::function<void()> handler) { new FieldExit(field, std::move(handler)); }

}  // namespace lks
