#include "sceneselection.h"

#include "documentitems.h"
#include "grouplayer.h"
#include "framework/elementtext.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "mesurescene.h"
#include "results/itemregistry.h"
#include "sceneitems.h"

#include <QDomDocument>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

bool isType(const AbstractBaseItem* item, const char* type)
{
    return item->getType() == QLatin1String(type);
}

// A point drawn as a tool, plain or anchored.
bool isToolPoint(const AbstractBaseItem* item)
{
    return item->getSubType() == ItemSubTypeTool && (isType(item, "PointItem") || isType(item, "AnchorPointItem"));
}

DomUndoObject snapshotOf(const AbstractBaseItem* item)
{
    DomUndoObject snapshot;
    snapshot.element = snapshot.document.createElement(QStringLiteral("dummy"));
    snapshot.name = item->getType();
    item->toXml(snapshot.element);
    return snapshot;
}

// The same as text, written without the DOM.
DomUndoObject snapshotAsText(const AbstractBaseItem* item, ElementText& element)
{
    DomUndoObject snapshot;
    snapshot.name = item->getType();
    element.clear();
    item->toXml(AttributeWriter(element));
    snapshot.text = element.text();
    return snapshot;
}

// Each item that leaves the scene adds its place to the region each view repaints, a union that
// grows with the places already in it: while many items go, the views and the scene repaint whole
// once instead, which spares each item the marking of its place.
class WholeRepaint
{
public:
    explicit WholeRepaint(QGraphicsScene& scene)
        : m_views(scene.views())
    {
        for (QGraphicsView* view : std::as_const(m_views)) {
            m_modes << view->viewportUpdateMode();
            view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
            view->viewport()->update();
        }
        scene.update();
    }
    ~WholeRepaint()
    {
        for (qsizetype i = 0; i < m_views.size(); ++i)
            m_views.at(i)->setViewportUpdateMode(m_modes.at(i));
    }
    WholeRepaint(const WholeRepaint&) = delete;
    WholeRepaint& operator=(const WholeRepaint&) = delete;

private:
    const QList<QGraphicsView*> m_views;
    QList<QGraphicsView::ViewportUpdateMode> m_modes;
};

// The kept elements of an undelete, read back one after the other. Those kept as text are read
// together from one buffer, each into the element of its kind refilled from one item to the
// next, as a document's items are read: a document of its own for each item cost more than the
// item's making. A text copied into the buffer is let go, so that the items are not held twice.
class KeptElements
{
public:
    explicit KeptElements(QList<DomUndoObject>& snapshots)
        : m_snapshots(snapshots)
        , m_spanOf(snapshots.size(), -1)
    {
        using namespace DocumentItemsDetail;
        qsizetype length = 0;
        for (const DomUndoObject& snapshot : snapshots)
            length += snapshot.element.isNull() ? snapshot.text.size() + snapshot.name.size() : 0;
        QByteArray bytes;
        bytes.reserve(length + length / 8);
        QList<DocumentItems::Span> spans;
        for (qsizetype i = 0; i < snapshots.size(); ++i) {
            DomUndoObject& snapshot = snapshots[i];
            if (!snapshot.element.isNull() || !snapshot.text.startsWith(u'<') || !isPlainName(snapshot.name))
                continue;
            // The element is named after the item's kind, as in a document: one element a kind.
            qsizetype tagEnd = 1;
            while (tagEnd < snapshot.text.size() && snapshot.text.at(tagEnd).unicode() < 128
                   && isNameChar(char(snapshot.text.at(tagEnd).unicode())))
                ++tagEnd;
            const qsizetype start = bytes.size();
            bytes += '<';
            bytes += snapshot.name.toLatin1();
            bytes += QStringView(snapshot.text).mid(tagEnd).toUtf8();
            const char* const from = bytes.constData() + start;
            const char* const end = bytes.constData() + bytes.size();
            // Whatever the plain reading would not take whole is read by the DOM, as before.
            if (DocumentItems::plainItemEnd(from, end, true, [](const char*, const char*, const char*, const char*) {})
                != end) {
                bytes.truncate(start);
                continue;
            }
            m_spanOf[i] = spans.size();
            spans.append({start, bytes.size()});
            snapshot.text = QString();
        }
        if (!spans.isEmpty())
            m_items = std::make_unique<DocumentItems>(std::move(bytes), nullptr, std::move(spans));
    }

