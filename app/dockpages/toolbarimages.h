#pragma once

#include "autopointparams.h"
#include "dockpage.h"
#include "docktoolbar.h"
#include "mesuresobjet.h"
#include "ui_imgtemplate.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class AbstractBaseItem;
class ImageLibraryHost;
class MesureScene;
class QMenu;
struct cameraInfos;

// The image-library page of the dock: folders of reference images shown as thumbnails, opened as
// the document, renamed, deleted, laid over the scene as pictures, or compared with the scene's
// image in one of seven ways. Filled lazily, when the page is first shown.
class ToolbarImages : public DockToolBar, public Ui_imgtemplate, public DockPage
{
    Q_OBJECT

public:
    // Without a host the page keeps its settings in memory and opens nothing.
    ToolbarImages(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene,
                  ImageLibraryHost *host = nullptr);
    ~ToolbarImages() override;

    // The folders scanned, in order (kept in the user's settings as the folder list).
    QStringList folders;
    // Appends those of more that folders does not hold yet, each once.
    void addFolders(const QStringList &more);

    const QStringList &paths() const { return pathList; }
    const QStringList &names() const { return nameList; }
    int mode() const { return compareMode; }
    bool isReloadPending() const { return reloadPending; }
    bool hasSimilarityModel() const { return !modelObjects.isEmpty(); }
    ImageLibraryHost *host() const { return m_host; }

    // The list's menu and the comparison-mode menu: entries and choice.
    void fillListMenu(QMenu *menu);
    void applyListChoice(int choice);
    void fillCompareMenu(QMenu *menu);
    void applyCompareChoice(int mode);
    void reloadLibrary();

    // The folder and name questions, replaceable by tests; an empty function restores the dialog.
    using FolderAsker = std::function<QString(const QString &title, const QString &start)>;
    using NameAsker = std::function<bool(const QString &title, const QString &label, const QString &text,
                                         QString *answer)>;
    static void setFolderAsker(FolderAsker asker);
    static void setNameAsker(NameAsker asker);

public slots:
    void updateUI();
    void restart();
    void tabSelectionChanged(int index) override;
    void _fileSaved(QString path);
    void VideovalueChange(void *plugin, QString name, QVariant value);
    // Connected by the camera plug-in wiring by name as well.
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);

protected slots:
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void ListMenuRequested(const QPoint &pos);
    void MenuRequestedCOMPARE(const QPoint &pos);
    void iClicked(QListWidgetItem *item);
    void iDoubleClicked(QListWidgetItem *item);
    void onRead();
    void onMapper(int index);
    void onPixmap();
    void onCompare();
    void onXSimilarity(bool state);
    void onSimilarity(bool state);
    void onShapeCompare(bool filter);
    void onPointsCompare(bool filter);
    void onCleanUp();

private:
    void fillDefaultFolders();
    bool scanFolder(const QString &folder);
    void rebuildThumbnails();
    QListWidgetItem *newRow(const QString &name, const QString &path);
    int currentEntry() const;
    void forgetModel();
    void renameEntry(int row);
    void deleteEntry(int row);
    void compareMatching();
    QImage libraryImage() const;
    QImage sceneImage() const;
    QPointF sceneOffset() const;
    AbstractBaseItem *createItem(const QString &name, _AUTOPOINTPARAMS &record) const;
    void keepFinished(AbstractBaseItem *item) const;
    void addSimilarityPolygon(_AUTOPOINTPARAMS &record) const;
    void runShapeArea(QImage &image, _AUTOPOINTPARAMS &record, QList<QPointF> &objects, QList<QPointF> &points,
                      QList<QColor> &colours, QList<_mesuresObjet> &measured);
    void buildSimilarityModel();

    std::unique_ptr<ImageLibraryHost> m_ownHost;
    ImageLibraryHost *m_host = nullptr;
    QStringList pathList;
    QStringList nameList;
    int compareMode = 0;
    bool videoRunning = false;
    bool reloadPending = true;
    _AUTOPOINTPARAMS modelRecord;
    QList<QPointF> modelObjects;
    QList<QPointF> modelPoints;
    QList<QColor> modelColours;
    QList<_mesuresObjet> modelMeasured;
};
