#include "mesurescene.h"

#include "framework/abstractbaseitem.h"
#include "flattenparams.h"
#include "grouplayer.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "scenehost.h"

#include <algorithm>

void MesureScene::CommonTemplate(bool state)
{
    FlattenParams record;
    record.rect = itemsBoundingRect();
    record.scene = this;
    // In stacking order, so the outline's lists and an undelete follow the order of drawing.
    QList<QGraphicsItem*> selected = selectedItems();
    const QList<QGraphicsItem*> layer = getOverlayItems();
    std::stable_sort(selected.begin(), selected.end(),
                     [&layer](QGraphicsItem* a, QGraphicsItem* b) { return layer.indexOf(a) < layer.indexOf(b); });
    for (QGraphicsItem* graphics : std::as_const(selected))
        if (auto* item = qobject_cast<AbstractBaseItem*>(graphics->toGraphicsObject()))
            record.items << item;
    // Nothing to make: the last deletion stays undoable.
    if (record.items.isEmpty())
        return;

    AbstractBaseItem* composite = XBaseItemToolCreate(QStringLiteral("FlattenItem"), nullptr, nextItemId(), &record);
    if (composite) {
        composite->setLinkScene(this);
        attachPrimitive(composite);
        setModified();
        fixUpPrimitive(composite);
        addPrimitive(composite);
        composite->endEdition();
        clearSelection();
        setModified();
        m_activeItem.clear();
        setMode(QStringLiteral("Select"));
        // Only when the sources go does their snapshot replace the last deletion's.
        if (state)
            m_selection.removeKeepingSnapshots(record.items);
    }
    setModified();
}

void MesureScene::CreateTemplateObject()
{
    SceneSelectShapeArea();
    CommonTemplate(true);
}

void MesureScene::CreateFlattenObject()
{
    SceneSelectObjects();
    CommonTemplate(m_host->userSetting(QStringLiteral("delOnTemplate")) == 1);
}
