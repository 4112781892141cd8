#pragma once

#include "concordance/engine.h"
#include "corpus/ingestion.h"
#include "corpus/merge_label.h"
#include "scripted_dialogs.h"
#include "window/main_window.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

/** A real main window whose boxes and dialogs are scripted. */
struct Window {
    ScriptedDialogs* dialogs;
    std::unique_ptr<Main> main;

    Window() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        main = std::make_unique<Main>(std::move(scripted));
    }
    ~Window() {
        // Closing asks first; answer Yes so that teardown never blocks.
        if (main->isVisible()) {
            dialogs->answers.enqueue(true);
            main->close();
        }
    }
    Main* operator->() const { return main.get(); }

    /** Imports text through the Import Text page. */
    void paste(const QString& name, const QString& text) {
        main->form().lineEdit_FileName->setText(name);
        main->form().plainTextEdit->setPlainText(text);
        main->form().btn_import_text->click();
    }
    /** Adds files through the Add File action, the dialog answering with `paths`. */
    void add_files(const QStringList& paths) {
        dialogs->open_files.enqueue(paths);
        main->form().actionAdd_File->trigger();
        wait_for_load();
    }
    /** Adding files and opening a project read in a job: waits until its result is in place. */
    void wait_for_load() { QTRY_VERIFY_WITH_TIMEOUT(!main->load_job->busy(), 20000); }
};

inline QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

inline QStringList selected(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out.append(list->item(i)->text());
    return out;
}

/** Writes a file under dir and returns its path. */
inline QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

/** Loads a large generated document straight into the window, for jobs that take a while. */
inline void load_big(Window& w, const QString& name, int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("[S%1] the walk was long and the talk was longer than the walk itself\n").arg(i % 7);
    const pelmora::LoadOutcome out =
        pelmora::load_pasted(w->combined_files_lines(), entries(w->form().listview_files_conc), name, text);
    w->workspace->set_corpus(out.table);
    w->form().listview_files_conc->addItem(name);
    w->form().listview_speaker_code->clear();
    w->form().listview_speaker_code->addItems(w->get_speaker_names());
}
