#pragma once

#include "framework/abstractscene.h"
#include "sceneselection.h"
#include "toolcontroller.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QFont>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class Calibration;
class GroupLayer;
class SceneHost;
class TableHost;
class tableview;
class QGraphicsItemGroup;
class QGraphicsLineItem;
class QPaintDevice;

// Steps of moveSelectedLayers, in scene units (up is -y).
enum typMove {
    MoveUp = 1,
    MoveDown = 2,
    MoveRight = 3,
    MoveLeft = 4,
    MoveUp10 = 5,
    MoveDown10 = 6,
    MoveLeft10 = 7,
    MoveRight10 = 8,
};

// Alignments of setAlignment; any value above GroupAlignTop aligns the bottoms.
enum typGroupAlignment {
    GroupAlignColumn = 0,
    GroupAlignLeft = 1,
    GroupAlignRight = 2,
    GroupAlignHCenter = 3,
    GroupAlignTextsUnder = 4,
    GroupAlignVCenter = 5,
    GroupAlignTop = 6,
    GroupAlignBottom = 7,
};

// The measurement document: the underlay image on the background layer, the document's items on
// the items layer, the grid and the cross-hair. The operator's tool mode and input are its tool
// controller's, the selection commands its selection's; the scene keeps their documented members
// as forwarders. It reads its surroundings from the host it is given and reports by signals.
class MesureScene : public AbstractScene
{
    Q_OBJECT

public:
    // The parent owns the scene; a widget parent is also the parent of the results table window.
    // Without a host the scene takes a new user's defaults.
    explicit MesureScene(QObject* parent = nullptr);
    explicit MesureScene(SceneHost* host, QObject* parent = nullptr);
    ~MesureScene() override;

    SceneHost* host() const { return m_host; }
    // Given to the results table window, and to every table made again; not owned.
    void setTableHost(TableHost* host);
    // The results table window, which hears of rows by the scene's signals alone; null once closed
    // and deleted, until the next item that has a row makes it again.
    tableview* resultsWindow() const;

    // Every new measured item reaches the table by addRow. While a batch lives, the rows announced
    // reach it together when the outermost batch ends: a document read or a detection run fills
    // the table once. A batch makes the table again when it was closed and deleted.
    class RowBatch
    {
    public:
        explicit RowBatch(MesureScene& scene);
        ~RowBatch();
        RowBatch(const RowBatch&) = delete;
        RowBatch& operator=(const RowBatch&) = delete;

    private:
        MesureScene& m_scene;
    };

    // Items added while it lives join the scene's index once, when it ends: kept up to date, the
    // index moves an item again for each handgrip or label that joins it in the scene, at a cost
    // that grows with the items already there.
    class IndexAfter
    {
    public:
        explicit IndexAfter(QGraphicsScene& scene);
        ~IndexAfter();
        IndexAfter(const IndexAfter&) = delete;
        IndexAfter& operator=(const IndexAfter&) = delete;

    private:
        QGraphicsScene& m_scene;
        const QGraphicsScene::ItemIndexMethod m_method;
    };

    // The main window's scene, which items created anywhere link to; null while there is none.
    static MesureScene* mainScene();
    static void setMainScene(MesureScene* scene);
    // What the status label says of a mode or an item kind: "Select" and the kinds' class names
    // in the operator's language.
    static QString shownName(const QString& mode);
    // What it says when an unfinished item of that kind is dropped.
    static QString autoDeleted(const QString& type);

    void addPrimitive(AbstractBaseItem* item) override;
    void reserved() override;
    AbstractBaseItem* createPrimitive(const QString& name, QGraphicsItem* parent, void* params) override;
    // Through the underlay pixmap item's position and transform.
    QTransform getSceneToUnderlayTransform() override;

    QPen getPen() const { return m_pen; }
    QFont getFontCentroid() const { return m_fontCentroid; }
    QFont getFontMarkers() const { return m_fontMarkers; }

