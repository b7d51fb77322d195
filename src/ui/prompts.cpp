/*
 * Puts the program's questions to the user through Qt's modal dialogs, or answers them on the
 * console without asking. Callers reach the object in use through prompts(), which falls back to a
 * built-in dialog version when none is installed. The dialog methods, except the opening of a URL,
 * hold a FocusKeeper while their modal loop runs, so the keyboard focus goes back afterwards.
 */
#include "ui/prompts.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

namespace lks {

namespace {

const QString kTitle = QStringLiteral("LKS");
const QString kErrorTitle = QStringLiteral("Ошибка");

// The control that has the focus before a box opens gets it back when the
// box closes (or the parent's window, when nothing had it). A box right after
// a file dialog finds the window not yet active again: the control is then
// the window's own focus, not the application's.
QWidget* focusedControl(QWidget* parent) {
    if (QWidget* w = QApplication::focusWidget()) return w;
    return parent ? parent->window()->focusWidget() : nullptr;
}

// Remembers the focused control on construction and restores it on destruction, so it must be
// created before the dialog opens. QPointer turns null if a widget is deleted while the dialog's
// event loop runs; the destructor then falls back to the parent's window, or does nothing if that
// is gone too.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* parent) : before_(focusedControl(parent)), parent_(parent) {}
    ~FocusKeeper() {
        QWidget* target = before_ ? before_.data() : (parent_ ? parent_->window() : nullptr);
        if (!target) return;
        // The window is activated first because a control receives keyboard input only in the
        // active window.
        target->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> before_;
    QPointer<QWidget> parent_;
};

int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault) {
    // Declared before the box, so it is destroyed after it and the focus moves once the box is
    // gone.
    FocusKeeper keep(parent);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(byDefault);
    box.setAccessibleName(text);
    return box.exec();
}

}  // namespace

void Prompts::information(QWidget* parent, const QString& text) {
    showBox(parent, QMessageBox::Information, kTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Prompts::error(QWidget* parent, const QString& text) {
    showBox(parent, QMessageBox::Critical, kErrorTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

// No is the default button and also what Escape gives, so only an explicit Yes returns true.
bool Prompts::confirm(QWidget* parent, const QString& text) {
    return showBox(parent, QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> Prompts::inputText(QWidget* parent, const QString& caption, const QString& prompt) {
    FocusKeeper keep(parent);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
    // An empty line accepted with OK is returned as an empty string, distinct from a cancel.
    if (!ok) return std::nullopt;
    return text;
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) {
    FocusKeeper keep(parent);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                              const QString& filter) {
    FocusKeeper keep(parent);
    // No default suffix: a name typed without ".dat" is used as typed.
    QFileDialog dlg(parent, caption, proposed, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question, as the commands say.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

QString Prompts::existingFolder(QWidget* parent, const QString& caption, const QString& folder) {
    FocusKeeper keep(parent);
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

// The dialog must not be null, but its parent may be: the focus then returns to the control that
// had it, if any.
int Prompts::execModal(QDialog* dialog) {
    FocusKeeper keep(dialog->parentWidget());
    return dialog->exec();
}

bool Prompts::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void ConsolePrompts::information(QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }
void ConsolePrompts::error(QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
bool ConsolePrompts::confirm(QWidget*, const QString& text) {
    std::fprintf(stderr, "%s (yes)\n", qPrintable(text));
    return true;
}
std::optional<QString> ConsolePrompts::inputText(QWidget*, const QString&, const QString&) { return std::nullopt; }
// Reported as if the user had dismissed the dialog, which is never run.
int ConsolePrompts::execModal(QDialog*) { return QDialog::Rejected; }
bool ConsolePrompts::openUrl(const QUrl&) { return true; }

namespace {
Prompts gDefault;
Prompts* gCurrent = nullptr;
}  // namespace

// The choice is made on each call, so a newly installed object takes effect at once, unless a
// caller kept an earlier reference.
Prompts& prompts() { return gCurrent ? *gCurrent : gDefault; }

// Only the pointer is stored: the object must stay alive until another one or nullptr is
// installed.
void setPrompts(Prompts* p) { gCurrent = p; }

}  // namespace lks
