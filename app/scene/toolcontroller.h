#pragma once

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <Qt>

class AbstractBaseItem;
class eTextItem;
class Calibration;
class MesureScene;
class QGraphicsItem;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;
class QKeyEvent;

// The operator's tool mode over one scene: which tool a mouse press creates, the mouse edition
// protocol of the item being drawn, and the scene's keys. It reports through the scene's signals.
class ToolController
{
public:
    explicit ToolController(MesureScene& scene);

    QString mode() const { return m_mode; }
    int editionState() const { return m_editionState; }

    void setMode(const QString& mode);
    void toggleModeEdition();

    // Calibration context and edition mode of a new item.
    void copyFromCalibration(AbstractBaseItem* item);
    // The same from a given calibration and scene rectangle: a document being read gives its own
    // before they are the scene's.
    void copyFromCalibration(AbstractBaseItem* item, const Calibration* calibration, const QRectF& sceneRect);
    // Calibration context, scene style and the scene's signal connections.
    void attachPrimitive(AbstractBaseItem* item);
    // The scene's signal connections alone.
    void connectPrimitive(AbstractBaseItem* item);
    AbstractBaseItem* createPrimitive(const QString& name, QGraphicsItem* parent, void* params);

    // The scene's input. The scene's base handling follows the mouse events; for a press, a
    // release, the context menu and key presses only where these return true.
    bool mousePress(QGraphicsSceneMouseEvent* event);
    void mouseMove(QGraphicsSceneMouseEvent* event);
    bool mouseRelease(QGraphicsSceneMouseEvent* event);
    // After the scene's base handling of the same release.
    void releaseHandled();
    void mouseDoubleClick(QGraphicsSceneMouseEvent* event);
    bool contextMenu(QGraphicsSceneContextMenuEvent* event);
    bool keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);

    // Back to "Select", through the processing tool bar when the main window connected it.
    void backToSelect();

private:
    // In selection, a press on an item's handgrip picks the item; false when the press ends there.
    bool pickByHandgrip(QGraphicsSceneMouseEvent* event);
    // Whether the drag now ending moved an item it started with.
    bool dragMovedItems() const;

    MesureScene& m_scene;
    QString m_mode = QStringLiteral("select");
    int m_editionState = 0;
    bool m_rubberBandKey = false;
    // The last press picked an item by a locked handgrip and ended there.
    bool m_pickedPress = false;
    // A note placed by the release in progress.
    QPointer<eTextItem> m_placedNote;
    // The item the last press in a tool mode made, until a release ends it.
    QPointer<AbstractBaseItem> m_drawn;
    // Where the items a drag can move lay when it began.
    QHash<const QGraphicsItem*, QPointF> m_dragStarts;
    bool m_dragWatched = false;
};
