#include "common/dialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace {
// The window's filters end in ";;", which would show an empty entry under "Files of type".
QString shown_filter(const QString& filter) {
    return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts).join(QStringLiteral(";;"));
}
} // namespace

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::help(QWidget* parent, const QString& text) {
    // No buttons are given, so the box shows its own OK, which is also default and escape.
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Help"));
    box.setText(text);
    box.exec();
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

void QtDialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

QStringList QtDialogs::open_file_names(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), shown_filter(filter));
}

QString QtDialogs::open_file_name(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), shown_filter(filter));
}

QString QtDialogs::save_file_name(QWidget* parent, const QString& title, const QString& filter) {
    QFileDialog dialog(parent, title, QString(), shown_filter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A bare name gets the ending of the chosen file type inside the dialog, before it checks
    // whether the file exists, so that the question before replacing one names the file written.
    const auto ending = [](const QString& type) {
        return QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(type).captured(1);
    };
    dialog.setDefaultSuffix(ending(filter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, ending](const QString& type) { dialog.setDefaultSuffix(ending(type)); });
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
