// The main menu of the window.
#include <QMenuBar>

#include "ui/form1.hpp"

namespace lks {

void TForm1::createMenus() {
    QMenuBar* bar = menuBar();
    bar->addMenu(QStringLiteral("Файл"));
    bar->addMenu(QStringLiteral("Типовые ИД"));
    bar->addMenu(QStringLiteral("Провайдер"));
    bar->addMenu(QStringLiteral("Инструменты"));
    bar->addMenu(QStringLiteral("Справка"));
}

}  // namespace lks
