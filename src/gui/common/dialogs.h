#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

/**
 * Every modal box and file dialog the main window shows. The real boxes live in QtDialogs;
 * tests put a scripted implementation in its place.
 */
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /** A box with the Information icon, the given title and one OK button. */
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    /** The help box: question-mark icon, title "Help", only its standard OK button. */
    virtual void help(QWidget* parent, const QString& text) = 0;
    /** A Yes/No question; returns true for Yes. */
    virtual bool question(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButton default_button) = 0;
    virtual void about(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual QStringList open_file_names(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString open_file_name(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& filter) = 0;
};

/** The toolkit's own boxes and dialogs. */
class QtDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void help(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButton default_button) override;
    void about(QWidget* parent, const QString& title, const QString& text) override;
    QStringList open_file_names(QWidget* parent, const QString& title, const QString& filter) override;
    QString open_file_name(QWidget* parent, const QString& title, const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& title, const QString& filter) override;
};
