#pragma once
#include <QString>

// Makes the data folder with bakdata/ and data/ when missing and, where the data folder is not
// the program folder, copies the installation database into it when the books are not there
// yet. Gives the reason when the books cannot be laid out, else an empty text; a later use of
// a folder that could not be made fails where it happens.
QString LayOutDataFolder(const QString &programFolder, const QString &dataFolder);
// The same for this run's program folder and data folder.
QString CreateProgramFolders();
