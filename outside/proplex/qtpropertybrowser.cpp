/*
 * Keeps a tree of properties and shows it as rows in a two-column tree widget. Properties report
 * changes through their manager's signals; the browser watches those managers and creates, updates
 * or removes rows to match. One property can have several rows, so m_items maps it to its browser
 * items, while m_byTree leads from a tree row back to its item. The two maps, the items' child
 * lists and the widget's rows must change together, which createItem(), removeItem() and clear()
 * see to. Editors come from the factory bound to a property's manager.
 */
#include "qtpropertybrowser.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

// ---- QtProperty

QtProperty::QtProperty(QtAbstractPropertyManager *manager) : m_manager(manager) {}

// Children are unlinked but not deleted, since their manager owns them. Parents announce the
// removal while this object is already being destroyed, so handlers should use the pointer for
// comparison, as onRemoved() does.
QtProperty::~QtProperty()
{
    // removeSubProperty takes each parent out of m_parents: walk a copy.
    const QList<QtProperty *> parents = m_parents;
    for (QtProperty *parent : parents)
        parent->removeSubProperty(this);
    for (QtProperty *child : m_children)
        child->m_parents.removeAll(this);
}

void QtProperty::setPropertyName(const QString &name)
{
    if (name != m_name) {
        m_name = name;
        propertyChanged();
    }
}

void QtProperty::setToolTip(const QString &text)
{
    if (text != m_toolTip) {
        m_toolTip = text;
        propertyChanged();
    }
}

void QtProperty::setEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        propertyChanged();
    }
}

QString QtProperty::valueText() const { return m_manager->valueText(this); }

// QtProperty is no QObject; it borrows its manager's signals.
void QtProperty::propertyChanged() { emit m_manager->propertyChanged(this); }

void QtProperty::addSubProperty(QtProperty *property)
{
    insertSubProperty(property, m_children.isEmpty() ? nullptr : m_children.last());
}

// Inserts behind the given sibling. A null or unknown sibling puts the property first, since
// indexOf() then yields -1 and the index 0. Null, the property itself and a child already present
// are ignored.
void QtProperty::insertSubProperty(QtProperty *property, QtProperty *after)
{
    if (!property || property == this || m_children.contains(property))
        return;
    // A property may not hold one of its own ancestors; one without sub-properties holds none.
    if (!property->m_children.isEmpty()) {
        // Searches everything below the new child for this property. A cycle would make
        // createItem() recurse without end.
        QList<QtProperty *> pending{property};
        while (!pending.isEmpty()) {
            QtProperty *p = pending.takeLast();
            if (p == this)
                return;
            pending += p->m_children;
        }
    }
    const int index = after ? m_children.indexOf(after) + 1 : 0;
    m_children.insert(index, property);
    property->m_parents.append(this);
    // Sent by the parent's manager, which may differ from the child's, and after both lists are
    // updated, so handlers see the finished tree.
    emit m_manager->propertyInserted(property, this, index > 0 ? m_children.at(index - 1) : nullptr);
}

void QtProperty::removeSubProperty(QtProperty *property)
{
    if (!m_children.removeOne(property))
        return;
    property->m_parents.removeAll(this);
    emit m_manager->propertyRemoved(property, this);
}

// ---- QtAbstractPropertyManager

QtAbstractPropertyManager::QtAbstractPropertyManager(QObject *parent) : QObject(parent) {}

// Clearing here, before ~QObject runs, lets propertyDestroyed still reach the browsers;
// QObject::destroyed follows later.
QtAbstractPropertyManager::~QtAbstractPropertyManager() { clear(); }

void QtAbstractPropertyManager::clear()
{
    // One pass over a copy: taking the set's first element again after each removal scans the
    // emptied buckets anew, quadratic in the number of properties. A property that a handler of
    // the destruction signals destroyed meanwhile is no longer in the set and is skipped.
    const QList<QtProperty *> properties = m_properties.values();
    for (QtProperty *property : properties)
        destroyProperty(property);
}

