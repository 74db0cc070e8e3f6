/*
 * Lists the pictures of a set of folders as thumbnails and compares the chosen one with the
 * scene's underlay. Scanning fills pathList and nameList, whose indices match the rows of the list
 * widget; opening, renaming, deleting and comparing rely on that match. A reload asked for while
 * the page is hidden waits in reloadPending until it is shown. onCompare() sends the library
 * picture and the underlay to the method chosen in the menu, which adds items to the scene or
 * replaces the underlay. Objects measured for the similarity search are kept until the choice of
 * picture changes.
 */
#include "toolbarimages.h"

#include "framework/abstractbaseitem.h"
#include "detections/comparison.h"
#include "detections/picturecomparison.h"
#include "cvprocessing.h"
#include "imagelibrary.h"
#include "imagelibraryhost.h"
#include "scene/itemidcounter.h"
#include "detections/matching.h"
#include "processingfactory.h"
#include "regularfile.h"
#include "scene/askoperator.h"
#include "scene/mesurescene.h"
#include "toolbarprocess.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

#include <algorithm>

namespace {

// Created on first use and returned by reference, so the setter and askFolder() share one asker
// for all pages. It is empty until set, and the real dialog is used then.
ToolbarImages::FolderAsker &folderAsker()
{
    static ToolbarImages::FolderAsker asker;
    return asker;
}

ToolbarImages::NameAsker &nameAsker()
{
    static ToolbarImages::NameAsker asker;
    return asker;
}

QString askFolder(const QString &title, const QString &start)
{
    if (folderAsker())
        return folderAsker()(title, start);
    return runFolderDialog(nullptr, title, start);
}

// The return value tells whether the name was accepted. On a cancel the dialog still writes to
// answer, so a caller must test the result first.
bool askName(const QString &title, const QString &label, const QString &text, QString *answer)
{
    if (nameAsker())
        return nameAsker()(title, label, text, answer);
    bool ok = false;
    *answer = QInputDialog::getText(nullptr, title, label, QLineEdit::Normal, text, &ok);
    return ok;
}

void warn(const QString &title, const QString &text)
{
    askOperator({QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

// Records handed to item creation or processing start here, so that their size field is filled in.
_AUTOPOINTPARAMS freshRecord()
{
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    return record;
}

} // namespace

void ToolbarImages::setFolderAsker(FolderAsker asker)
{
    folderAsker() = std::move(asker);
}

void ToolbarImages::setNameAsker(NameAsker asker)
{
    nameAsker() = std::move(asker);
}

ToolbarImages::ToolbarImages(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene,
                             ImageLibraryHost *host)
    : DockToolBar(parent)
    , DockPage(pageIndex, view, scene)
    , m_host(host)
{
    // Must come first: fillDefaultFolders() below already calls m_host without a null check.
    m_host = givenOrOwn(m_host, m_ownHost);
    setupUi(this);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting would move rows away from their entries in pathList and nameList, and a click would
    // then act on another file.
    listWidget->setSortingEnabled(false);
    listWidget->setAcceptDrops(false);
    listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    // Thumbnails are decoded at up to 200 pixels: sharp at this size up to a pixel ratio of 2.
    listWidget->setIconSize(QSize(100, 100));

    toolButtonOPEN->setToolTip(tr("open Images Directory"));
    toolButtonDELETE->setToolTip(tr("cleanup"));
    toolButtonPIXMAP->setToolTip(tr("create PixmapItem"));
    toolButtonCOMPARE->setToolTip(tr("compare with Image"));
    connect(toolButtonOPEN, &QToolButton::pressed, this, &ToolbarImages::onRead);
    connect(toolButtonDELETE, &QToolButton::pressed, this, &ToolbarImages::onCleanUp);
    connect(toolButtonPIXMAP, &QToolButton::pressed, this, &ToolbarImages::onPixmap);
    connect(toolButtonCOMPARE, &QToolButton::pressed, this, &ToolbarImages::onCompare);
    connect(listWidget, &QListWidget::customContextMenuRequested, this, &ToolbarImages::ListMenuRequested);
    connect(listWidget, &QListWidget::itemClicked, this, &ToolbarImages::iClicked);
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &ToolbarImages::iDoubleClicked);
    // A model of another image must not answer for the current one, however the row changed.
    connect(listWidget, &QListWidget::currentRowChanged, this, &ToolbarImages::forgetModel);
    toolButtonCOMPARE->setEnabled(false);
    toolButtonCOMPARE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolButtonCOMPARE, &QToolButton::customContextMenuRequested, this, &ToolbarImages::MenuRequestedCOMPARE);

    // Only notes the folders. Their files are read later, by reloadLibrary().
    fillDefaultFolders();
    updateUI();
}

// The child widgets are still alive in this body, as QWidget deletes them afterwards, so the list
// and the buttons can still be reached.
ToolbarImages::~ToolbarImages()
{
    onCleanUp();
}

void ToolbarImages::fillDefaultFolders()
{
    addFolders({m_host->imageFolder(), m_host->userFolder()});
}

void ToolbarImages::addFolders(const QStringList &more)
{
    // A folder listed twice would be scanned twice, its second scan finding the list already full.
    const auto same = [](const QString &a, const QString &b) {
        // Separators and redundant parts are evened out for the comparison only: "C:/Pictures/"
        // and "C:/Pictures" count as one folder. Case still counts, and the path is stored as it
        // was given.
        return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
    };
    for (const QString &folder : more) {
        if (folder.isEmpty())
            continue;
        // Entries added earlier in this loop are compared as well, so an image folder equal to the
        // user folder is listed once.
        if (std::none_of(folders.cbegin(), folders.cend(), [&](const QString &held) { return same(held, folder); }))
            folders << folder;
    }
}

void ToolbarImages::updateUI()
{
    const bool any = !nameList.isEmpty();
    toolButtonPIXMAP->setEnabled(any);
    toolButtonCOMPARE->setEnabled(any);
}

// Drops folders the operator added by hand and asks the host for the defaults again, so a changed
// setting takes effect. A hidden page keeps the request and reloads when it is shown.
void ToolbarImages::restart()
{
    onCleanUp();
    fillDefaultFolders();
    reloadPending = true;
    if (isVisible())
        reloadLibrary();
}

void ToolbarImages::tabSelectionChanged(int index)
{
    enterOrLeave(index);
}

void ToolbarImages::_fileSaved(QString path)
{
    reloadPending = false;
    const QString folderName = QFileInfo(path).dir().dirName();
    for (const QString &folder : std::as_const(folders)) {
        // Only the name of the saved file's directory is looked for, anywhere in the listed path
        // and ignoring case: saving /data/Shots/a.png searches for "Shots" and also matches
        // /home/shots/old.
        if (folder.contains(folderName, Qt::CaseInsensitive)) {
            reloadPending = true;
            break;
        }
    }
    if (reloadPending && isVisible())
        reloadLibrary();
}

void ToolbarImages::VideovalueChange(void *, QString name, QVariant)
{
    if (name != QLatin1String("FILEOPERATION"))
        return;
    // A visible page starts over at once. A hidden one is only flagged and keeps its present list
    // until it is shown.
    if (isVisible()) {
        restart();
        updateUI();
    } else {
        reloadPending = true;
    }
    m_host->updateRecentFileActions();
}

void ToolbarImages::onSelectedFromTab()
{
    // Catches up on a change that arrived while the page was hidden.
    if (reloadPending)
        reloadLibrary();
}

void ToolbarImages::onUnSelectedFromTab()
{
}

void ToolbarImages::videoStarted(void *, cameraInfos *)
{
    // While video runs a double click must not open a document. The flag below also stops
    // onShapeCompare(), which would replace the underlay.
    disconnect(listWidget, &QListWidget::itemDoubleClicked, this, &ToolbarImages::iDoubleClicked);
    videoRunning = true;
}

void ToolbarImages::videoStopped(void *)
{
    // The constructor has already made this connection. Without UniqueConnection, a stop with no
    // start before it would connect twice and open the document twice for each double click.
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &ToolbarImages::iDoubleClicked, Qt::UniqueConnection);
    videoRunning = false;
}

