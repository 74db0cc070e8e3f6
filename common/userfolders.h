#pragma once

#include <QString>

// The user running the program and the user's own folders. The one place these are asked of the
// system; the platform layer and the main program forward to it.
namespace UserFolders {

// The login name from the password database; $USER or $LOGNAME when it has no entry.
QString userName();

// The user's Documents and Pictures folders, followed by '/' and subFolder when it is not empty.
// Nothing is made on disk.
QString documentsFolder(const QString &subFolder = QString());
QString picturesFolder(const QString &subFolder = QString());

// Where the program files documents and pictures by default, and so where its file dialogs start:
// the folders above, unless OPTRIX_HOME names a data root of its own, which then holds them laid
// out as in a home ("Documents", "Pictures"). A run kept apart from the user's (a test, a second
// installation) writes nothing into the user's own folders.
QString programDocumentsFolder(const QString &subFolder = QString());
QString programPicturesFolder(const QString &subFolder = QString());

} // namespace UserFolders