QtProperty *QtAbstractPropertyManager::addProperty(const QString &name)
{
    struct Property : QtProperty
    {
        explicit Property(QtAbstractPropertyManager *m) : QtProperty(m) {}
    };
    auto *property = new Property(this);
    // Set directly, not through setPropertyName(), so a new property sends no change signal and
    // initializeProperty() already finds its name.
    property->m_name = name;
    m_properties.insert(property);
    initializeProperty(property);
    return property;
}

void QtAbstractPropertyManager::destroyProperty(QtProperty *property)
{
    // Leaving the set first makes a repeated call for the same property, for instance from a
    // handler of the signal below, return at once.
    if (!m_properties.remove(property))
        return;
    // Sent while the property and its value still exist; the value is dropped next and the object
    // last.
    emit propertyDestroyed(property);
    uninitializeProperty(property);
    delete property;
}

// ---- QtTreePropertyBrowser

// Opens the value column's editor through the browser's factories; names are not edited.
class QtTreePropertyBrowserDelegate : public QStyledItemDelegate
{
public:
    explicit QtTreePropertyBrowserDelegate(QtTreePropertyBrowser *browser) : QStyledItemDelegate(browser), m_browser(browser) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() != 1)
            return nullptr;
        QTreeWidgetItem *treeItem = itemFromIndex(index);
        QtBrowserItem *item = treeItem ? m_browser->itemFor(treeItem) : nullptr;
        if (!item || !item->property()->isEnabled())
            return nullptr;
        QtAbstractEditorFactoryBase *factory = m_browser->factoryFor(item->property());
        QWidget *editor = factory ? factory->createEditor(item->property(), parent) : nullptr;
        if (editor) {
            editor->setAutoFillBackground(true);
            // Remembered so that editItem() can tell whether the open editor belongs to the item
            // it was asked for. m_editor is a QPointer and turns null when the view deletes the
            // editor.
            m_browser->m_editor = editor;
            m_browser->m_editorItem = item;
        }
        return editor;
    }
    // Editors write the manager as the user edits: the model keeps no value of its own.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

private:
    QTreeWidgetItem *itemFromIndex(const QModelIndex &index) const
    {
        // QTreeWidget keeps itemFromIndex protected; walk from the top instead.
        QList<int> rows;
        // Collects row numbers from the cell up to the top. The third child of the first top-level
        // row gives 0, 2, which is then followed downwards. Column 0 is used because the rows of a
        // QTreeWidget hang below that column.
        for (QModelIndex i = index.siblingAtColumn(0); i.isValid(); i = i.parent())
            rows.prepend(i.row());
        if (rows.isEmpty())
            return nullptr;
        QTreeWidgetItem *item = m_browser->treeWidget()->topLevelItem(rows.takeFirst());
        for (int row : rows)
            item = item ? item->child(row) : nullptr;
        return item;
    }
    QtTreePropertyBrowser *m_browser;
};

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget *parent) : QWidget(parent), m_tree(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Property"), tr("Value")});
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    m_tree->setItemDelegate(new QtTreePropertyBrowserDelegate(this));
    // Rows without a browser item, and no row at all, look up as null. The comparison keeps a
    // change of column or a repeated item from being announced.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        QtBrowserItem *item = m_byTree.value(current);
        if (item != m_current) {
            m_current = item;
            emit currentItemChanged(item);
        }
    });
    // A name wider than its column would be cut, at whichever level it sits.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &QtTreePropertyBrowser::fitNamesLater);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &QtTreePropertyBrowser::fitNamesLater);
    connect(m_tree->model(), &QAbstractItemModel::rowsInserted, this, &QtTreePropertyBrowser::fitNamesLater);
    connect(m_tree->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft) {
                // Values in column 1 change often and have no effect on the width of the names.
                if (topLeft.column() == 0)
                    fitNamesLater();
            });
}