// Returns false only when the list was full before this folder, which tells reloadLibrary() to
// stop. A folder that was cut short still returns true, since part of it may have been added.
bool ToolbarImages::scanFolder(const QString &folder)
{
    switch (imagelibrary::scanFolder(folder, m_host->imagesInList(), pathList, nameList)) {
    case imagelibrary::ScanOutcome::Full:
        warn(tr("Scanning"), tr("max number of files already reached"));
        return false;
    case imagelibrary::ScanOutcome::Truncated: warn(tr("Scanning"), tr("max number of files has been reached")); break;
    case imagelibrary::ScanOutcome::Added: break;
    }
    return true;
}

QListWidgetItem *ToolbarImages::newRow(const QString &name, const QString &path)
{
    // Passing the list widget appends the row at the end and gives the widget ownership of it.
    auto *item = new QListWidgetItem(name, listWidget);
    // A picture that cannot be decoded still gets its row, without an icon; skipping it would
    // shift the rows after it against pathList.
    const QImage thumb = imagelibrary::thumbnail(path);
    if (!thumb.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(thumb)));
    item->setToolTip(name);
    return item;
}

void ToolbarImages::rebuildThumbnails()
{
    listWidget->clear();
    // Needs nameList and pathList to be of equal length. Each thumbnail is read from its file
    // again, so the cost grows with the whole list.
    for (qsizetype i = 0; i < nameList.size(); ++i)
        newRow(nameList.at(i), pathList.at(i));
}

