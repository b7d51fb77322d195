// Message boxes, file and folder dialogs, modal windows and opening of
// documents, behind one replaceable object so that the interface tests can
// answer them without blocking.
#pragma once
#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace lks {

class Prompts {
public:
    virtual ~Prompts() = default;
    // Information box with one OK button (the system's fixed messages).
    virtual void information(QWidget* parent, const QString& text);
    // The application's error box: an error that ended a command.
    virtual void error(QWidget* parent, const QString& text);
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter);
    // `proposed` is the full path offered (folder and name).
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                 const QString& filter);
    virtual QString existingFolder(QWidget* parent, const QString& caption, const QString& folder);
    // Shows a dialog modally and returns its result code.
    virtual int execModal(QDialog* dialog);
    // Opens a document or a web address with the system's default program.
    virtual void openUrl(const QUrl& url);
};

// The object in use: the real dialogs unless a test has installed another.
Prompts& prompts();
// Installs `p` (not owned); nullptr restores the real dialogs.
void setPrompts(Prompts* p);

}  // namespace lks
