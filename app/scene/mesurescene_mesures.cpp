// Measures built from the selection, and the items derived from an item by a conversion.

#include "mesurescene.h"

#include "askoperator.h"
#include "autopointparams.h"
#include "framework/fillautopointparams.h"
#include "geometry/geometry.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "results/itemregistry.h"
#include "scenehost.h"
#include "sceneitems.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

// A derived item made from the record: linked to the scene and given its calibration and style.
AbstractBaseItem* createDerived(MesureScene& scene, const char* type, _AUTOPOINTPARAMS& record)
{
    // The item has no parent, so the caller must either add it to the scene or delete it. The
    // document counts as modified from here on, even if the item is dropped later.
    AbstractBaseItem* item = XBaseItemToolCreate(QString::fromLatin1(type), nullptr, nextItemId(), &record);
    if (!item)
        return nullptr;
    item->setLinkScene(&scene);
    scene.attachPrimitive(item);
    scene.setModified();
    return item;
}

// A complete derived item joins the items layer with its row; an incomplete one is not kept.
bool addDerived(MesureScene& scene, AbstractBaseItem* item)
{
    if (!item)
        return false;
    // Null is accepted, so the result of createDerived can be passed straight in. An item that
    // cannot complete was never added, hence the plain delete; the row is announced only once the
    // item is in the scene.
    if (!item->endEdition()) {
        delete item;
        return false;
    }
    scene.addPrimitive(item);
    emit scene.addRow(item);
    return true;
}

// The point collectors only gather clicks for the item they convert into.
bool isPointCollector(const AbstractBaseItem* item)
{
    // The class is matched by its name through the meta-object, so subclasses count too and the
    // class's header is not needed.
    return item->inherits("PointCollectorItem");
}

// A row and a link go with their item.
void dropItem(MesureScene& scene, AbstractBaseItem* item)
{
    // The row and the link are removed while the item still exists. Deletion is deferred because
    // the item may itself be the caller, as in a conversion it asked for.
    emit scene.removeRow(item);
    removeLinkedText(item);
    item->deleteLater();
}

} // namespace

void MesureScene::inform(const char* title, const char* text)
{
    // The text is looked up at run time in the MesureScene context, so callers mark their literals
    // with QT_TRANSLATE_NOOP for the translation tools to find them. The title is shown as it
    // stands.
    askOperator({QMessageBox::Information, QString::fromLatin1(title), tr(text), QMessageBox::Ok,
                 QMessageBox::NoButton});
}

void MesureScene::SetMesure(QString name, int)
{
    // Builds the named measure from at least two selected items. What remains depends on
    // isBuilder: 1 keeps the measure and adds its points, 2 leaves only the points, 8 leaves a
    // circle, and other values keep the measure with a row of its own. With Ctrl held only the
    // status text changes.
    emit statusMessage(shownName(name));
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.size() < 2) {
        inform("SetMesure", QT_TRANSLATE_NOOP("MesureScene", "Invalid Selection"));
        return;
    }
    QList<AbstractBaseItem*> operands;
    // The current item becomes the first operand and the others follow in the order of the
    // selection. The loop skips it so that it is not counted twice.
    AbstractBaseItem* current = currentItem();
    if (current)
        operands << current;
    for (QGraphicsItem* graphics : selected) {
        AbstractBaseItem* item = asBaseItem(graphics);
        if (item && item != current)
            operands << item;
    }

    const auto finish = [this] {
        clearSelection();
        setModified();
        m_activeItem.clear();
        m_tools.backToSelect();
    };

    AbstractBaseItem* mesure = XBaseItemMesureCreate(name, nullptr, nextItemId(), nullptr);
    if (!mesure) {
        inform("SetMesure", QT_TRANSLATE_NOOP("MesureScene", "Invalid Mesure"));
        finish();
        return;
    }
    copyFromCalibration(mesure);
    fixUpPrimitive(mesure);
    setModified();
    emit statusMessage(shownName(name));
    // The measure is tried before it joins the scene, so a failed one can be deleted directly. The
    // selection is cleared on this path too.
    if (!mesure->computeMesures(operands, nullptr)) {
        inform("computeMesures", QT_TRANSLATE_NOOP("MesureScene", "invalid mesure"));
        delete mesure;
        finish();
        return;
    }
    addPrimitive(mesure);
    emit statusMessage(shownName(name));
    // An annotation gets neither derived items nor a row; it goes straight to the common ending.
    if (mesure->getSubType() != ItemSubTypeAnnotation) {
        const qint32 kind = mesure->isBuilder();
        if (kind == 1 || kind == 2) {
            _AUTOPOINTPARAMS record;
            fillAutoPointParams(record, mesure);
            const QList<QPointF> points = mesure->constructedPoints();
            // Each point goes through the same record with only its position changed, and
            // announces its own row. The measure itself announces none, even when it stays.
            for (const QPointF& p : points) {
                record.point = p;
                addDerived(*this, createDerived(*this, "PointItem", record));
            }
            if (kind == 2) {
                mesure->deleteLater();
            } else {
                clearSelection();
                setModified();
            }
            m_activeItem.clear();
            setMode(selectMode);
        } else if (kind == 8) {
            _AUTOPOINTPARAMS record;
            fillAutoPointParams(record, mesure);
            if (AbstractBaseItem* circle = createDerived(*this, "CircleItem", record)) {
                // These are the steps of addDerived, written out because a failure is told to the
                // operator here.
                if (circle->endEdition()) {
                    addPrimitive(circle);
                    emit addRow(circle);
                    clearSelection();
                    setModified();
                    mesure->deleteLater();
                } else {
                    // Too small a circle is no result: neither it nor the measure stays.
                    delete circle;
                    mesure->deleteLater();
                    inform("computeMesures", QT_TRANSLATE_NOOP("MesureScene", "invalid mesure"));
                }
            }
            m_activeItem.clear();
            setMode(selectMode);
        } else {
            emit addRow(mesure);
        }
    }
    finish();
}