void QtTreePropertyBrowser::fitNamesLater()
{
    // A burst of inserted rows leads to one resize: the first call starts the timer and the rest
    // return here until it has fired.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        // Never narrower than the operator made it.
        const int before = m_tree->columnWidth(0);
        // Resizing may shrink the column, hence the restoring step: 120 wide with names needing 90
        // returns to 120, with names needing 150 it stays at 150.
        m_tree->resizeColumnToContents(0);
        if (m_tree->columnWidth(0) < before)
            m_tree->setColumnWidth(0, before);
    });
}

QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    // The tree widget's items die with it; only the browser items are ours.
    for (const QList<QtBrowserItem *> &list : std::as_const(m_items))
        qDeleteAll(list);
}

// Bind the factory before adding the manager's properties. updateItem() decides whether a row is
// editable, and rows already shown are not refreshed here.
void QtTreePropertyBrowser::setFactoryForManager(QtAbstractPropertyManager *manager, QtAbstractEditorFactoryBase *factory)
{
    m_factories[manager] = factory;
    watch(manager);
    if (factory)
        connect(factory, &QObject::destroyed, this, [this, factory] {
            // The factory is being destroyed, so its address is only compared. It may serve
            // several managers, so the whole map is searched.
            for (auto it = m_factories.begin(); it != m_factories.end();)
                it = it.value() == factory ? m_factories.erase(it) : std::next(it);
        });
}

QtAbstractEditorFactoryBase *QtTreePropertyBrowser::factoryFor(QtProperty *property) const
{
    return property ? m_factories.value(property->propertyManager()) : nullptr;
}

void QtTreePropertyBrowser::watch(QtAbstractPropertyManager *manager)
{
    // A second set of connections would make onInserted() add two rows for one sub-property.
    if (m_watched.contains(manager))
        return;
    m_watched.insert(manager);
    connect(manager, &QtAbstractPropertyManager::propertyInserted, this, &QtTreePropertyBrowser::onInserted);
    connect(manager, &QtAbstractPropertyManager::propertyRemoved, this, &QtTreePropertyBrowser::onRemoved);
    connect(manager, &QtAbstractPropertyManager::propertyChanged, this, &QtTreePropertyBrowser::onChanged);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this, [this](QtProperty *p) {
        // Takes the top-level row and its entry in m_topLevel; rows of the property below other
        // properties are left for the loop.
        removeProperty(p);
        // Fetched after the first removal, so it holds no deleted item. Removing one item cannot
        // delete another in the list, because a property is never its own descendant.
        const QList<QtBrowserItem *> left = m_items.value(p);
        for (QtBrowserItem *item : left)
            removeItem(item);
    });
    // Comes from ~QObject, when the manager is no longer usable except as a key.
    connect(manager, &QObject::destroyed, this, [this, manager] {
        m_watched.remove(manager);
        m_factories.remove(manager);
    });
}

QList<QtBrowserItem *> QtTreePropertyBrowser::topLevelItems() const
{
    QList<QtBrowserItem *> out;
    // Read from the widget, so the items come in the order shown.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        out << m_byTree.value(m_tree->topLevelItem(i));
    return out;
}

QtBrowserItem *QtTreePropertyBrowser::addProperty(QtProperty *property)
{
    return insertProperty(property, m_topLevel.isEmpty() ? nullptr : m_topLevel.last());
}

// Places the property behind another top-level one: X after A in A, B gives A, X, B. A null or
// unknown neighbour puts it first. Returns null if the property is null or already at the top
// level.
QtBrowserItem *QtTreePropertyBrowser::insertProperty(QtProperty *property, QtProperty *after)
{
    if (!property || m_topLevel.contains(property))
        return nullptr;
    const int index = after ? m_topLevel.indexOf(after) + 1 : 0;
    m_topLevel.insert(index, property);
    QtBrowserItem *afterItem = nullptr;
    if (index > 0)
        for (QtBrowserItem *i : m_items.value(m_topLevel.at(index - 1)))
            if (!i->parent())
                afterItem = i;
    return createItem(property, nullptr, afterItem);
}

