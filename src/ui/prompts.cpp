#include "ui/prompts.hpp"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace lks {

void Prompts::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("LKS"), text, QMessageBox::Ok, parent);
    box.setAccessibleName(text);
    box.exec();
}

void Prompts::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box.setAccessibleName(text);
    box.exec();
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                              const QString& filter) {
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
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

int Prompts::execModal(QDialog* dialog) { return dialog->exec(); }

void Prompts::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

namespace {
Prompts gDefault;
Prompts* gCurrent = nullptr;
}  // namespace

Prompts& prompts() { return gCurrent ? *gCurrent : gDefault; }

void setPrompts(Prompts* p) { gCurrent = p; }

}  // namespace lks
