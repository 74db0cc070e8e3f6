#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The file side of the image library, free of widgets: which files belong, how a folder adds to
// the list, thumbnails, and the checks of a rename.
namespace imagelibrary {

// Recognised by the suffix alone, in any letter case.
bool isLibraryImage(const QString& fileName);

enum class ScanOutcome { Full, Added, Truncated };

// Adds the images among the first (limit - listed) entries of the folder (regular files, hidden
// ones included, no symbolic links, name order ignoring case) that are not listed yet. Paths
// compare exactly: A.png and a.png are two files. Full: nothing could be examined. Truncated:
// the folder held more entries than were examined. An empty folder name is the working folder.
ScanOutcome scanFolder(const QString& folder, int limit, QStringList& paths, QStringList& names);

// The picture scaled while decoding (JPEG decodes at the smaller size directly) to fit a box of
// at most box x box pixels, aspect kept; never enlarged. Null when the file cannot be read.
QImage thumbnail(const QString& path, int box = 200);

// The path a file takes when renamed to typed: same folder, typed, then the file's complete
// suffix. Empty, with the reason in *reason, when typed is empty, ".", "..", holds a separator,
// or names an existing file.
QString renamedPath(const QString& path, const QString& typed, QString* reason);

// Pairs objects by area: for each model object in order, the first free scene object whose area
// lies within 5 % of the smaller of the two. The paired scene objects, in scene order.
QList<int> pairByArea(const QList<double>& modelAreas, const QList<double>& sceneAreas);

} // namespace imagelibrary
