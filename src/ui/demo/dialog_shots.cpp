// lks-dialog-shots: pictures of the tool dialogs, the About box and the
// settings dialog as the user sees them, for the user guide.
//
//   lks-dialog-shots OUTDIR      (works with QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <cstdio>

#include "ui/form2.hpp"
#include "ui/form3.hpp"
#include "ui/form4.hpp"
#include "ui/form5.hpp"
#include "ui/form6.hpp"
#include "ui/form7.hpp"
#include "ui/logo.hpp"

using namespace lks;

namespace {

// Shows the window, grabs it into a file under dir and hides it again. The result goes both to
// stdout and to the caller, which gathers it into the exit code.
bool save(QWidget& w, const QDir& dir, const char* name) {
    w.show();
    // Lets the pending show, layout and paint events run, so that the grab sees the window as laid
    // out.
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    w.hide();
    return ok;
}

}  // namespace

// Returns 2 without a directory argument, 1 when the directory cannot be made or a picture is not
// saved, and 0 otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lks-dialog-shots OUTDIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // The path "." makes the directory itself with its missing parents, and succeeds if it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    bool ok = true;

    TForm2 about;
    // The &= does not short-circuit: after a failed picture the later ones are still taken, while
    // ok stays false.
    ok &= save(about, dir, "about.png");

    ObstacleTable table;
    table.start[0] = 2;
    table.height[0] = 15;
    table.end[0] = 3.5;
    table.kind[0] = 1;
    table.start[1] = 7.2;
    table.height[1] = 25;
    table.end[1] = 7.4;
    table.kind[1] = 2;
    TForm3 obstacles(table);
    obstacles.fillFromTable();
    ok &= save(obstacles, dir, "obstacles.png");

    TForm4 fs;
    fs.show();
    fs.Edit1->setText(QStringLiteral("10"));
    fs.Edit2->setText(QStringLiteral("50"));
    // Text set from code moves no focus and presses no button, so the exit and click handlers are
    // called directly, the fields first and the button after them.
    fs.Edit1Exit();
    fs.Edit2Exit();
    fs.Button1Click();
    ok &= save(fs, dir, "free_space.png");

    TForm5 dms;
    dms.show();
    dms.Edit1->setText(QStringLiteral("55"));
    dms.Edit2->setText(QStringLiteral("45"));
    dms.Edit3->setText(QStringLiteral("21"));
    dms.Edit1Exit();
    dms.Edit2Exit();
    dms.Edit3Exit();
    dms.Button1Click();
    dms.Button1->setFocus();
    ok &= save(dms, dir, "coordinates.png");

    TForm6 db;
    db.show();
    db.Edit1->setText(QStringLiteral("30"));
    db.Edit1Exit();
    ok &= save(db, dir, "decibels.png");

    std::string path;
    TForm7 settings(path);
    ok &= save(settings, dir, "settings.png");

    ok &= logoImage(QSize(128, 128)).save(dir.filePath(QStringLiteral("logo.png")));
    return ok ? 0 : 1;
}
