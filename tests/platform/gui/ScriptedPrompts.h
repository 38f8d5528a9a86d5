#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <gtest/gtest.h>

#include "platform/gui/Prompts.h"

// Prompts answered from a script: each question takes the next queued answer,
// and every box shown is recorded. A question with nothing queued fails the
// test and is answered as if the person cancelled.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Error, Warning, Information, Confirm };
    struct Message {
        Kind kind;
        QString text;
    };
    struct Query {
        QString caption, prompt, defaultText;
    };
    // For an open dialog, fileName is the folder it opens in.
    struct FileRequest {
        QString fileName, filter, defaultExt;
        bool confirmOverwrite = false;
    };

    // previous_ holds whatever installPrompts returned, and the destructor installs it again.
    ScriptedPrompts() : previous_(installPrompts(this)) {}
    ~ScriptedPrompts() override { installPrompts(previous_); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // The script.
    void answerConfirm(bool yes) { confirms_.push_back(yes); }
    void answerChoice(Choice choice) { choices_.push_back(choice); }
    // std::nullopt stands for a cancelled query: inputQuery then returns false and leaves the text
    // as it was.
    void answerQuery(std::optional<QString> text) { queries_.push_back(std::move(text)); }
    // Open and save dialogs share this one queue, in the order they are shown.
    void answerFile(QString name) { files_.push_back(std::move(name)); }
    // filler sets the dialog's controls and returns true for OK, false for Cancel.
    void answerDialog(std::function<bool(QDialog&)> filler) { dialogs_.push_back(std::move(filler)); }

    // What was shown.
    std::vector<Message> messages;
    std::vector<Query> queriesShown;
    std::vector<FileRequest> filesShown;
    std::vector<QDialog*> dialogsShown;
    std::vector<QString> questionsShown;  // Yes, No and Cancel

    // Gives only the error texts, in the order they were shown.
    std::vector<QString> errors() const
    {
        std::vector<QString> out;
        for (const auto& m : messages)
            if (m.kind == Kind::Error)
                out.push_back(m.text);
        return out;
    }

    // True once every queued answer of every kind has been used, so a test can find answers the
    // code never asked for.
    bool scriptUsedUp() const
    {
        return confirms_.empty() && choices_.empty() && queries_.empty() && files_.empty() && dialogs_.empty();
    }

    void error(const QString& text) override { messages.push_back({Kind::Error, text}); }
    void warning(const QString& text) override { messages.push_back({Kind::Warning, text}); }
    void information(const QString& text) override { messages.push_back({Kind::Information, text}); }

    bool confirm(const QString& text) override
    {
        // Recorded before the queue is checked, so an unexpected confirmation still shows up in
        // messages.
        messages.push_back({Kind::Confirm, text});
        if (confirms_.empty()) {
            ADD_FAILURE() << "unexpected confirmation: " << text.toStdString();
            return false;
        }
        bool yes = confirms_.front();
        confirms_.pop_front();
        return yes;
    }

    Choice yesNoCancel(const QString& text) override
    {
        questionsShown.push_back(text);
        if (choices_.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Choice::Cancel;
        }
        Choice choice = choices_.front();
        choices_.pop_front();
        return choice;
    }

    bool inputQuery(const QString& caption, const QString& prompt, QString& text) override
    {
        // The text passed in is recorded as the default shown in the box.
        queriesShown.push_back({caption, prompt, text});
        if (queries_.empty()) {
            ADD_FAILURE() << "unexpected input query: " << caption.toStdString();
            return false;
        }
        std::optional<QString> answer = queries_.front();
        queries_.pop_front();
        if (!answer)
            return false;
        text = *answer;
        return true;
    }

    QString openFileName(const QString& filter, const QString& folder) override
    {
        // The folder takes the fileName slot, and an open dialog has no default extension.
        filesShown.push_back({folder, filter, QString()});
        return nextFile();
    }

    QString saveFileName(const QString& fileName, const QString& filter, const QString& defaultExt,
                         bool confirmOverwrite) override
    {
        filesShown.push_back({fileName, filter, defaultExt, confirmOverwrite});
        return nextFile();
    }

    bool runModal(QDialog& dialog) override
    {
        // The pointer is kept after the dialog returns; reading it is only valid while that dialog
        // still exists.
        dialogsShown.push_back(&dialog);
        if (dialogs_.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << dialog.objectName().toStdString();
            return false;
        }
        // The filler is taken off the queue before it runs, and its result (true for OK) is the
        // dialog's result.
        auto filler = std::move(dialogs_.front());
        dialogs_.pop_front();
        return filler(dialog);
    }

private:
    // Open and save share this queue. With nothing queued, the test fails and the result is an
    // empty name, which reads as a cancelled dialog.
    QString nextFile()
    {
        if (files_.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return {};
        }
        QString name = files_.front();
        files_.pop_front();
        return name;
    }

    Prompts* previous_;
    std::deque<bool> confirms_;
    std::deque<Choice> choices_;
    std::deque<std::optional<QString>> queries_;
    std::deque<QString> files_;
    std::deque<std::function<bool(QDialog&)>> dialogs_;
};