    // The element of the snapshot at `index`; an element read from text belongs to its kind and
    // the next snapshot of that kind refills it.
    QDomElement elementAt(qsizetype index)
    {
        const qsizetype span = m_spanOf.at(index);
        return span >= 0 ? m_items->elementAt(span) : m_snapshots.at(index).restoredElement();
    }

private:
    static bool isPlainName(const QString& name)
    {
        if (name.isEmpty() || name.front().unicode() >= 128
            || !DocumentItemsDetail::isNameStart(char(name.front().unicode())))
            return false;
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.unicode() < 128 && DocumentItemsDetail::isNameChar(char(c.unicode()));
        });
    }

    const QList<DomUndoObject>& m_snapshots;
    QList<qsizetype> m_spanOf;
    std::unique_ptr<DocumentItems> m_items;
};

} // namespace

SceneSelection::SceneSelection(MesureScene& scene)
    : m_scene(scene)
{
}

// ---- selecting ---------------------------------------------------------------------------------

void SceneSelection::selectWhere(const std::function<bool(const AbstractBaseItem*)>& wanted, bool movable)
{
    m_scene.clearSelection();
    const QList<QGraphicsItem*> children = m_scene.getOverlayItems();
    bool selected = false;
    {
        // One selection change for the pass: each change looks at everything selected so far,
        // which item by item grows with the square of the items' number.
        const QSignalBlocker quiet(m_scene);
        for (QGraphicsItem* child : children) {
            AbstractBaseItem* item = asBaseItem(child);
            if (!item || !wanted(item))
                continue;
            if (movable)
                item->forceSelection();
            else
                item->forceSelectionNoMove();
            selected = true;
        }
    }
    if (selected)
        emit m_scene.selectionChanged();
}

void SceneSelection::selectAll()
{
    selectWhere([](const AbstractBaseItem*) { return true; }, true);
}

void SceneSelection::selectObjects()
{
    selectWhere([](const AbstractBaseItem* i) { return i->getSubType() == ItemSubTypeTool; }, true);
}

void SceneSelection::selectPoints()
{
    selectWhere(isToolPoint, true);
}

void SceneSelection::selectGeneratedPoints()
{
    selectWhere([](const AbstractBaseItem* i) { return isToolPoint(i) && i->generated(); }, true);
}

void SceneSelection::selectShapeArea()
{
    selectWhere([](const AbstractBaseItem* i) { return isType(i, "PolygonShapeItem"); }, false);
}

void SceneSelection::selectLasso()
{
    selectWhere([](const AbstractBaseItem* i) { return isType(i, "LassoItem"); }, false);
}

void SceneSelection::selectAnnotation()
{
    selectWhere([](const AbstractBaseItem* i) { return i->getSubType() == ItemSubTypeAnnotation; }, true);
}

void SceneSelection::selectMesures()
{
    selectWhere([](const AbstractBaseItem* i) { return i->getSubType() == ItemSubTypeMesure; }, false);
}

// Selecting changes nothing in the document, so the modified flag is left as it is.
void SceneSelection::selectCrossItems()
{
    selectWhere(
        [](const AbstractBaseItem* i) {
            return i->getSubType() == ItemSubTypeAnnotation && (isType(i, "CrossHItem") || isType(i, "CrossVItem"));
        },
        false);
}

void SceneSelection::resetSelection()
{
    m_scene.clearSelection();
    m_scene.setModified();
}

