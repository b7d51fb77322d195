// The "Exit" event of a control: the focus leaves it, whatever caused it
// and whether or not its text changed since last time.
#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace lks {

class FieldExit : public QObject {
public:
    FieldExit(QWidget* field, std::function<void()> handler);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> handler_;
};

// Calls `handler` each time the focus leaves `field`.
void onFieldExit(QWidget* field, std::function<void()> handler);

}  // namespace lks
