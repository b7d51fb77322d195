/*
 * Applies the window settings the tool dialogs have in common; width and height exclude the title
 * bar and the window's frame.
 */
#include "ui/dialogs/dialog_frame.hpp"

#include <QDialog>

namespace lks {

void frameDialog(QDialog* dialog, const char* objectName, const QString& title, int width, int height) {
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setModal(true);
    dialog->setFixedSize(width, height);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

}  // namespace lks