    QString mode() const { return m_tools.mode(); }
    int editionState() const { return m_tools.editionState(); }
    bool crossHairShown() const { return m_crossHairShown; }
    QColor firstColor() const { return m_firstColor; }
    QColor secondColor() const { return m_secondColor; }
    QBrush brush() const { return m_brush; }
    int lineWidth() const { return m_lineWidth; }
    int dashStyle() const { return m_dashStyle; }

    GroupLayer* backgroundLayer() const { return m_backgroundLayer; }
    GroupLayer* itemsLayer() const { return m_itemsLayer; }
    QGraphicsItemGroup* gridGroup() const { return m_gridGroup; }
    QGraphicsItemGroup* crossHairGroup() const { return m_crossHairGroup; }
    QGraphicsLineItem* crossHairLine1() const { return m_crossLine1; }
    QGraphicsLineItem* crossHairLine2() const { return m_crossLine2; }
    QSize gridStep() const { return QSize(m_gridStepX, m_gridStepY); }
    QPoint gridOffset() const { return QPoint(m_gridOffsetX, m_gridOffsetY); }

    // Restyles the selected items, or the item being drawn when nothing is selected.
    void applyStyleToSelection();
    // An arrow key moves the selected items (by 10 with Shift or Ctrl), or the grid when nothing
    // is selected. False for any other key, which the caller passes on.
    bool nudgeByArrowKey(int key, Qt::KeyboardModifiers modifiers);

    // Marks the document modified, through the signal modified().
    void setModified();

    void setViewsDragMode(QGraphicsView::DragMode mode);
    void setItemsInteractive(bool interactive);

    // Calibration context, scene style and, for drawing tools, the scene's signal connections.
    void attachPrimitive(AbstractBaseItem* item);
    // setUnderlayImage from a picture the caller gives up: its pixels become the underlay's
    // without a copy.
    void takeUnderlayImage(QImage&& image, QPointF pos = QPointF(0, 0));
    // An underlay of one colour the size of a picture, as a new document shows: it costs no
    // memory until its pixels are taken, which the getters hand over as any other underlay's.
    void setPlainUnderlay(QSize size, QColor colour);
    // The two halves of attachPrimitive for a document being read: the calibration context (from
    // the document's calibration and rectangle, not yet the scene's) with the scene style, then
    // later, once the item is the scene's, the signal connections.
    void prepareReadItem(AbstractBaseItem* item, const Calibration* calibration, const QRectF& sceneRect);
    void connectPrimitive(AbstractBaseItem* item);
    // Removes the selected items, kept for one undelete.
    void deleteSelection();

    // The document reader's DXF overlay: the previous one is cut from the scene's deletion slot
    // and deleted later; the new one joins the items layer, selectable and movable, never locked.
    void setDxfOverlay(AbstractBaseItem* item);
    AbstractBaseItem* dxfOverlay() const { return m_dxfOverlay; }
    // Replaces the DXF overlay by one made from the file; false, with a reason, when the file
    // gives no drawing (the old overlay is gone either way, a refused one is not kept).
    [[nodiscard]] bool readDXF(QString path);
    QString dxfError() const { return m_dxfError; }

    // What the DXF export may write: shape or flatten items, or anything but annotations.
    bool hasShapeItems() const;
    bool hasMesurableItems() const;
    // Hide what the export must not write (extended: all but annotations; else shapes only),
    // and give every item back its own visibility afterwards.
    void hideForDxfExport(bool extended);
    void showAfterDxfExport(bool extended);

    ToolController& toolController() { return m_tools; }
    SceneSelection& selection() { return m_selection; }

Q_SIGNALS:
    void updateUI(QString mode, AbstractBaseItem* item, bool state);
    void backgroundChanged();
    void newToolOnMouseDown(AbstractBaseItem* primitive);
    void addRow(AbstractBaseItem* primitive);
    // Around the rows of a batch.
    void rowBatchStarted();
    void rowBatchFinished();
    void selectRow(AbstractBaseItem* primitive);
    // rowUID is the item's GUID.
    void editRow(AbstractBaseItem* primitive, quint32 rowUID);
    void removeRow(AbstractBaseItem* primitive);

