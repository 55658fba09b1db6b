/*
 * Opens the toolkit's modal save or open dialog, choosing by the request's save flag.
 */
#include "FileDialogs.h"

#include <QFileDialog>

QString runModalFileDialog(QWidget *parent, const FileDialogRequest &request)
{
    if (request.save)
        return QFileDialog::getSaveFileName(parent, request.title, request.directory, request.filter);
    return QFileDialog::getOpenFileName(parent, request.title, request.directory, request.filter);
}