void MesureScene::TransformIndex(void* item, int index, bool replace)
{
    // Converts an item into others chosen by index: 0 does nothing and 65536 drops the source
    // without a result. The remaining cases fill the record, create items and leave the last one
    // to the common ending. The caller must hand over the address of the AbstractBaseItem itself,
    // since a cast from void* adjusts nothing for multiple inheritance.
    auto* source = static_cast<AbstractBaseItem*>(item);
    if (index == 0 || !source)
        return;
    if (index == 65536) {
        dropItem(*this, source);
        m_tools.backToSelect();
        return;
    }

    _AUTOPOINTPARAMS record;
    fillAutoPointParams(record, source);
    // Lets the source adapt the record to this index. The cases that fit a circle skip it and set
    // the centre and radii themselves.
    const auto fixup = [&] { source->fixupForTransform(record, index, nullptr); };
    // The circle through the source's points, in scene coordinates.
    const auto fit = [&](QPointF& centre, double& r) {
        if (!geo::CalculerCercleNPts(source->mline(), centre, r))
            return false;
        centre = source->mapToScene(centre);
        return true;
    };

    bool building = true;  // an index of the table: the common ending follows
    bool produced = false; // an item joined the scene
    AbstractBaseItem* last = nullptr;
    // Every item of a series but the last joins at once; the last takes the common ending.
    const auto series = [&](AbstractBaseItem* next) {
        // For three points the first call only keeps p1, the second adds p1 and keeps p2, the
        // third adds p2 and keeps p3, which the common ending adds. A null item in between is
        // simply passed over.
        if (last)
            produced |= addDerived(*this, last);
        last = next;
    };

    switch (index) {
    case 1:
    case 8193:
        fixup();
        // The points are asked for after the fixup, and only the first is used; with none, last
        // stays null and nothing is added.
        if (!source->constructedPoints().isEmpty()) {
            record.point = source->constructedPoints().constFirst();
            last = createDerived(*this, "PointItem", record);
        }
        break;
    case 2:
    case 8194:
    case 16386:
        fixup();
        for (const QPointF& p : source->constructedPoints()) {
            record.point = p;
            series(createDerived(*this, "PointItem", record));
        }
        break;
    case 4:
    case 16388:
    case 16512: {
        fixup();
        // The operator's MaxObjects setting caps the number of polygons; zero or less gives none.
        const qsizetype n = std::min<qsizetype>(m_host->userSetting(QStringLiteral("MaxObjects")),
                                                record.firstPoints.size());
        // The full list is copied because record.points is overwritten with one polygon's points
        // on each pass.
        const QList<QPointF> all = record.points;
        qsizetype next = 0;
        for (qsizetype j = 0; j < n; ++j) {
            // The y of each entry is the number of points in that polygon, and next is where its
            // points begin. With 7 points and counts 4, 3 and 2, the polygons take points 0 to 3
            // and 4 to 6; the third would need 7 + 2 = 9 and ends the loop.
            const qsizetype k = qsizetype(int(record.firstPoints.at(j).y()));
            // Counts past the end of the point list stop the conversion.
            if (k < 0 || next + k > all.size())
                break;
            record.points = all.mid(next, k);
            next += k;
            AbstractBaseItem* polygon
                = createDerived(*this, index == 16512 ? "PolygonItem" : "PolygonShapeItem", record);
            if (last)
                last->computeMesures(static_cast<void*>(nullptr));
            series(polygon);
        }
        break;
    }
    case 8:
    case 16:
    case 4112:
    case 8208: {
        QPointF centre;
        double r = 0;
        // When no circle fits, last stays null and produced stays false, so the source is kept
        // even if a replacement was asked for, unless it is a point collector.
        if (fit(centre, r)) {
            record.point = centre;
            record.radius1 = record.radius2 = r;
            last = createDerived(*this, index == 8 ? "CircleItem" : "EllipseItem", record);
        }
        break;
    }
    case 32:
    case 8224:
        fixup();
        last = createDerived(*this, "RectangleItem", record);
        break;
    case 64: {
        QPointF centre;
        double r = 0;
        if (fit(centre, r)) {
            // The outline is rebuilt in scene coordinates, to agree with the centre that fit has
            // already mapped.
            record.points.clear();
            for (const QPointF& p : source->mline())
                record.points << source->mapToScene(p);
            record.point = centre;
            record.radius1 = record.radius2 = r;
            last = createDerived(*this, "ArcItem", record);
        }
        break;
    }
    case 128:
        fixup();
        // Fewer than three points enclose no area; last then stays null and the common ending adds
        // nothing.
        if (record.points.size() >= 3)
            last = createDerived(*this, "PolygonItem", record);
        break;
    case 512:
        fixup();
        record.point = sceneRect().center();
        if ((last = createDerived(*this, "CurveItem", record))) {
            fixUpPrimitive(last);
            addPrimitive(last);
            clearSelection();
            setModified();
            setMode(selectMode);
        }
        break;
    case 1024:
        fixup();
        // Without two points the line would be the record rectangle's diagonal.
        if (record.points.size() >= 2)
            last = createDerived(*this, "LineItem", record);
        break;
    case 4104:
    case 8200:
        fixup();
        last = createDerived(*this, "CircleItem", record);
        break;
    case 4128:
        fixup();
        // The opposite corners lie radius1 apart in both directions: point (10, 20) and radius1 5
        // give the corners (10, 20) and (15, 25), a square.
        record.rect = geo::rectGenerate(record.point, record.point + QPointF(record.radius1, record.radius1));
        last = createDerived(*this, "RectangleItem", record);
        break;
    case 4608:
        fixup();
        record.point = sceneRect().center();
        // No snapshot file (the source has warned): no picture either.
        if (record.text.isEmpty()) {
            building = false;
            break;
        }
        if (AbstractBaseItem* pixmap = createDerived(*this, "PixmapItem", record)) {
            fixUpPrimitive(pixmap);
            addPrimitive(pixmap);
            clearSelection();
            setModified();
            setMode(selectMode);
            produced = true;
        }
        // The picture has already joined the scene, so the common ending is skipped; it gets no
        // row and no endEdition call, and produced was set by hand for the replacement below.
        building = false;
        break;
    case 16416:
    case 24608: {
        fixup();
        const QList<QRectF> rects = record.rects;
        for (const QRectF& r : rects) {
            // Only the rectangle and its centre change from one item to the next; the rest of the
            // record is shared by the series.
            record.rect = r;
            record.point = r.center();
            series(createDerived(*this, "RectangleItem", record));
        }
        break;
    }
    default: building = false; break;
    }

    if (building) {
        // Adds the single result, or the last of a series. The |= keeps the success of earlier
        // items even when this one is null or incomplete.
        produced |= addDerived(*this, last);
        clearSelection();
        setModified();
        m_activeItem.clear();
        setMode(selectMode);
    }

    if (!replace)
        return;
    // A collector has no use once its points were handed over, so it goes even when nothing was
    // produced, and without an undelete.
    if (isPointCollector(source)) {
        dropItem(*this, source);
    } else if (produced) {
        // As a deletion by the operator: the source can come back by an undelete.
        clearSelection();
        // setSelected has no effect on an item that is not selectable, so the flag comes first.
        // The selection was emptied before, so that only the source is deleted.
        source->setFlag(QGraphicsItem::ItemIsSelectable, true);
        source->setSelected(true);
        // The source asked for its own conversion and is still in its call.
        m_selection.deleteSelection(SceneSelection::Deletion::Deferred);
    } else {
        return;
    }
    m_tools.backToSelect();
}