void ToolbarImages::reloadLibrary()
{
    // Override cursors are stacked, so each set needs its restore: a return added between here and
    // the end would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reloadPending = false;
    listWidget->clear();
    // The height never falls below the list's minimum: a page bottom of 500 gives 404, while a
    // bottom of 150 with a minimum of 70 gives 70, not 54.
    listWidget->resize(listWidget->width(), std::max(geometry().bottom() - 96, listWidget->minimumHeight()));
    // Reached after a cleanup, or when the host named no folder earlier. The user folder is asked
    // for again, as it may have been set since.
    if (folders.isEmpty()) {
        if (!m_host->userFolder().isEmpty()) {
            folders << m_host->userFolder();
            scanFolder(folders.constLast());
        }
    } else {
        for (const QString &folder : std::as_const(folders)) {
            // Stopping at the first full list shows the warning once instead of once for each
            // folder left.
            if (!folder.isEmpty() && !scanFolder(folder))
                break;
        }
    }
    rebuildThumbnails();
    updateUI();
    QApplication::restoreOverrideCursor();
}

void ToolbarImages::onRead()
{
    const QString folder = askFolder(tr("Select Directory"), m_host->userFolder());
    // An empty answer is a cancelled dialog. A folder already listed under the same text is not
    // scanned again.
    if (folder.isEmpty() || folders.contains(folder))
        return;
    folders << folder;
    // Only the new folder is scanned and its files join those already listed. The folder stays in
    // the list, so later reloads include it until a cleanup or restart.
    scanFolder(folder);
    rebuildThumbnails();
    updateUI();
}

void ToolbarImages::onMapper(int)
{
    // Kept for the slot order; the page maps no signal.
}

// With no row selected currentRow() is -1 and the first entry stands in for it. The result is 0
// for an empty list too, so callers check pathList first or read it with value().
int ToolbarImages::currentEntry() const
{
    return std::max(listWidget->currentRow(), 0);
}

