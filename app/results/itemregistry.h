#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QtGlobal>

class AbstractBaseItem;

// Ties the results table and the scene together: a row identifier (the item's GUID) back to its
// item, and a measured item to its linked automatic text. Neither map owns what it points to;
// entries leave one by one, before their items go.
class ItemRegistry
{
public:
    // The one registry of the program, alive from first use to the end.
    static ItemRegistry& instance();

    void registerRowItem(AbstractBaseItem* item, quint32 guid);
    void unregisterRowItem(AbstractBaseItem* item);
    AbstractBaseItem* rowItem(quint32 guid) const;

    void setLinkedText(AbstractBaseItem* item, AbstractBaseItem* text);
    void removeLinkedText(AbstractBaseItem* item);
    AbstractBaseItem* linkedText(AbstractBaseItem* item) const;
    AbstractBaseItem* linkedTextOwner(AbstractBaseItem* text) const;

    int rowItemCount() const { return int(m_rowItems.size()); }
    int linkedTextCount() const { return int(m_linkedTexts.size()); }

private:
    ItemRegistry() = default;

    // Guarded values: an item destroyed without leaving the map reads back as null rather than
    // as a dangling pointer. Rows are kept in a flat table: many rows leave one after another, and
    // a tree's walk from its root waits on memory at every level once the table is large.
    QHash<quint32, QPointer<AbstractBaseItem>> m_rowItems;
    QMap<AbstractBaseItem*, QPointer<AbstractBaseItem>> m_linkedTexts;
};

// The registry's operations under their program-wide names.
void registerRowItem(AbstractBaseItem* item, quint32 guid);
void unregisterRowItem(AbstractBaseItem* item);
AbstractBaseItem* rowItem(quint32 guid);
void setLinkedText(AbstractBaseItem* item, AbstractBaseItem* text);
void removeLinkedText(AbstractBaseItem* item);
AbstractBaseItem* linkedText(AbstractBaseItem* item);
AbstractBaseItem* linkedTextOwner(AbstractBaseItem* text);