void MesureScene::SetTransfertCommand(bool state)
{
    const QList<QGraphicsItem*> selected = selectedItems();
    // Both forms need exactly one selected item. With state false the active item is converted by
    // its own transformIndex and stays; with true a selected measure is replaced by a circle or a
    // point.
    if (selected.size() != 1) {
        inform("SetTransfertCommand", QT_TRANSLATE_NOOP("MesureScene", "Invalid Selection"));
        return;
    }
    if (!state) {
        AbstractBaseItem* active = activeItem();
        if (active && mode() == selectMode)
            TransformIndex(active, active->transformIndex(), false);
        else
            inform("SetToolTransfertCommand", QT_TRANSLATE_NOOP("MesureScene", "Invalid Selection"));
        return;
    }
    AbstractBaseItem* mesure = asBaseItem(selected.first());
    if (!mesure || mesure->getSubType() != ItemSubTypeMesure)
        return;
    _AUTOPOINTPARAMS record;
    fillAutoPointParams(record, mesure);
    AbstractBaseItem* tool
        = createDerived(*this, mesure->isBuilder() == 8 ? "CircleItem" : "PointItem", record);
    // The replacement is created from the measure's record before anything is deleted, so the
    // measure stays when no tool could be made.
    if (!tool)
        return;
    // Deleting before adding means that the selection still holds the measure alone and the new
    // item cannot be caught by it.
    deleteSelection();
    addDerived(*this, tool);
    clearSelection();
    setModified();
    m_activeItem.clear();
    setMode(selectMode);
}
