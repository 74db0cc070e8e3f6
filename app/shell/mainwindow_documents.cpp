// The main window's document and image commands: open, import and save documents, open and save
// images, instant saves and snapshots, the current file, the recent files and the file dialogs'
// side bar.

#include "mainwindow.h"

#include "fileutils.h"
#include "regularfile.h"
#include "safesave.h"
#include "videointerface.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarprocess.h"
#include "scene/askoperator.h"
#include "scene/fileparser.h"
#include "scene/mesurescene.h"
#include "views/alternateview.h"
#include "views/graphicsview.h"
#include "views/previewfiledialog.h"

#include <QAction>
#include <QMap>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// DXF overlays join these filters once the scene reads them.
const char readFilter[] = "Document-Image ( (*.cvn *.dxf *.png *.jpg *.jpeg *.tif *.tiff *.bmp)";
// Shown by readDoc in place of readFilter while live video runs with an active plug-in, so that
// its dialogs list DXF overlays only.
const char liveReadFilter[] = "Overlay-Image ( (*.dxf )";

// Takes what follows the last dot, so "Plan.V2.DXF" gives "dxf"; a name without a dot gives an
// empty string, which callers must expect.
QString lowerSuffix(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// A format name for a file name's suffix or a reader's format, so that "jpg" and "jpeg" match.
QString formatName(const QString& name)
{
    static const QHash<QString, QString> aliases{{QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                                 {QStringLiteral("jpe"), QStringLiteral("jpeg")},
                                                 {QStringLiteral("jfif"), QStringLiteral("jpeg")},
                                                 {QStringLiteral("tif"), QStringLiteral("tiff")},
                                                 {QStringLiteral("svgz"), QStringLiteral("svg")}};
    const QString lower = name.toLower();
    // A name without an alias stands for itself in lower case: "JPG" becomes "jpeg", "PNG" becomes
    // "png".
    return aliases.value(lower, lower);
}

// Whether the bytes of a picture the reader would allocate pass its allocation limit.
bool overAllocationLimit(const QSize& size, QImage::Format format)
{
    // The limit is in megabytes; widening before the multiplication keeps a large limit from
    // overflowing int.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // A limit of 0 means that Qt sets none, and without a valid size there is nothing to compute.
    if (limit <= 0 || !size.isValid())
        return false;
    // A format the reader could not name is counted at 32 bits per pixel.
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are rounded up to whole 32-bit words: 101 pixels at 24 bits are 2424 bits, (2424 + 31)
    // / 32 gives 76 words, so 304 bytes per row. The first cast keeps the whole product in 64
    // bits.
    return (qint64(size.width()) * depth + 31) / 32 * 4 * size.height() > limit;
}

// A JPEG cut short decodes without an error, its missing rows made up: it is whole when an end
// marker follows the start of its last scan. Inside a scan a 0xFF byte is followed only by 0x00
// or a restart marker, so neither marker appears there by chance.
bool jpegCutShort(QIODevice* device)
{
    // The decoder has moved the position, so the scan starts again from the first byte. A device
    // that cannot seek counts as whole.
    if (!device->seek(0))
        return false;
    // Declared outside the read loop, so that a marker whose 0xFF ends one buffer and whose code
    // starts the next is still recognised.
    bool afterFF = false;
    bool scanStarted = false;
    bool ended = false;
    char buffer[1 << 16];
    qint64 n = 0;
    while ((n = device->read(buffer, sizeof buffer)) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(buffer[i]);
            if (afterFF && byte == 0xDA) {
                scanStarted = true;
                // Each new scan cancels an end seen earlier. With an embedded thumbnail the bytes
                // may run: scan, end, scan, cut; the thumbnail's end marker must not count for the
                // main picture.
                ended = false;
            } else if (afterFF && byte == 0xD9) {
                ended = true;
            }
            afterFF = byte == 0xFF;
        }
    }
    // Data in which no scan ever started is not reported as cut short.
    return scanStarted && !ended;
}

bool sameFolder(const QString& a, const QString& b)
{
    // An empty path would make QDir stand for the current directory, so an unset folder is never
    // taken as equal to another.
    return !a.isEmpty() && !b.isEmpty() && QDir(a) == QDir(b);
}

// The side bar Qt's own file dialogs keep: read and set through a dialog that is never shown; Qt
// stores the list when the dialog goes.
QList<QUrl> sidebarUrls()
{
    // The list belongs to Qt's widget dialog, not to the platform's native one, hence the option
    // before it is read.
    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    return dialog.sidebarUrls();
}

void setSidebarUrls(const QList<QUrl>& urls)
{
    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSidebarUrls(urls);
}

// Keeps the list free of duplicates while preserving its order: the first entry for a folder wins.
void appendFolderOnce(QList<QUrl>& urls, const QString& folder)
{
    if (folder.isEmpty())
        return;
    // Made absolute and cleaned before comparing, so "/data/docs/../img" and "/data/img" count as
    // one folder.
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    for (const QUrl& known : urls)
        if (QDir::cleanPath(known.toLocalFile()) == url.toLocalFile())
            return;
    urls << url;
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------------

void MainWindow::warnLoading(const QString& path, const QString& reason)
{
    QString text = tr("Error loading file %1").arg(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    askOperator({QMessageBox::Warning, tr("Loading file"), text, QMessageBox::Ok, QMessageBox::NoButton});
}

// Opens by suffix: a .cvn replaces the document, a .dxf is read into the present scene, and
// anything else is tried as a background picture. An empty name asks the operator for the file
// first.
void MainWindow::readDoc(QString name)
{
    if (!m_scene)
        return;
    // Read before any question is shown, since the operator will have released the key by the time
    // a dialog closes. Ctrl selects the plain file dialog instead of the one with a preview.
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    const bool live = m_scene->videoRunning() && m_activeVideo;
    const QString filter = QString::fromLatin1(live ? liveReadFilter : readFilter);
    // A save that was cancelled or failed keeps the document: nothing is read over it.
    if (!live && !askSaveChanges())
        return;

    if (name.isEmpty()) {
        const QString proposal = defaultFilePath(documentsFolder(QStringLiteral("Optrix")),
                                                 getCurrentFileName(), QStringLiteral(".cvn"));
        const QString caption = tr("Select file");
        name = askOperatorOpenFile(caption, proposal, filter, [&]() -> QString {
            if (ctrl)
                return runFileDialog(this, caption, m_dialogDirectory, filter, QFileDialog::ExistingFile).value(0);
            PreviewFileDialog dialog(this, caption, proposal, filter);
            // The dialog becomes Qt's own after construction, which forgets the proposal: given
            // again. Its folder stays shown unless a start folder was chosen.
            dialog.setDirectory(m_dialogDirectory.isEmpty() ? QFileInfo(proposal).absolutePath()
                                                            : m_dialogDirectory);
            dialog.selectFile(QFileInfo(proposal).fileName());
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.resize(1024, 512);
            if (dialog.exec() != QDialog::Accepted)
                return QString();
            return dialog.selectedFiles().value(0);
        });
        // A cancelled dialog ends here, before the scene or the current file has been touched.
        if (name.isEmpty())
            return;
    }

    const QString suffix = lowerSuffix(name);
    if (suffix == QLatin1String("cvn")) {
        FileParser parser;
        // Checked before the scene is cleared, so a file that fails the check leaves the present
        // document as it was.
        if (!parser.checkDocument(name)) {
            warnLoading(name, parser.errorString());
            return;
        }
        // The old document's items must not come back into this one: none is kept for undelete.
        m_scene->selection().clearScene(SceneSelection::Cleared::Forgotten);
        if (!parser.readScene(parser.parsedDocument().documentElement(), m_scene))
            warnLoading(name, parser.errorString());
        m_scene->setMode(QStringLiteral("Select"));
        m_scene->SceneSetCalibration();
        if (m_calibBar)
            m_calibBar->updateUI();
        setCurrentFile(name);
        m_videoFramesSeen = false;
        m_fitSceneToNextFrame = true;
        // The scene now stands for the file just read; with the flag down, saveDoc has nothing to
        // write.
        m_modified = false;
    } else if (suffix == QLatin1String("dxf")) {
        opReadDXF(name);
    } else {
        // On false the warning has already been given and nothing changed, so the current path and
        // the flags must stay as well.
        if (!loadBackgroundImage(name))
            return;
        // A new picture starts a new document: nothing deleted before comes back over it.
        m_scene->selection().clearUndeleteList();
        setCurrentFile(name);
        m_videoFramesSeen = false;
        m_fitSceneToNextFrame = true;
        // The picture is not yet part of a saved document, and saveDoc returns at once unless this
        // is set.
        m_modified = true;
    }
}

void MainWindow::opReadDoc()
{
    readDoc(QString());
}

void MainWindow::openRecentDoc()
{
    // Unlike readDoc, which still accepts overlays then, the recent files are not opened at all
    // while video runs.
    if (m_scene && m_scene->videoRunning())
        return;
    // The path comes from the data that updateRecentFileActions stored, as the action's text holds
    // only a number and the bare file name. Called other than through an action's signal, this
    // does nothing.
    if (auto* action = qobject_cast<QAction*>(sender()))
        readDoc(action->data().toString());
}

void MainWindow::opReadDXF(QString name)
{
    // The overlay does not become the current file: the path and the recent list stay with the
    // document it was read into.
    if (m_scene && !m_scene->readDXF(name))
        warnLoading(name, m_scene->dxfError());
}

void MainWindow::askExistingItems()
{
    if (!m_scene || !m_scene->hasItems())
        return;
    OperatorQuestion question{QMessageBox::Warning, QStringLiteral("WARNING"),
                              tr("There are existing mesure items, what do you want to do?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton};
    const QMap<QMessageBox::StandardButton, QString> texts{{QMessageBox::Yes, tr("clear mesure items")},
                                                           {QMessageBox::No, tr("update image")}};
    // Only an explicit Yes clears the items; any other result keeps them over the new picture.
    if (askOperator(question, texts) == QMessageBox::Yes)
        m_scene->clearItems();
}

// Works in two halves: up to the conversion and the check for a cut file only local objects
// change, and from askExistingItems on the scene, the process bar and the views are updated.
// Anything that can fail belongs in the first half, because callers rely on false meaning that
// nothing changed.
bool MainWindow::loadBackgroundImage(QString name)
{
    // Read before anything is asked or changed: a file that is no picture leaves the work alone.
    QFile opened;
    QString reason;
    if (!RegularFile::openForReading(opened, name, &reason)) {
        warnLoading(name, reason);
        return false;
    }
    QImageReader reader(&opened);
    // The bytes decide and not the suffix, so a JPEG named "scan.png" still opens; the mismatch is
    // reported further down.
    reader.setDecideFormatFromContent(true);
    // Asked before reading: afterwards the reader no longer knows them.
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    const QString content = formatName(QString::fromLatin1(reader.format()));
    QImage image = reader.read();
    if (image.isNull()) {
        // The reader says a picture over its limit is damaged: the operator is told the size.
        warnLoading(name, overAllocationLimit(size, format)
                              ? tr("The picture (%1 x %2 pixels) is larger than the %3 MB limit")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(QImageReader::allocationLimit())
                              : reader.errorString());
        return false;
    }
    // Brings every picture to one pixel layout, whatever its file held, before the process bar and
    // the scene receive it.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QString named = formatName(lowerSuffix(name));
    // Tested while the file is still open and after the decoder has finished with it, because the
    // test moves the read position.
    const bool cutShort = content == QLatin1String("jpeg") && jpegCutShort(&opened);

    askExistingItems();
    if (m_processBar)
        m_processBar->setCurrentImage(image);
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    m_scene->resetSelection();
    m_scene->setMode(QStringLiteral("Select"));
    if (m_mainView)
        m_mainView->resetScale();
    if (m_alternateViewWindow)
        m_alternateViewWindow->resetScale();
    // Only a suffix that names another readable format is worth a note: "scan.png" holding a JPEG
    // gets one, while "photo.jpg" (both sides become "jpeg") and "scan.dat" (no image format) do
    // not.
    if (!content.isEmpty() && content != named
        && QImageReader::supportedImageFormats().contains(named.toLatin1()))
        showStatus(tr("%1 is in the %2 format, not %3 as its name says: opened as %2")
                       .arg(QFileInfo(name).fileName(), content.toUpper(), named.toUpper()));
    // Its made-up rows look like picture: a measure on them would be wrong.
    if (cutShort)
        askOperator({QMessageBox::Warning, tr("Loading file"),
                     tr("%1 is incomplete: the end of the picture is missing, and its lower part is "
                        "made up by the decoder")
                         .arg(name),
                     QMessageBox::Ok, QMessageBox::NoButton});
    return true;
}

// ---- importing --------------------------------------------------------------------------------------

void MainWindow::importDoc(QString name)
{
    // Unlike readDoc, this neither asks about unsaved changes nor clears the scene, and the
    // current file keeps its path. Names with another suffix are ignored without a message.
    if (!m_scene || lowerSuffix(name) != QLatin1String("cvn"))
        return;
    FileParser parser;
    // Set before the parser is given the file, so that both the check and the reading run in
    // import mode.
    parser.importMode = true;
    if (!parser.checkDocument(name)) {
        warnLoading(name, parser.errorString());
        return;
    }
    if (!parser.readScene(parser.parsedDocument().documentElement(), m_scene))
        warnLoading(name, parser.errorString());
    // With video running, frames count as already seen, a condition opSaveDoc tests before it
    // saves without a dialog.
    m_videoFramesSeen = m_scene->videoRunning();
    m_fitSceneToNextFrame = true;
    m_modified = true;
}

void MainWindow::importDoc()
{
    if (!m_scene)
        return;
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        guiCVNdialogImport();
        return;
    }
    const QString proposal = defaultFilePath(documentsFolder(QStringLiteral("Optrix")), getCurrentFileName(),
                                             QStringLiteral(".cvn"));
    const QString name
        = askOperatorOpenFile(tr("Select file"), proposal, QStringLiteral("Document-Image ( (*cvn)"));
    if (!name.isEmpty())
        importDoc(name);
}

// ---- saving documents -------------------------------------------------------------------------------

void MainWindow::saveDoc(QString name)
{
    // An unmodified document is skipped without a word; a command that must write in any case
    // raises m_modified first, as opSaveDoc and opInstantSave do.
    if (!m_scene || !m_modified)
        return;
    if (name.isEmpty()) {
        name = askOperatorSaveFile(
            this, tr("Select Doc"),
            defaultFilePath(m_userSettings.docPath, getCurrentFileName(), QStringLiteral(".cvn")),
            tr("Document files (*.cvn)"));
        // After a cancel m_modified stays set, which shows that the document is still unsaved; the
        // failure exit below leaves it set too.
        if (name.isEmpty())
            return;
    }
    // The suffix is added and not exchanged: "plate.v2" becomes "plate.v2.cvn", while "plate.CVN"
    // stays as typed.
    if (lowerSuffix(name) != QLatin1String("cvn"))
        name += QStringLiteral(".cvn");
    FileParser parser;
    if (!parser.saveDocument(name, m_scene)) {
        askOperator({QMessageBox::Warning, tr("Saving Document"),
                     tr("Error saving Document file %1").arg(name), QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    // Reached only after a successful write. The file must exist by now, since setCurrentFile
    // refreshes the recent list, which drops paths that do not exist.
    setCurrentFile(name);
    m_modified = false;
}

void MainWindow::opSaveDoc()
{
    if (!m_scene)
        return;
    m_scene->SceneClearLasso();
    // The Save command always writes, even when the lasso was the only change or there was none.
    m_modified = true;
    // With live frames seen, video running and the second display open, the document goes under
    // the next free number without a dialog.
    if (m_videoFramesSeen && m_secondWindow && m_scene->videoRunning())
        opInstantSave();
    else
        saveDoc(QString());
}

void MainWindow::opInstantSave()
{
    m_modified = true;
    // The counter is shared with opInstantSaveImage, so documents and images draw their numbers
    // from one sequence.
    saveDoc(nextFreeName(m_userSettings.docPath, tr("untitled"), QStringLiteral(".cvn"), m_untitledCounter));
}

QString MainWindow::nextFreeName(const QString& folder, const QString& stem, const QString& suffix,
                                 int& counter)
{
    QString path;
    // A number whose file exists (from an earlier run, or written by hand) is skipped, never replaced.
    for (;; ++counter) {
        path = defaultFilePath(folder, stem + QString::number(counter), suffix);
        if (!QFileInfo::exists(path))
            break;
    }
    // Moves past the number just given: with the counter at 3 and files 3 and 4 present, the
    // result carries 5 and the counter becomes 6. Nothing is reserved on disk, and a number whose
    // write fails later is not offered again in this run.
    ++counter;
    return path;
}

// ---- saving images ----------------------------------------------------------------------------------

bool MainWindow::writeImageFile(const QImage& image, const QString& path)
{
    const QString suffix = lowerSuffix(path);
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The suffix chooses the encoder; both JPEG spellings are brought to one name.
    QImageWriter writer(&buffer, jpeg ? QByteArray("jpg") : suffix.toLatin1());
    // DevExtendFlags is used here as the JPEG quality; other formats keep the writer's default.
    if (jpeg)
        writer.setQuality(m_userSettings.DevExtendFlags);
    QString reason;
    // The steps form a chain in which the first failure sets the reason. The target is touched
    // only in the last step, once the whole picture has been encoded in memory.
    if (image.isNull())
        reason = tr("There is no image.");
    else if (suffix.isEmpty() || !writer.write(image))
        reason = writer.errorString();
    else if (!SafeSave::writeFile(path, bytes))
        reason = tr("The file could not be written.");
    // An empty reason is the sign of success, so a failure branch added above must leave a text.
    if (reason.isEmpty())
        return true;
    askOperator({QMessageBox::Warning, tr("Saving Image"),
                 tr("Error saving image file %1").arg(path) + QLatin1Char('\n') + reason, QMessageBox::Ok,
                 QMessageBox::NoButton});
    return false;
}

void MainWindow::saveImage(QString name)
{
    if (!m_scene)
        return;
    if (name.isEmpty()) {
        name = askOperatorSaveFile(
            this, tr("Select Image"),
            defaultFilePath(m_userSettings.imagePath, getCurrentFileName(), m_userSettings.ImageExt),
            tr("Document files (*.png *jpg *jpeg *tif *tiff *bmp)"));
        if (name.isEmpty())
            return;
    }
    if (!writeImageFile(m_scene->getFlattenQImage(), name))
        return;
    // The path is made current before the signal, so a receiver that asks the window for it gets
    // the new one. m_modified is left alone: a flattened picture does not save the document's
    // items.
    setCurrentFile(name);
    emit fileSaved(name);
}

void MainWindow::saveImage_Ex()
{
    saveImage(QString());
}

void MainWindow::opInstantSaveImage()
{
    m_modified = true;
    saveImage(
        nextFreeName(m_userSettings.imagePath, tr("untitled"), m_userSettings.ImageExt, m_untitledCounter));
}

void MainWindow::opInstantSaveImage(QImage* image)
{
    m_modified = true;
    // The name is taken before the image is tested, so a null image uses up a number too.
    const QString path = nextFreeName(m_userSettings.imagePath, tr("snapshot"), m_userSettings.ImageExt,
                                      m_instantSnapshotCounter);
    if (!image || !writeImageFile(*image, path))
        return;
    setCurrentFile(path);
    emit fileSaved(path);
}

void MainWindow::opSnapshot(QImage* image)
{
    m_modified = true;
    const QString path = nextFreeName(m_snapshotFolder, tr("snap"), m_userSettings.ImageExt, m_snapCounter);
    // nextFreeName leaves the counter one past the number it used: for "snap7" it stands at 8, and
    // 7 is reported.
    const long number = m_snapCounter - 1;
    if (!image || !writeImageFile(*image, path))
        return;
    // Snapshots are announced but do not become the current file, so a series of them leaves the
    // title and the recent list alone.
    emit fileSaved(path);
    emit snapshotSaved(number, path);
}

// ---- current and recent files -----------------------------------------------------------------------

void MainWindow::setCurrentFile(QString path)
{
    m_currentFilePath = path;
    // An empty path means that there is no current file; the recent list is then left as it is.
    if (!path.isEmpty()) {
        // Removing before prepending moves a known path to the front instead of listing it twice.
        m_recentFileList.removeAll(path);
        m_recentFileList.prepend(path);
        updateRecentFileActions();
        addFileDialogSidebarFolder(path);
    }
    adjustWindowTitle();
}

QString MainWindow::getCurrentFilePath()
{
    return m_currentFilePath;
}

void MainWindow::updateRecentFileActions()
{
    // Paths whose file is gone leave the list itself and not just the menu, so they do not return
    // if the file does.
    m_recentFileList.erase(std::remove_if(m_recentFileList.begin(), m_recentFileList.end(),
                                          [](const QString& path) { return !QFileInfo::exists(path); }),
                           m_recentFileList.end());
    // The list may hold more than five paths; only the first five are shown.
    for (int i = 0; i < 5; ++i) {
        QAction* action = m_recentFileActions[i];
        if (!action)
            continue;
        if (i < m_recentFileList.size()) {
            const QString& path = m_recentFileList.at(i);
            // The ampersand makes the digit the menu's access key. The file name is filled in
            // last, so a "%1" inside it is not taken for a placeholder.
            action->setText(tr("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
            action->setData(path);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

// ---- the file dialogs' side bar ---------------------------------------------------------------------

void MainWindow::initFileDialogSidebar()
{
    // Cleared first: from here on addFileDialogSidebarFolder adds to this list instead of starting
    // the fill again.
    m_sidebarPending = false;
    // Starts from an empty list, so the side bar is replaced whole, including folders that
    // addFileDialogSidebarFolder had added.
    QList<QUrl> urls;
    // The user's folders come first; a system folder equal to one of them is then not repeated
    // below.
    appendFolderOnce(urls, m_userSettings.docPath);
    appendFolderOnce(urls, m_userSettings.imagePath);
    appendFolderOnce(urls, m_userSettings.userPath);
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
                          QStandardPaths::MoviesLocation, QStandardPaths::DesktopLocation})
        appendFolderOnce(urls, QStandardPaths::writableLocation(location));
    setSidebarUrls(urls);
}

void MainWindow::addFileDialogSidebarFolder(QString path)
{
    // The fill for this start replaces the whole list, so it has to run before the folder is
    // added; coming later it would drop the folder again.
    if (m_sidebarPending)
        initFileDialogSidebar();
    const QString folder = QFileInfo(path).absolutePath();
    if (sameFolder(folder, m_userSettings.docPath) || sameFolder(folder, m_userSettings.imagePath)
        || sameFolder(folder, m_userSettings.userPath))
        return;
    QList<QUrl> urls = sidebarUrls();
    const qsizetype before = urls.size();
    appendFolderOnce(urls, folder);
    // Written back only when the folder was new, which spares making a second dialog just to store
    // the same list.
    if (urls.size() != before)
        setSidebarUrls(urls);
}