void ToolbarImages::onPixmap()
{
    MesureScene *s = scene();
    if (!s || pathList.isEmpty())
        return;
    _AUTOPOINTPARAMS record = freshRecord();
    // For this item the record's text carries the picture's path and its point the centre of the
    // scene.
    record.text = pathList.value(currentEntry());
    record.point = s->sceneRect().center();
    AbstractBaseItem *item = sceneToolCreate(QStringLiteral("PixmapItem"), nullptr, nextItemId(), &record);
    if (!item)
        return;
    s->fixUpPrimitive(item);
    s->addPrimitive(item);
    // The scene goes back to selection so that the new picture can be moved at once.
    s->resetSelection();
    s->setMode(QStringLiteral("Select"));
}

// Empties the page only: the files on disk are not touched. The folders go as well, so a later
// reload starts from the user folder unless new ones are added.
void ToolbarImages::onCleanUp()
{
    listWidget->clear();
    pathList.clear();
    nameList.clear();
    folders.clear();
    updateUI();
}

void ToolbarImages::iClicked(QListWidgetItem *)
{
    // Clicking the row that is already current changes no row and so sends no currentRowChanged();
    // this still drops the model, and the next search measures the picture again.
    forgetModel();
}

void ToolbarImages::iDoubleClicked(QListWidgetItem *)
{
    forgetModel();
    if (!scene() || videoRunning || pathList.isEmpty())
        return;
    m_host->readDoc(pathList.value(currentEntry()));
}

// An empty modelObjects is the sign that there is no model. The other model lists may stay as they
// are, since runShapeArea() clears them before they are filled again.
void ToolbarImages::forgetModel()
{
    modelObjects.clear();
}

void ToolbarImages::fillListMenu(QMenu *menu)
{
    // The values are the choices applyListChoice() understands: 0 renames and 1 deletes.
    for (const auto &[text, value] : {std::pair{tr("rename"), 0}, std::pair{tr("delete"), 1}}) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(value);
    }
}

void ToolbarImages::applyListChoice(int choice)
{
    if (pathList.isEmpty())
        return;
    // Keeps the row inside the list, because renameEntry() and deleteEntry() read it with at(),
    // which allows no index out of range.
    const int row = std::min<int>(currentEntry(), int(pathList.size()) - 1);
    if (choice == 0)
        renameEntry(row);
    else if (choice == 1)
        deleteEntry(row);
}

void ToolbarImages::ListMenuRequested(const QPoint &)
{
    QMenu menu;
    fillListMenu(&menu);
    // exec() returns null when the menu is dismissed, and nothing is done then.
    if (QAction *chosen = menu.exec(QCursor::pos()))
        applyListChoice(chosen->data().toInt());
}

// The file is renamed first and the lists change only after that worked, so a refusal or failure
// leaves the entry as it was. The renamed entry moves to the end: renaming row 1 of 4 makes it row
// 3.
void ToolbarImages::renameEntry(int row)
{
    const QString path = pathList.at(row);
    QString typed;
    // baseName() stops at the first dot, so "cell.v2.png" proposes "cell".
    if (!askName(tr("Path"), tr("Enter New Name"), QFileInfo(path).baseName(), &typed))
        return;
    QString reason;
    const QString target = imagelibrary::renamedPath(path, typed, &reason);
    if (target.isEmpty()) {
        warn(tr("rename"), tr("%1 cannot be renamed to \"%2\": %3").arg(QFileInfo(path).fileName(), typed, reason));
        return;
    }
    // QFile::rename() does not overwrite: it fails when the target already exists.
    if (!QFile::rename(path, target)) {
        warn(tr("rename"), tr("%1 could not be renamed").arg(QFileInfo(path).fileName()));
        return;
    }
    // takeItem() hands the row over to the caller, so it has to be deleted here. The same index
    // must then leave both lists to keep them in step with the rows.
    delete listWidget->takeItem(row);
    pathList.removeAt(row);
    nameList.removeAt(row);
    pathList << target;
    nameList << typed;
    newRow(typed, target);
}