    // For the main window's status label.
    void statusMessage(const QString& text);
    // Something changed the document.
    void modified();
    // A drawing tool joined the scene: the main window connects it to the dock pages that follow
    // tools.
    void toolAttached(AbstractBaseItem* item);
    // Exactly one item is selected now: the tool bar shows its lock state and style.
    void singleItemSelected(AbstractBaseItem* item);
    // A finished item leaves the tool mode: the main window puts the processing tool bar back on
    // "Select", which sets the scene's mode. Unconnected, the scene sets "Select" itself.
    void selectToolRequested();
    // Keys of the scene: Space, the camera keys, Escape and PageDown while the second display is
    // open.
    void keyboardModeRequested();
    void cameraCommand(const QString& command);
    void secondDisplayRequested();
    void saveDocumentRequested();
    void saveImageRequested();
    // A recalibration starts: the open camera takes the new calibration first.
    void cameraSettingsRequested();

public Q_SLOTS:
    void ScaleChanged(qreal scale);

    void setUnderlayImage(const QImage* image, QPointF pos = QPointF(0, 0)) override;
    void updateUnderlayImage(const QImage* image, QPointF pos = QPointF(0, 0)) override;
    void copyToUnderlayImage(QImage inImage, int x, int y, int width, int height) override;
    void copyToUnderlayImage(QImage inImage, QColor filldst, int x, int y, int width, int height) override;
    QImage copyFromUnderlayImage(int x, int y, int width, int height) override;
    void rotateUnderlayImage(double angle) override;
    QPixmap getRenderToPixmap(int margin = 5, bool cropped = false) override;
    QImage getRenderToQImage(int margin = 5, bool cropped = false) override;
    QImage getFlattenQImage() override;
    QImage getFlattenQImage(QRectF rect) override;
    QImage getUnderlayImage() override;
    QPixmap getUnderlayPixmap() override;
    QPointF getUnderlayOffset() override;
    // The scene rectangle an underlay covers with opaque pixels, unturned and fully shown; empty
    // when there is no such underlay. A view need not clear what lies under it.
    QRectF opaqueUnderlayRect() const;

    QList<QGraphicsItem*> getOverlayItems() override;

    void setMode(QString m);
    void fixUpPrimitive(AbstractBaseItem* item);
    void copyFromCalibration(AbstractBaseItem* item);

    bool hasItems();

    void placeGrid(int pos);
    void placeSelectedLayers(int pos);
    void moveSelectedLayers(typMove pos);

    void cropBackground(QRectF rect);

    void SetGridCommand(bool state);
    void SetGridUpdateSize(double x, double y, double unused);

    void SceneSetCalibration();

    void cloneSelection();
    void resetSelection();
    void clearItems();
    void clearScene();
    void SceneClearObjects();
    void SceneClearAnnotation();
    void SceneSelectCrossItems();
    void SceneClearLasso();
    void SceneSelect();
    void SceneSelectObjects();
    void SceneSelectPoints();
    void SceneSelectGeneratedPoints();
    void SceneSelectShapeArea();
    void SceneSelectLasso();
    void SceneSelectAnnotation();
    void SceneSelectMesures();

    void SetAutoTextCommand();
    void associateTextItems();

    void SetObjectTextStatus();

    void TransformIndex(void* item, int index, bool replace);

    void undeletePrevSelection();

    void toggleModeEdition();

    void SetCrossHair(bool on, QColor& colour);
    void setCentroidTextAlignment(typGroupAlignment align = GroupAlignTextsUnder);
    void setAlignment(QString type, typGroupAlignment align = GroupAlignLeft);
    void setCenterToBottom(QGraphicsItem* item, QGraphicsItem* parentItem);

