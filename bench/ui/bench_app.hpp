// The one QApplication of a window benchmark, offscreen unless
// QT_QPA_PLATFORM says otherwise.
#pragma once
#include <QApplication>

namespace lks::benchdata {

inline QApplication& benchApp() {
    static int argc = 1;
    static char name[] = "lks-bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

}  // namespace lks::benchdata
