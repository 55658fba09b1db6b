#pragma once

#include <QString>

// The folder the program works in: the one that holds modules/. A program whose modules/ beside
// the executable is writable (the build folder, an unpacked copy) works there. An installed one
// (modules/ read-only or only under share/) works in a per-user copy that every start completes:
// files the user's copy lacks are added from the installed modules/, and the program's own files
// (language files, desktop scripts, images) are replaced where they differ from the installed
// ones; the user's data (settings, profiles, macros, gun data) is never touched, so a new
// version brings its new data files and texts and keeps the user's settings.
namespace DataFolder {

struct Choice
{
    QString folder;   // the working folder (holds modules/)
    QString problem;  // one line saying what went wrong; empty when all is well
    bool firstRun = false;  // the user's copy was made by this call (an installed program's first start)
};

// programFolder: the executable's folder; installedModules: the installation's pristine
// modules/; userFolder: the per-user data folder ($XDG_DATA_HOME/quillon).
Choice choose(const QString &programFolder, const QString &installedModules, const QString &userFolder);

// For the running program: chooses from its own location and XDG_DATA_HOME, writes the problem
// (if any) as one warning line, and makes the folder the working directory. firstRun, if
// given, says whether this start made the user's copy.
QString enter(bool *firstRun = nullptr);

} // namespace DataFolder