void SceneSelection::selectionChanged()
{
    const QList<QGraphicsItem*> selected = m_scene.selectedItems();
    if (selected.isEmpty()) {
        m_scene.clearFocus();
        m_scene.m_currentItem.clear();
        return;
    }
    if (selected.size() > 1) {
        // The current item stays: it is the first operand of a measure.
        m_scene.m_activeItem.clear();
        return;
    }
    AbstractBaseItem* item = asBaseItem(selected.first());
    if (!item)
        return;
    m_scene.m_currentItem = item;
    m_scene.m_activeItem = item;
    emit m_scene.statusMessage(MesureScene::shownName(item->getType()));

    // The scene's style becomes the item's, so the next item drawn looks the same.
    const QPen pen = item->pen();
    m_scene.m_pen = pen;
    m_scene.m_brush = item->brush();
    m_scene.m_fontCentroid = item->font();
    m_scene.m_fontMarkers = item->font2();
    m_scene.m_firstColor = pen.color();
    m_scene.m_secondColor = item->brush().color();
    m_scene.m_lineWidth = pen.width();
    m_scene.m_dashStyle = int(pen.style());
}

// ---- deleting ----------------------------------------------------------------------------------

void SceneSelection::deleteSelection(Deletion deletion)
{
    m_undeleteList.clear();
    // In stacking order, so that an undelete restores the items in the order they were drawn.
    QList<QGraphicsItem*> selected = m_scene.selectedItems();
    const QList<QGraphicsItem*> layer = m_scene.getOverlayItems();
    QHash<const QGraphicsItem*, qsizetype> position;
    position.reserve(layer.size());
    for (qsizetype i = 0; i < layer.size(); ++i)
        position.insert(layer.at(i), i);
    // Not on the layer: first, as a search that finds nothing placed them.
    std::stable_sort(selected.begin(), selected.end(), [&position](QGraphicsItem* a, QGraphicsItem* b) {
        return position.value(a, -1) < position.value(b, -1);
    });
    // Kept as text: a selection may hold every item of a document.
    ElementText element(QStringLiteral("dummy"));
    QList<AbstractBaseItem*> going;
    QList<QGraphicsItem*> others;
    for (QGraphicsItem* graphics : std::as_const(selected)) {
        AbstractBaseItem* item = asBaseItem(graphics);
        if (!item) {
            others << graphics;
            continue;
        }
        if (isType(item, "eTextItem")) {
            if (AbstractBaseItem* owner = linkedTextOwner(item))
                removeLinkedText(owner);
        }
        if (!isType(item, "LassoItem"))
            m_undeleteList << snapshotAsText(item, element);
        going << item;
    }
    for (AbstractBaseItem* item : std::as_const(going)) {
        emit m_scene.removeRow(item);
        // Rowless items too: the link map is keyed by address, which a later item may reuse.
        removeLinkedText(item);
    }
    if (deletion == Deletion::Deferred) {
        for (AbstractBaseItem* item : std::as_const(going))
            item->deleteLater();
        // A plain graphics item has no snapshot to keep; its children may be among the others.
        for (QGraphicsItem* graphics : std::as_const(others)) {
            if (m_scene.selectedItems().contains(graphics))
                delete graphics;
        }
        m_scene.clearSelection();
    } else {
        // Deleted while selected, which spares hiding each one's handgrips first. Each selected
        // item that leaves announces a change, whose handling looks at everything still
        // selected: not heard until the deletion is over, then heard once.
        QObject::disconnect(&m_scene, &QGraphicsScene::selectionChanged, &m_scene,
                            &MesureScene::innerSelectionChanged);
        // Every item of the layer going (Select All, then Delete): the layer goes whole, as in a
        // clearing, which spares each item the search for its own place in the scene's index.
        const bool wholeLayer = !layer.isEmpty() && others.isEmpty() && selected.size() == layer.size()
            && std::all_of(selected.cbegin(), selected.cend(),
                           [&position](const QGraphicsItem* item) { return position.contains(item); });
        if (wholeLayer) {
            const WholeRepaint repaint(m_scene);
            m_scene.deleteItemsLayer();
        } else {
            deleteNow(selected);
        }
        QObject::connect(&m_scene, &QGraphicsScene::selectionChanged, &m_scene, &MesureScene::innerSelectionChanged);
        if (!selected.isEmpty())
            emit m_scene.selectionChanged();
    }
    m_scene.m_activeItem.clear();
    m_scene.setModified();
}

