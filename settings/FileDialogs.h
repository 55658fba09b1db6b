#pragma once
#include <QString>
#include <functional>

class QWidget;

// What the import and export operations ask of a file dialog.
struct FileDialogRequest
{
    bool save = false;  // save dialog (export) or open dialog (import)
    QString title;
    QString directory;
    QString filter;
};

// Returns the chosen path, or an empty string when the user cancelled.
using FileDialogFunction = std::function<QString(QWidget *parent, const FileDialogRequest &request)>;

// The modal file dialog of the toolkit.
QString runModalFileDialog(QWidget *parent, const FileDialogRequest &request);
