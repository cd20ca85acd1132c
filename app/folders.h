#pragma once
#include <QString>

// Makes the data folder with bakdata/ and data/ when missing and, where the data folder is not
// the program folder, copies the installation database into it on the first start (a data
// folder that shows no earlier run). Gives the reason when the books cannot be laid out, else an
// empty text; a later use of a folder that could not be made fails where it happens. The books
// and what is written beside them stay the user's own: see MakePrivate.
QString LayOutDataFolder(const QString &programFolder, const QString &dataFolder);
// What the user is told when the data folder or its data/ and bakdata/ cannot be made or written.
QString UnwritableFolderText(const QString &dataFolder);
// The same for this run's program folder and data folder.
QString CreateProgramFolders();

// Whether dataFolder shows an earlier run: config.ini, a backup in bakdata/, or anything in
// data/ (the mark of a run that did not end, a journal, a file kept by a recovery). Books
// missing from such a folder were lost, not never made.
bool UsedBefore(const QString &dataFolder);

// Takes the rights of other users away from the books' folders (0700) and files (0600): data/,
// bakdata/ and everything in them, config.ini, and the data folder itself when it is not the
// program folder, whose files every user of the program reads.
void MakePrivate(const QString &programFolder, const QString &dataFolder);