void SceneSelection::deleteNow(const QList<QGraphicsItem*>& items)
{
    if (items.isEmpty())
        return;
    // A child goes with its parent; only the outermost items are deleted.
    const QSet<const QGraphicsItem*> going(items.cbegin(), items.cend());
    QList<QGraphicsItem*> outermost;
    outermost.reserve(items.size());
    for (QGraphicsItem* item : items) {
        const QGraphicsItem* parent = item->parentItem();
        while (parent && !going.contains(parent))
            parent = parent->parentItem();
        if (!parent)
            outermost << item;
    }
    const WholeRepaint repaint(m_scene);
    // The scene's index looks for each item that ignores the view's zoom (a handgrip, a label)
    // in a list searched from the front; built anew it lists them topmost first, and the items
    // go topmost first. Worth its cost only when many items go.
    constexpr qsizetype manyItems = 256;
    if (outermost.size() > manyItems && m_scene.itemIndexMethod() == QGraphicsScene::BspTreeIndex) {
        m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        m_scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        // Asking for the items brings the index up to date now.
        m_scene.items(QRectF(0, 0, 1, 1));
    }
    // Never left for deferred deletion, whose cost for each item grows with the events pending.
    // An item's destructor may take another item with it: items that are objects are followed.
    struct Going
    {
        QGraphicsItem* item;
        // Followed when the item is an object; null once another item's destructor took it.
        QPointer<QGraphicsObject> object;
        bool isObject;
    };
    QList<Going> deleted;
    deleted.reserve(outermost.size());
    for (QGraphicsItem* item : std::as_const(outermost))
        deleted.append({item, item->toGraphicsObject(), item->toGraphicsObject() != nullptr});
    for (qsizetype i = deleted.size() - 1; i >= 0; --i) {
        const Going& next = deleted.at(i);
        if (!next.isObject)
            delete next.item;
        else if (!next.object.isNull())
            delete next.object.data();
    }
}

void SceneSelection::removeKeepingSnapshots(const QList<AbstractBaseItem*>& items)
{
    m_undeleteList.clear();
    for (AbstractBaseItem* item : items)
        removeItem(item, true);
}

// The item goes with its row and its text link, its snapshot first kept for undelete when asked.
void SceneSelection::removeItem(AbstractBaseItem* item, bool keepSnapshot)
{
    if (keepSnapshot)
        m_undeleteList << snapshotOf(item);
    item->deleteLater();
    emit m_scene.removeRow(item);
    // Rowless items too: the link map is keyed by address, which a later item may reuse.
    removeLinkedText(item);
}

void SceneSelection::clearObjects()
{
    selectWhere([](const AbstractBaseItem* i) { return i->getSubType() == ItemSubTypeTool; }, false);
    deleteSelection();
    m_scene.setModified();
}

void SceneSelection::clearAnnotation()
{
    selectWhere([](const AbstractBaseItem* i) { return i->getSubType() == ItemSubTypeAnnotation; }, false);
    deleteSelection();
    m_scene.setModified();
}

void SceneSelection::clearLasso()
{
    selectLasso();
    // Asked for by a lasso whose segmentation found nothing, while it is still in its call.
    deleteSelection(Deletion::Deferred);
    m_scene.setModified();
}

void SceneSelection::deleteCommand()
{
    deleteSelection();
    m_scene.clearSelection();
    m_scene.setModified();
    m_scene.m_activeItem.clear();
    m_scene.setMode(selectMode);
}

void SceneSelection::clearItems(Cleared cleared)
{
    m_scene.m_activeItem.clear();
    m_scene.setModified();
    m_undeleteList.clear();
    // What a deletion of every item would keep for undelete: the items the operator can select
    // (shown and enabled), in stacking order, lassos left out; kept as text, since clearings
    // keep every item of a document.
    const QList<QGraphicsItem*> layer = m_scene.getOverlayItems();
    ElementText element(QStringLiteral("dummy"));
    QList<AbstractBaseItem*> going;
    going.reserve(layer.size());
    for (QGraphicsItem* child : layer) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item)
            continue;
        going << item;
        if (cleared == Cleared::KeptForUndelete && item->isVisible() && item->isEnabled()
            && !isType(item, "LassoItem"))
            m_undeleteList << snapshotAsText(item, element);
    }
    {
        // Selected items leave the selection as they go, each with a signal that looks at all
        // the others: one change for the clearing instead.
        const QSignalBlocker quiet(m_scene);
        m_scene.clearSelection();
    }
    emit m_scene.selectionChanged();
    // Every link goes before the rows: the texts are items of the layer and go with it, not
    // one by one after the table hears of their owners.
    for (AbstractBaseItem* item : std::as_const(going))
        removeLinkedText(item);
    for (AbstractBaseItem* item : std::as_const(going))
        emit m_scene.removeRow(item);
    const WholeRepaint repaint(m_scene);
    // Deleted at once, never left for deferred deletion: the deletion of an object with an event
    // pending looks through every event pending, which for every item of a large document
    // grows with the square of their number.
    m_scene.deleteItemsLayer();
    m_scene.setModified();
}

