/*
 * Stands in for the window's Dialogs so tests can drive boxes and file pickers without a user.
 * Each call appends a Shown record. Questions take their answer from answers, multi-file pickers
 * from open_files, and single open or save pickers from files. A test fills these queues before
 * the action that raises the dialogs, in the order the dialogs will come. A call whose queue is
 * empty records its title in unexpected and returns false or an empty result. texts then reads
 * back the messages of one kind in order.
 */
#pragma once

#include "common/dialogs.h"

#include <QQueue>
#include <QStringList>

/**
 * Answers the window's boxes and file dialogs from a script and records every box shown.
 * A question or file dialog that nobody scripted is recorded as unexpected.
 */
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        // For the three file-dialog kinds, text holds the filter passed to the dialog, not a
        // message.
        QString kind; // "information", "help", "question", "about", "open_files", "open_file", "save_file"
        QString title;
        QString text;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        bool has_parent = false;
    };

    // Every call in call order, scripted or not, so a test can count boxes after clearing it.
    QList<Shown> shown;
    QQueue<bool> answers;
    QQueue<QStringList> open_files;
    // Shared by open_file_name and save_file_name through next_file, so one queue serves both
    // kinds in the order they are asked.
    QQueue<QString> files;
    // Titles of dialogs that found their queue empty.
    QStringList unexpected;

    void information(QWidget* parent, const QString& title, const QString& text) override {
        shown.append({QStringLiteral("information"), title, text, QMessageBox::NoButton, parent != nullptr});
    }
    void help(QWidget* parent, const QString& text) override {
        shown.append({QStringLiteral("help"), QStringLiteral("Help"), text, QMessageBox::NoButton, parent != nullptr});
    }
    bool question(QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButton default_button) override {
        shown.append({QStringLiteral("question"), title, text, default_button, parent != nullptr});
        // An unscripted question answers false and is recorded in unexpected, so the window goes
        // on rather than waiting for a user.
        if (answers.isEmpty()) {
            unexpected.append(title);
            return false;
        }
        return answers.dequeue();
    }
    void about(QWidget* parent, const QString& title, const QString& text) override {
        shown.append({QStringLiteral("about"), title, text, QMessageBox::NoButton, parent != nullptr});
    }
    QStringList open_file_names(QWidget* parent, const QString& title, const QString& filter) override {
        shown.append({QStringLiteral("open_files"), title, filter, QMessageBox::NoButton, parent != nullptr});
        if (open_files.isEmpty()) {
            unexpected.append(title);
            return {};
        }
        return open_files.dequeue();
    }
    QString open_file_name(QWidget* parent, const QString& title, const QString& filter) override {
        shown.append({QStringLiteral("open_file"), title, filter, QMessageBox::NoButton, parent != nullptr});
        return next_file(title);
    }
    QString save_file_name(QWidget* parent, const QString& title, const QString& filter) override {
        shown.append({QStringLiteral("save_file"), title, filter, QMessageBox::NoButton, parent != nullptr});
        return next_file(title);
    }

    /** The texts of the boxes of one kind, in the order shown. */
    QStringList texts(const QString& kind) const {
        QStringList out;
        for (const Shown& s : shown)
            if (s.kind == kind)
                out.append(s.text);
        return out;
    }

private:
    QString next_file(const QString& title) {
        if (files.isEmpty()) {
            unexpected.append(title);
            return {};
        }
        return files.dequeue();
    }
};
