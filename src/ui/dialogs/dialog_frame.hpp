// The frame every tool window of the menu shares.
#pragma once
#include <QString>

class QDialog;

namespace lks {

// A modal window of fixed size without the "?" button, its title also the
// name a screen reader gives it.
void frameDialog(QDialog* dialog, const char* objectName, const QString& title, int width, int height);

}  // namespace lks
