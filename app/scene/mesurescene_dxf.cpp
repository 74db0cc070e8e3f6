/*
 * Reads a DXF drawing into the scene as its single overlay, and hides around a DXF export what the
 * export must not write. The two queries and the hiding look at the direct children of the items
 * layer through the same baseItem helper and the same tests of shape and annotation, so a change
 * to what is written has to be made in both. Hiding records each former visibility in
 * m_visibleBeforeExport and showing consumes that record, so the calls go in pairs, hiding first.
 */
#include "mesurescene.h"

#include "framework/abstractbaseitem.h"
#include "calibration.h"
#include "annotations/dxfitem.h"
#include "dxfsetupparams.h"
#include "globalcalibration.h"
#include "grouplayer.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"

#include <QSet>

namespace {

AbstractBaseItem* baseItem(QGraphicsItem* item)
{
    // toGraphicsObject answers null for a plain graphics item and qobject_cast passes null on, so
    // callers need only one null test.
    return item ? qobject_cast<AbstractBaseItem*>(item->toGraphicsObject()) : nullptr;
}

bool isShape(const AbstractBaseItem* item)
{
    const QString& type = item->getType();
    return type == QLatin1String("PolygonShapeItem") || type == QLatin1String("FlattenItem");
}

} // namespace

bool MesureScene::readDXF(QString path)
{
    m_dxfError.clear();
    // The old overlay goes before the new file is tried, so a failed read leaves none. The member
    // is cleared first because deleteLater keeps the object alive until control returns to the
    // event loop.
    if (m_dxfOverlay) {
        AbstractBaseItem* old = m_dxfOverlay;
        m_dxfOverlay = nullptr;
        old->deleteLater();
    }
    DXFSetupParams record;
    record.mode = 0;
    record.path = path;
    record.width = sceneRect().width();
    record.height = sceneRect().height();
    record.layerColor = m_firstColor;
    if (const Calibration* c = globalCalibration) {
        record.calibUnit = c->pixelsPerCalibrationUnit;
        record.calibRadius = c->circleRadiusAbs;
        record.calibPixels = c->pixelsPerMM;
    }
    AbstractBaseItem* item = XBaseItemToolCreate(QStringLiteral("DXFItem"), nullptr, nextItemId(), &record);
    if (!item)
        return false;
    item->setLinkScene(this);
    // The drawing is completed before the item is attached or added. A refused one therefore has
    // no parent, scene or connections yet, and can be deleted at once.
    if (!item->endEdition()) {
        // A drawing that did not open is not kept: nothing of it reaches the document.
        if (auto* overlay = qobject_cast<DXFItem*>(item))
            m_dxfError = overlay->errorString();
        delete item;
        return false;
    }
    attachPrimitive(item);
    m_dxfOverlay = item;
    item->setPen(getPen());
    addPrimitive(item);
    item->setLockstate(false);
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setFlag(QGraphicsItem::ItemIsMovable, true);
    clearSelection();
    setModified();
    item->forceSelectionNoMove();
    setMode(QStringLiteral("Select"));
    return true;
}

bool MesureScene::hasShapeItems() const
{
    for (QGraphicsItem* child : m_itemsLayer->childItems())
        if (const AbstractBaseItem* item = baseItem(child); item && isShape(item))
            return true;
    return false;
}

bool MesureScene::hasMesurableItems() const
{
    for (QGraphicsItem* child : m_itemsLayer->childItems())
        if (const AbstractBaseItem* item = baseItem(child); item && item->getSubType() != ItemSubTypeAnnotation)
            return true;
    return false;
}

void MesureScene::hideForDxfExport(bool extended)
{
    clearSelection();
    // The record starts afresh. Hiding twice without showing in between would store the hidden
    // state as the items' own, and they would stay hidden afterwards.
    m_visibleBeforeExport.clear();
    auto hide = [this](QGraphicsItem* item) {
        if (!item)
            return;
        m_visibleBeforeExport.insert(item, item->isVisible());
        item->setVisible(false);
    };
    // Aids to the eye are no part of the drawing.
    hide(m_gridGroup);
    hide(m_crossHairGroup);
    for (QGraphicsItem* child : m_itemsLayer->childItems()) {
        AbstractBaseItem* item = baseItem(child);
        if (!item)
            continue;
        // With extended set, a circle that is no annotation stays; without it, only
        // PolygonShapeItem and FlattenItem stay and the same circle is hidden.
        const bool written = extended ? item->getSubType() != ItemSubTypeAnnotation : isShape(item);
        if (written)
            hide(item->handgripCentroid());
        else
            hide(item);
    }
}

void MesureScene::showAfterDxfExport(bool)
{
    // Each item gets back what it had, so what was hidden before stays hidden.
    const QList<QGraphicsItem*> all = items();
    // Items may have been deleted since they were hidden. The recorded pointers are only compared
    // with those of the scene's present items, and followed only when found there.
    const QSet<QGraphicsItem*> alive(all.cbegin(), all.cend());
    for (auto it = m_visibleBeforeExport.cbegin(); it != m_visibleBeforeExport.cend(); ++it)
        if (alive.contains(it.key()))
            it.key()->setVisible(it.value());
    m_visibleBeforeExport.clear();
}
