// Every question the window and its dialogs ask: message boxes, yes/no
// questions, a line of text, file and folder dialogs, modal windows and
// opening of documents, behind one replaceable object so that the interface
// tests can answer them without blocking. The boxes give the focus back to
// the control that had it.
#pragma once
#include <QString>
#include <QUrl>
#include <optional>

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
    // A yes/no question; true for yes (no is the default).
    virtual bool confirm(QWidget* parent, const QString& text);
    // A line of text; nullopt when the user cancels.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt);
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter);
    // `proposed` is the full path offered (folder and name).
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                 const QString& filter);
    virtual QString existingFolder(QWidget* parent, const QString& caption, const QString& folder);
    // Shows a dialog modally and returns its result code.
    virtual int execModal(QDialog* dialog);
    // Opens a document or a web address with the system's default program;
    // false when nothing could open it.
    virtual bool openUrl(const QUrl& url);
};

// For the demonstration programs and benchmarks: messages and errors go to
// standard error, questions are answered yes, dialogs and documents are not
// opened.
class ConsolePrompts : public Prompts {
public:
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt) override;
    int execModal(QDialog* dialog) override;
    bool openUrl(const QUrl& url) override;
};

// The object in use: the real dialogs unless a test has installed another.
Prompts& prompts();
// Installs `p` (not owned); nullptr restores the real dialogs.
void setPrompts(Prompts* p);

}  // namespace lks