    void CreateTemplateObject();
    void CreateFlattenObject();

    void ImageChanged(QString name, bool state);
    void MesureChanged(void* item);
    void MesureChangedSTART(void* item);
    void MesureChangedEND(void* item);

    void SetMesure(QString name, int value);

    void SetSelect(QString name, int value);

    void SetFirstColor(QColor colour);
    void SetSecondColor(QColor colour);
    void SetLineWidth(int width);
    void SetDashStyle(int style);
    void SetLockedState(bool locked);
    void SetToFontCentroid(QFont& font);
    void SetToFontMarkers(QFont& font);

    void SetTransfertCommand(bool state);

    void SetDeleteCommand(bool state);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void CommonTemplate(bool state);
    void innerSelectionChanged();
    void onObjectDelete(void* params, QString type, quint32 guid);

private:
    friend class ToolController;
    friend class SceneSelection;

    // A message box titled after the command, its text in this class's translations.
    static void inform(const char* title, const char* text);

    // The results table window hears of rows; made again when it was closed and deleted.
    void ensureResultsTable();
    // The underlay pixmap item as the getters see it: the background layer's first child.
    QGraphicsPixmapItem* currentUnderlay() const;
    void placeUnderlay(const QPixmap& pixmap, QPointF pos);
    // Deletes every item of the items layer, the layer with them, and puts an empty items layer in
    // its place; the background layer, the grid and the cross-hair stay as they were. An item put
    // on the scene outside them goes too.
    void deleteItemsLayer();
    void applyCrossHair(bool on);
    void rebuildGrid();
    // Clears the selection and answers the part of the scene that a rendering shows.
    QRectF prepareRender(int margin, bool cropped);
    void renderTo(QPaintDevice* target, const QRectF& source);
    QImage renderFlattened(const QRectF* bounds);
    // What the shown items paint, in scene coordinates: hidden items (handgrips of unselected
    // items, the cross-hair, the grid) and the parts that only gather others count for nothing.
    QRectF drawnBoundingRect() const;

    GroupLayer* m_backgroundLayer = nullptr;
    GroupLayer* m_itemsLayer = nullptr;
    QGraphicsItemGroup* m_gridGroup = nullptr;
    QGraphicsItemGroup* m_crossHairGroup = nullptr;
    QGraphicsLineItem* m_crossLine1 = nullptr;
    QGraphicsLineItem* m_crossLine2 = nullptr;
    AbstractBaseItem* m_dxfOverlay = nullptr; // not owned: an item of the items layer
    QString m_dxfError;
    QHash<QGraphicsItem*, bool> m_visibleBeforeExport;
    QColor m_firstColor = QColor(Qt::red);
    QColor m_secondColor = QColor(Qt::white);
    QFont m_fontCentroid;
    QFont m_fontMarkers;
    QBrush m_brush;
    QPen m_pen;
    int m_lineWidth = 1;
    int m_dashStyle = Qt::SolidLine;
    int m_gridStepX = 10;
    int m_gridStepY = 10;
    int m_gridOffsetX = 0;
    int m_gridOffsetY = 0;
    bool m_crossHairShown = true;
    SceneHost* m_host = nullptr;
    std::unique_ptr<SceneHost> m_ownHost;
    TableHost* m_tableHost = nullptr;
    // The table this scene's row signals are connected to.
    QPointer<tableview> m_rowsTable;
    int m_rowBatchDepth = 0;
    ToolController m_tools{*this};
    SceneSelection m_selection{*this};
};

// Creation by name for the document reader and the selectors, with the caller's id; the item is
// linked to the main window's scene and takes its calibration and style. The caller puts it on a
// layer and owns it. Null for an unknown name.
AbstractBaseItem* sceneToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params);
AbstractBaseItem* sceneMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params);
