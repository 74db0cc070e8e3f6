/*
 * Keeps two program-wide lookups, identifier to item and item to linked text, behind free
 * functions that forward to the single registry. A lookup answers null both for an entry that was
 * never made and for one whose target has since been destroyed.
 */
#include "itemregistry.h"

#include "framework/abstractbaseitem.h"

ItemRegistry& ItemRegistry::instance()
{
    static ItemRegistry registry;
    return registry;
}

void ItemRegistry::registerRowItem(AbstractBaseItem* item, quint32 guid)
{
    // A second item registered under the same identifier replaces the first.
    m_rowItems.insert(guid, item);
}

void ItemRegistry::unregisterRowItem(AbstractBaseItem* item)
{
    // The entry is found through the item's present identifier, so the item must still be alive
    // and carry the one it was registered under.
    if (item)
        m_rowItems.remove(item->getGUID());
}

AbstractBaseItem* ItemRegistry::rowItem(quint32 guid) const
{
    const auto it = m_rowItems.constFind(guid);
    return it == m_rowItems.cend() ? nullptr : it.value().data();
}

void ItemRegistry::setLinkedText(AbstractBaseItem* item, AbstractBaseItem* text)
{
    m_linkedTexts.insert(item, text);
}

void ItemRegistry::removeLinkedText(AbstractBaseItem* item)
{
    // The key is a bare address: an entry left behind could answer for a new item allocated at the
    // same place.
    m_linkedTexts.remove(item);
}

AbstractBaseItem* ItemRegistry::linkedText(AbstractBaseItem* item) const
{
    const auto it = m_linkedTexts.constFind(item);
    return it == m_linkedTexts.cend() ? nullptr : it.value().data();
}

AbstractBaseItem* ItemRegistry::linkedTextOwner(AbstractBaseItem* text) const
{
    // A destroyed text reads back as null, so a null argument would otherwise match its entry.
    if (!text)
        return nullptr;
    // Key order is address order, so of two owners the lower address answers.
    for (auto it = m_linkedTexts.cbegin(); it != m_linkedTexts.cend(); ++it)
        if (it.value().data() == text)
            return it.key();
    return nullptr;
}

void registerRowItem(AbstractBaseItem* item, quint32 guid)
{
    ItemRegistry::instance().registerRowItem(item, guid);
}

void unregisterRowItem(AbstractBaseItem* item)
{
    ItemRegistry::instance().unregisterRowItem(item);
}

AbstractBaseItem* rowItem(quint32 guid)
{
    return ItemRegistry::instance().rowItem(guid);
}

void setLinkedText(AbstractBaseItem* item, AbstractBaseItem* text)
{
    ItemRegistry::instance().setLinkedText(item, text);
}

void removeLinkedText(AbstractBaseItem* item)
{
    ItemRegistry::instance().removeLinkedText(item);
}

AbstractBaseItem* linkedText(AbstractBaseItem* item)
{
    return ItemRegistry::instance().linkedText(item);
}

AbstractBaseItem* linkedTextOwner(AbstractBaseItem* text)
{
    return ItemRegistry::instance().linkedTextOwner(text);
}
