// lks: the desktop window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QString::fromUtf8("Линкстар  (LKS) v1.01"));
    w.resize(1280, 680);
    w.show();
    return app.exec();
}
