#pragma once

#include "framework/domundoobject.h"

#include <QList>

#include <functional>

class AbstractBaseItem;

class MesureScene;

// What the operator does with the scene's selection: select by kind, delete and undelete,
// clone and clear. It owns the snapshots of the last deletion.
class SceneSelection
{
public:
    explicit SceneSelection(MesureScene& scene);

    // How the removed items are deleted: at once, or left to the event loop when the deletion is
    // asked for by one of the items themselves (a conversion that replaces its source, a lasso
    // that found nothing).
    enum class Deletion { AtOnce, Deferred };
    // Removes the selected items, kept for one undelete.
    void deleteSelection(Deletion deletion = Deletion::AtOnce);
    // The delete command of the tool bar and the table: deletes and returns to "Select".
    void deleteCommand();
    void undeletePrevSelection();
    // Removes the given items, rows and all, kept for one undelete in place of the last deletion.
    void removeKeepingSnapshots(const QList<AbstractBaseItem*>& items);
    void cloneSelection();
    void resetSelection();
    // Whether a clearing keeps the items it removes for undelete: a document read in their place
    // forgets them, and writing each one's text first would be most of the clearing's work.
    enum class Cleared { KeptForUndelete, Forgotten };
    void clearItems(Cleared cleared = Cleared::KeptForUndelete);
    void clearScene(Cleared cleared = Cleared::KeptForUndelete);
    void clearObjects();
    void clearAnnotation();
    void clearLasso();
    void selectCrossItems();
    void selectAll();
    void selectObjects();
    void selectPoints();
    void selectGeneratedPoints();
    void selectShapeArea();
    void selectLasso();
    void selectAnnotation();
    void selectMesures();
    // Keeps the active and current items in step with the scene's selection.
    void selectionChanged();

    const QList<DomUndoObject>& undeleteList() const { return m_undeleteList; }
    void clearUndeleteList() { m_undeleteList.clear(); }

private:
    // Clears the selection, then selects the items of the items layer that are wanted.
    void selectWhere(const std::function<bool(const AbstractBaseItem*)>& wanted, bool movable);
    void removeItem(AbstractBaseItem* item, bool keepSnapshot);
    // Deletes the given items of the scene (in stacking order), children with their parents.
    void deleteNow(const QList<QGraphicsItem*>& items);

    MesureScene& m_scene;
    // Snapshots of the items removed by the last deletion.
    QList<DomUndoObject> m_undeleteList;
};