void ToolbarImages::deleteEntry(int row)
{
    const QString path = pathList.at(row);
    // No is the default button, as QFile::remove() deletes the file itself and not just its entry.
    const QMessageBox::StandardButton answer
        = askOperator({QMessageBox::Question, tr("delete"), tr("Delete %1 ?").arg(QFileInfo(path).fileName()),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    if (!QFile::remove(path)) {
        warn(tr("delete"), tr("%1 could not be deleted").arg(QFileInfo(path).fileName()));
        return;
    }
    delete listWidget->takeItem(row);
    pathList.removeAt(row);
    nameList.removeAt(row);
    // The last entry may just have gone, and the buttons must then be disabled.
    updateUI();
    m_host->updateRecentFileActions();
}

// ---- comparison ----

void ToolbarImages::fillCompareMenu(QMenu *menu)
{
    // The value is both the compareMode that is stored and the case onCompare() switches on, so
    // the two must change together. The tick shows the mode in force.
    const auto add = [this, menu](const QString &text, int value) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(value == compareMode);
        action->setData(value);
    };
    add(tr("matching"), 0);
    add(tr("similarity"), 5);
    add(tr("scaled similarity"), 6);
    menu->addSeparator();
    add(tr("adjust points"), 1);
    add(tr("adjust filter points"), 2);
    menu->addSeparator();
    add(tr("adjust 2Images"), 3);
    add(tr("adjust filter 2Images"), 4);
}

void ToolbarImages::applyCompareChoice(int mode)
{
    compareMode = mode;
}

void ToolbarImages::MenuRequestedCOMPARE(const QPoint &)
{
    QMenu menu;
    fillCompareMenu(&menu);
    if (QAction *chosen = menu.exec(QCursor::pos()))
        applyCompareChoice(chosen->data().toInt());
}

void ToolbarImages::onCompare()
{
    // The default branch serves mode 0, plain matching. Modes 1 to 4 differ in pairs by the filter
    // flag; the flag passed for 5 and 6 is not used.
    switch (compareMode) {
    case 1: onPointsCompare(false); break;
    case 2: onPointsCompare(true); break;
    case 3: onShapeCompare(false); break;
    case 4: onShapeCompare(true); break;
    case 5: onSimilarity(true); break;
    case 6: onXSimilarity(true); break;
    default: compareMatching(); break;
    }
}

// An empty list gives a null image, which callers take as nothing to compare. Both this picture
// and the underlay pass through comparable(), so they reach the comparison in the same form.
QImage ToolbarImages::libraryImage() const
{
    if (pathList.isEmpty())
        return QImage();
    return picturecomparison::comparable(RegularFile::readImage(pathList.value(currentEntry())));
}

QImage ToolbarImages::sceneImage() const
{
    MesureScene *s = scene();
    return s ? picturecomparison::comparable(s->getUnderlayImage()) : QImage();
}

// Results are in underlay pixels; the items lie in the scene.
QPointF ToolbarImages::sceneOffset() const
{
    MesureScene *s = scene();
    return s ? s->getUnderlayOffset() : QPointF();
}

AbstractBaseItem *ToolbarImages::createItem(const QString &name, _AUTOPOINTPARAMS &record) const
{
    return sceneToolCreate(name, nullptr, nextItemId(), &record);
}

// A new item joins the scene with its results row once it ends its edition; otherwise it goes.
void ToolbarImages::keepFinished(AbstractBaseItem *item) const
{
    if (!item)
        return;
    // Until addPrimitive() the item belongs to this method, so one that does not finish its
    // edition has to be deleted here.
    if (!item->endEdition()) {
        delete item;
        return;
    }
    // The scene is not checked: callers get here only after sceneImage() gave a picture, which it
    // cannot do without a scene.
    scene()->addPrimitive(item);
    emit scene()->addRow(item);
}

void ToolbarImages::compareMatching()
{
    QImage library = libraryImage();
    QImage underlay = sceneImage();
    // The difference is taken between the two pictures directly, so unlike the other methods this
    // one needs them to be of equal size.
    if (library.isNull() || underlay.isNull() || library.size() != underlay.size())
        return;
    _AUTOPOINTPARAMS record = freshRecord();
    ImageAbsDiff(underlay, library, record.firstPoints, record.points, 192.0);
    const qsizetype n = std::min<qsizetype>(m_host->detectionLimits().maxObjects, record.firstPoints.size());
    // A copy is needed because record.points is overwritten for each polygon below, while the full
    // list is still being cut up.
    const QList<QPointF> all = record.points;
    const QPointF offset = sceneOffset();
    qsizetype next = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The y of each first point is the number of outline points of that shape, and the
        // outlines lie one after another. Counts of 4 and 3 give points 0 to 3 and then 4 to 6; if
        // only 6 points exist, 4 + 3 exceeds them and the loop stops after the first shape.
        const qsizetype k = qsizetype(record.firstPoints.at(i).y());
        if (k < 0 || next + k > all.size())
            break;
        record.points = all.mid(next, k);
        next += k;
        for (QPointF &p : record.points)
            p += offset;
        keepFinished(createItem(QStringLiteral("PolygonShapeItem"), record));
    }
}