void QtTreePropertyBrowser::removeProperty(QtProperty *property)
{
    // A property that shows merely as a sub-row is not in m_topLevel and keeps its rows.
    if (!m_topLevel.removeOne(property))
        return;
    for (QtBrowserItem *item : m_items.value(property))
        if (!item->parent()) {
            removeItem(item);
            break;
        }
}

// Every row goes: the view forgets them all at once, instead of row by row with the bookkeeping
// of each.
void QtTreePropertyBrowser::clear()
{
    if (m_topLevel.isEmpty())
        return;
    m_topLevel.clear();
    {
        // Blocked so that the widget's current-item signal does not reach the handler while the
        // rows are going; the change is announced once at the end.
        const QSignalBlocker block(m_tree);
        m_tree->clear();
    }
    // The maps are emptied before the items are deleted, so lookups cannot return a dead item, and
    // a handler of the final signal finds an empty browser that it may fill again.
    const QHash<QtProperty *, QList<QtBrowserItem *>> items = std::exchange(m_items, {});
    m_byTree.clear();
    m_editorItem = nullptr;
    for (const QList<QtBrowserItem *> &list : items)
        qDeleteAll(list);
    if (m_current) {
        m_current = nullptr;
        emit currentItemChanged(nullptr);
    }
}

QtBrowserItem *QtTreePropertyBrowser::createItem(QtProperty *property, QtBrowserItem *parent, QtBrowserItem *after)
{
    // Done for every row, as a sub-property may belong to another manager or to one without a
    // factory.
    watch(property->propertyManager());
    auto *item = new QtBrowserItem(property, parent);
    item->m_treeItem = new QTreeWidgetItem;
    // The row and its sub-rows are filled while detached and join the tree once: a detached row
    // reports no change to the view, which otherwise updates once per setter and per child.
    updateItem(item);
    if (parent) {
        const int index = after ? parent->m_children.indexOf(after) + 1 : 0;
        parent->m_children.insert(index, item);
    }
    m_items[property].append(item);
    m_byTree.insert(item->m_treeItem, item);
    QtBrowserItem *previous = nullptr;
    // A const copy: walking the returned list itself would copy it first.
    const QList<QtProperty *> children = property->subProperties();
    // Each child goes behind the one before it, which keeps the order of the sub-properties.
    for (QtProperty *child : children)
        previous = createItem(child, item, previous);
    QTreeWidgetItem *afterTree = after ? after->m_treeItem : nullptr;
    if (parent)
        parent->m_treeItem->insertChild(afterTree ? parent->m_treeItem->indexOfChild(afterTree) + 1 : 0, item->m_treeItem);
    else
        m_tree->insertTopLevelItem(afterTree ? m_tree->indexOfTopLevelItem(afterTree) + 1 : 0, item->m_treeItem);
    return item;
}

// The row leaves the view once with its sub-rows; then the browser items are forgotten and the
// row is deleted, which deletes its sub-rows.
void QtTreePropertyBrowser::removeItem(QtBrowserItem *item)
{
    QTreeWidgetItem *row = item->m_treeItem;
    {
        // Taking out the current row would make the widget report a new current item in
        // mid-removal; forgetItem() reports the loss instead.
        const QSignalBlocker block(m_tree);
        if (QTreeWidgetItem *up = row->parent())
            up->removeChild(row);
        else if (const int index = m_tree->indexOfTopLevelItem(row); index >= 0)
            m_tree->takeTopLevelItem(index);
    }
    // Must come before the delete: the row's address is still the key to be removed from m_byTree.
    forgetItem(item);
    delete row;
}

