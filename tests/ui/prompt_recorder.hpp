// Answers the window's message boxes, file dialogs and modal windows
// without showing them, and records what was asked.
#pragma once
#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

#include "ui/prompts.hpp"

namespace lks::test {

class PromptRecorder : public Prompts {
public:
    PromptRecorder() { setPrompts(this); }
    ~PromptRecorder() override { setPrompts(nullptr); }

    // Every message, in order, as "info: TEXT" or "error: TEXT".
    QStringList messages;
    QStringList infos() const { return filtered("info: "); }
    QStringList errors() const { return filtered("error: "); }

    // Answers of the file and folder dialogs, used in order; empty: cancel.
    std::deque<QString> fileAnswers;
    QStringList fileQuestions;  // "open|FOLDER|FILTER", "save|PROPOSED|FILTER", "folder|START"
    // What a modal dialog does while "shown"; the default closes it.
    std::function<int(QDialog*)> onModal;
    QStringList modalShown;  // objectNames of the dialogs shown
    QList<QUrl> openedUrls;

    void information(QWidget*, const QString& text) override { messages << "info: " + text; }
    void error(QWidget*, const QString& text) override { messages << "error: " + text; }
    // Questions are recorded as "confirm: TEXT" and answered with confirmAnswer.
    bool confirmAnswer = true;
    bool confirm(QWidget*, const QString& text) override {
        messages << "confirm: " + text;
        return confirmAnswer;
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(QWidget*, const QString&, const QString& folder, const QString& filter) override {
        fileQuestions << "open|" + folder + "|" + filter;
        return next();
    }
    QString saveFileName(QWidget*, const QString&, const QString& proposed, const QString& filter) override {
        fileQuestions << "save|" + proposed + "|" + filter;
        return next();
    }
    QString existingFolder(QWidget*, const QString&, const QString& folder) override {
        fileQuestions << "folder|" + folder;
        return next();
    }
    int execModal(QDialog* d) override {
        modalShown << d->objectName();
        return onModal ? onModal(d) : int(QDialog::Rejected);
    }
    bool browserPresent = true;  // false: openUrl fails as without a browser
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return browserPresent;
    }

private:
    QString next() {
        if (fileAnswers.empty()) return {};
        QString a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    QStringList filtered(const QString& prefix) const {
        QStringList out;
        for (const QString& m : messages)
            if (m.startsWith(prefix)) out << m.mid(prefix.size());
        return out;
    }
};

}  // namespace lks::test