void ToolbarImages::onPointsCompare(bool filter)
{
    QImage library = libraryImage();
    QImage underlay = sceneImage();
    if (library.isNull() || underlay.isNull())
        return;
    QList<QPointF> scenePoints, libraryPoints, corners;
    // A failed match and one without points end alike, with the scene unchanged.
    if (!MatchBRISKPoints(underlay, library, scenePoints, libraryPoints, corners, 0, 60, 4, 1.0f, filter)
        || scenePoints.isEmpty())
        return;
    const QPointF offset = sceneOffset();
    for (const QPointF &p : std::as_const(scenePoints)) {
        _AUTOPOINTPARAMS record = freshRecord();
        record.point = p + offset;
        keepFinished(createItem(QStringLiteral("PointItem"), record));
    }
}

void ToolbarImages::onShapeCompare(bool filter)
{
    // The match picture replaces the underlay, which live video owns meanwhile.
    if (videoRunning)
        return;
    QImage library = libraryImage();
    QImage underlay = sceneImage();
    if (library.isNull() || underlay.isNull())
        return;
    const QImage result = MatchBRISK(underlay, library, 0, 60, 4, 1.0f, filter);
    // A null result leaves the present underlay in place. The new picture is set at the scene's
    // origin, whatever offset the old one had.
    if (!result.isNull())
        scene()->setUnderlayImage(&result, QPointF(0, 0));
}

void ToolbarImages::runShapeArea(QImage &image, _AUTOPOINTPARAMS &record, QList<QPointF> &objects,
                                 QList<QPointF> &points, QList<QColor> &colours, QList<_mesuresObjet> &measured)
{
    // The outputs are emptied before anything can fail, so a caller that finds objects empty knows
    // there is no result, never one left from an earlier run.
    objects.clear();
    points.clear();
    colours.clear();
    measured.clear();
    record = freshRecord();
    const ProcessHost::CalibrationValues calibration = m_host->calibrationValues();
    const ProcessHost::DetectionLimits limits = m_host->detectionLimits();
    // The calibration and limits are read from the host at each run and travel in record.values,
    // which onSimilarity() later uses to work out the areas.
    record.values.insert(QStringLiteral("CALIBRATIONUNIT"), calibration.unit);
    record.values.insert(QStringLiteral("CALIBRATIONPIXEL"), calibration.pixel);
    record.values.insert(QStringLiteral("MINAREA"), double(limits.minArea));
    record.values.insert(QStringLiteral("MAXOBJETS"), double(limits.maxObjects));
    record.values.insert(QStringLiteral("MAXFORMLIMIT"), limits.maxFormLimit);
    record.values.insert(QStringLiteral("MINFORMLIMIT"), limits.minFormLimit);
    QImage companion(image.size(), QImage::Format_Indexed8);
    // An Indexed8 image holds indices only, so it needs a colour table before its pixels mean a
    // grey level.
    companion.setColorTable(grayColorTable);
    std::unique_ptr<cvProcessing> processing(processingCreate(QStringLiteral("ShapeArea"), this, nullptr));
    if (!processing)
        return;
    // The objects and their points come back in separate lists; objectPoints() later joins them by
    // object index.
    processing->Operate(image, companion, colours, objects, points, measured, record.values, &record);
}