void SceneSelection::clearScene(Cleared cleared)
{
    clearItems(cleared);
    qDeleteAll(m_scene.backgroundLayer()->childItems());
    m_scene.m_underlayItem = nullptr;
    m_scene.setModified();
}

// ---- undelete and clone ------------------------------------------------------------------------

void SceneSelection::undeletePrevSelection()
{
    if (m_undeleteList.isEmpty())
        return;
    m_scene.ensureResultsTable();
    bool toolsRestored = false;
    {
        const MesureScene::RowBatch batch(m_scene);
        KeptElements kept(m_undeleteList);
        // Many items join the scene's index once, after them.
        constexpr qsizetype manyItems = 256;
        std::optional<MesureScene::IndexAfter> index;
        if (m_undeleteList.size() > manyItems)
            index.emplace(m_scene);
        for (qsizetype i = 0; i < m_undeleteList.size(); ++i) {
            const DomUndoObject& snapshot = m_undeleteList.at(i);
            AbstractBaseItem* item = XBaseItemToolCreate(snapshot.name, nullptr, nextItemId(), nullptr);
            if (item) {
                item->setLinkScene(&m_scene);
                m_scene.attachPrimitive(item);
                toolsRestored = true;
            } else {
                item = XBaseItemMesureCreate(snapshot.name, nullptr, nextItemId(), nullptr);
                if (!item)
                    continue;
                m_scene.copyFromCalibration(item);
                m_scene.fixUpPrimitive(item);
            }
            item->fromXml(kept.elementAt(i));
            m_scene.addPrimitive(item);
            if (item->getSubType() != ItemSubTypeAnnotation) {
                item->computeMesures(static_cast<void*>(nullptr));
                emit m_scene.addRow(item);
            }
        }
        index.reset();
    }
    m_undeleteList.clear();
    m_scene.clearSelection();
    m_scene.setModified();
    m_scene.m_activeItem.clear();
    m_scene.setMode(selectMode);
    if (toolsRestored)
        m_scene.associateTextItems();
}

void SceneSelection::cloneSelection()
{
    const QList<QGraphicsItem*> selected = m_scene.selectedItems();
    for (QGraphicsItem* graphics : selected) {
        AbstractBaseItem* item = asBaseItem(graphics);
        if (!item || item->getSubType() == ItemSubTypeMesure || isType(item, "DXFItem") || isType(item, "LassoItem"))
            continue;
        AbstractBaseItem* copy = item->clone(nextItemId());
        if (!copy)
            continue;
        copy->setFlag(QGraphicsItem::ItemIsSelectable, true);
        copy->setFlag(QGraphicsItem::ItemIsMovable, true);
        copy->setGUIDname(copy->getGUIDname() + QLatin1Char('c'));
        if (copy->getSubType() == ItemSubTypeAnnotation) {
            m_scene.attachPrimitive(copy);
        } else {
            copy->setLinkScene(&m_scene);
            m_scene.attachPrimitive(copy);
            copy->computeMesures(static_cast<void*>(nullptr));
            emit m_scene.addRow(copy);
        }
        copy->moveBy(20, 20);
        m_scene.addPrimitive(copy);
    }
    m_scene.clearSelection();
    m_scene.setModified();
    m_scene.m_activeItem.clear();
    m_scene.setMode(selectMode);
}