void QtTreePropertyBrowser::forgetItem(QtBrowserItem *item)
{
    // A copy, because each child takes itself out of item->m_children as it is forgotten.
    const QList<QtBrowserItem *> children = item->m_children;
    for (QtBrowserItem *c : children)
        forgetItem(c);
    if (m_editorItem == item)
        m_editorItem = nullptr;
    if (m_current == item) {
        // Reset before the signal, so a handler that asks for currentItem() gets null and not the
        // item about to be deleted.
        m_current = nullptr;
        emit currentItemChanged(nullptr);
    }
    if (item->m_parent)
        item->m_parent->m_children.removeOne(item);
    m_items[item->m_property].removeOne(item);
    // An empty list would otherwise stay in the map under the address of a property that may be
    // gone.
    if (m_items[item->m_property].isEmpty())
        m_items.remove(item->m_property);
    m_byTree.remove(item->m_treeItem);
    delete item;
}

// A row holds no text until given one: an empty text is set only over one it replaces.
static void setText(QTreeWidgetItem *t, int column, int role, const QString &text)
{
    if (!text.isEmpty() || t->data(column, role).isValid())
        t->setData(column, role, text);
}

void QtTreePropertyBrowser::updateItem(QtBrowserItem *item)
{
    QtProperty *p = item->property();
    QTreeWidgetItem *t = item->m_treeItem;
    const QString toolTip = p->toolTip();
    setText(t, 0, Qt::DisplayRole, p->propertyName());
    setText(t, 1, Qt::DisplayRole, p->valueText());
    setText(t, 0, Qt::ToolTipRole, toolTip);
    setText(t, 1, Qt::ToolTipRole, toolTip);
    // A property without a value is treated as a group: its name is bold and its row is not
    // editable.
    const bool group = !p->propertyManager()->hasValue(p);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (p->isEnabled())
        flags |= Qt::ItemIsEnabled;
    if (!group && p->isEnabled() && factoryFor(p))
        flags |= Qt::ItemIsEditable;
    t->setFlags(flags);
    if (group) {
        QFont font = t->font(0);
        font.setBold(true);
        t->setFont(0, font);
        t->setFirstColumnSpanned(false);
    }
}

void QtTreePropertyBrowser::onInserted(QtProperty *property, QtProperty *parent, QtProperty *after)
{
    // value() returns a copy of the list, which stays valid while createItem() changes m_items.
    // The new sub-row is added wherever the parent shows.
    for (QtBrowserItem *parentItem : m_items.value(parent)) {
        QtBrowserItem *afterItem = nullptr;
        for (QtBrowserItem *c : parentItem->m_children)
            if (c->property() == after)
                afterItem = c;
        createItem(property, parentItem, afterItem);
    }
}

void QtTreePropertyBrowser::onRemoved(QtProperty *property, QtProperty *parent)
{
    for (QtBrowserItem *parentItem : m_items.value(parent)) {
        // Copied because removeItem() shortens the parent's child list during the walk.
        const QList<QtBrowserItem *> children = parentItem->m_children;
        for (QtBrowserItem *c : children)
            if (c->property() == property)
                removeItem(c);
    }
}

void QtTreePropertyBrowser::onChanged(QtProperty *property)
{
    for (QtBrowserItem *item : m_items.value(property))
        updateItem(item);
}

void QtTreePropertyBrowser::setCurrentItem(QtBrowserItem *item)
{
    m_tree->setCurrentItem(item ? item->m_treeItem : nullptr);
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem *item) const
{
    return item && item->m_treeItem->isExpanded();
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem *item, bool expanded)
{
    if (item)
        item->m_treeItem->setExpanded(expanded);
}

QWidget *QtTreePropertyBrowser::editItem(QtBrowserItem *item)
{
    if (!item)
        return nullptr;
    // Becoming current may open the editor already (edit trigger); open it only once.
    m_tree->setCurrentItem(item->m_treeItem, 1);
    // The item alone proves nothing, since m_editorItem keeps its value after the editor closes;
    // m_editor must be non-null as well.
    if (!m_editor || m_editorItem != item)
        m_tree->editItem(item->m_treeItem, 1);
    // Null if no editor opened, as for a disabled property or one without a factory.
    return m_editor && m_editorItem == item ? m_editor.data() : nullptr;
}