void ToolbarImages::buildSimilarityModel()
{
    m_host->showStatus(QStringLiteral("setModel"));
    modelObjects.clear();
    modelPoints.clear();
    // A missing picture leaves modelObjects empty, and onSimilarity() stops on that.
    QImage library = libraryImage();
    if (library.isNull())
        return;
    runShapeArea(library, modelRecord, modelObjects, modelPoints, modelColours, modelMeasured);
}

// The caller must make sure there is a scene. Unlike keepFinished(), this does not end an edition
// or discard the item.
void ToolbarImages::addSimilarityPolygon(_AUTOPOINTPARAMS &record) const
{
    MesureScene *s = scene();
    // The polygon measures its own outline: no pixel area is handed to it.
    if (AbstractBaseItem *item = createItem(QStringLiteral("PolygonShapeItem"), record)) {
        s->fixUpPrimitive(item);
        s->addPrimitive(item);
        // Measured before the row is announced, so that the results table finds values in the
        // item.
        item->computeMesures(static_cast<void *>(nullptr));
        emit s->addRow(item);
    }
    s->resetSelection();
    s->setMode(QStringLiteral("Select"));
}

void ToolbarImages::onSimilarity(bool)
{
    if (!scene())
        return;
    // The model is built once and used for further searches until forgetModel() empties it. The
    // second test below is needed because the picture may hold no object.
    if (modelObjects.isEmpty())
        buildSimilarityModel();
    if (modelObjects.isEmpty())
        return;
    QImage underlay = sceneImage();
    if (underlay.isNull())
        return;
    _AUTOPOINTPARAMS record;
    QList<QPointF> objects, points;
    QList<QColor> colours;
    QList<_mesuresObjet> measured;
    runShapeArea(underlay, record, objects, points, colours, measured);
    if (objects.isEmpty())
        return;
    // Each side's areas use the values recorded when it was measured, so a model kept from earlier
    // is not read with a newer calibration.
    const QList<int> paired
        = imagelibrary::pairByArea(picturecomparison::areas(modelObjects, modelRecord.values),
                                   picturecomparison::areas(objects, record.values));
    if (paired.isEmpty())
        return;
    const QPointF offset = sceneOffset();
    // The indices refer to the underlay's objects, not the model's: a result of 2 and 0 draws the
    // third object and then the first.
    for (int m : paired) {
        record.points = picturecomparison::objectPoints(objects, points, m);
        for (QPointF &p : record.points)
            p += offset;
        addSimilarityPolygon(record);
    }
}

void ToolbarImages::onXSimilarity(bool)
{
    if (!scene())
        return;
    QImage library = libraryImage();
    QImage underlay = sceneImage();
    if (library.isNull() || underlay.isNull())
        return;
    QList<QPointF> objects, points;
    QList<_mesuresObjet> measured;
    QMap<QString, double> values;
    // Works on both pictures at once, so no stored model is used or changed here.
    if (!similarity(library, underlay, objects, points, measured, values, 0.009, 0.05, 0, 3))
        return;
    _AUTOPOINTPARAMS record = freshRecord();
    const QPointF offset = sceneOffset();
    // Each object returned is drawn, with no pairing by area. The record is reused and only its
    // points are replaced on each pass.
    for (qsizetype k = 0; k < objects.size(); ++k) {
        record.points = picturecomparison::objectPoints(objects, points, k);
        for (QPointF &p : record.points)
            p += offset;
        addSimilarityPolygon(record);
    }
}
