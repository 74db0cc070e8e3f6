/*
 * Exercises a shared registry that maps numeric identifiers to row items and items to their linked
 * texts, mostly through free functions. The one ItemRegistry instance serves all the tests, so
 * counts are compared with a value read during the same test, and each test uses identifiers of
 * its own. The items are locals, so the tests also pin down what a lookup gives once an object is
 * gone or its identifier has changed.
 */
#include "results/itemregistry.h"
#include "tableitems.h"

#include <QTest>

#include <memory>

class tst_ItemRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowLookups();
    void sameGuidReplaces();
    void guidChangedBeforeRemoval();
    void destroyedItemReadsNull();
    void linkedTexts();
    void ownerOfTwoLinksIsLowerAddress();
};

void tst_ItemRegistry::rowLookups()
{
    // 0x90000001 is 2415919105, which a signed 32-bit integer cannot hold.
    RowItem a(0x9000'0001u), b(17);
    auto& registry = ItemRegistry::instance();
    const int before = registry.rowItemCount();

    registerRowItem(&a, a.getGUID());
    registerRowItem(&b, b.getGUID());
    QCOMPARE(rowItem(0x9000'0001u), &a); // above 2^31
    QCOMPARE(rowItem(17), &b);

    // Looking up an unknown identifier inserts nothing.
    QCOMPARE(rowItem(18), nullptr);
    QCOMPARE(registry.rowItemCount(), before + 2);

    unregisterRowItem(&a);
    QCOMPARE(rowItem(0x9000'0001u), nullptr);
    unregisterRowItem(&a); // twice: nothing left to remove
    unregisterRowItem(&b);
    QCOMPARE(registry.rowItemCount(), before);
}

void tst_ItemRegistry::sameGuidReplaces()
{
    RowItem first(4242), second(4242);
    registerRowItem(&first, 4242);
    registerRowItem(&second, 4242);
    QCOMPARE(rowItem(4242), &second);

    // Either item removes the only entry; the other one is then lost too.
    unregisterRowItem(&first);
    QCOMPARE(rowItem(4242), nullptr);
}

void tst_ItemRegistry::guidChangedBeforeRemoval()
{
    RowItem item(5001);
    registerRowItem(&item, 5001);
    // Removal goes by the identifier the item carries at that moment. Nothing is stored under
    // 5002, so the entry under 5001 stays.
    item.setGUID(5002);
    unregisterRowItem(&item); // looks under the new identifier
    QCOMPARE(rowItem(5001), &item);
    // With the old identifier back, the removal finds the entry; otherwise it would outlast this
    // test.
    item.setGUID(5001);
    unregisterRowItem(&item);
    QCOMPARE(rowItem(5001), nullptr);
}

void tst_ItemRegistry::destroyedItemReadsNull()
{
    auto item = std::make_unique<RowItem>(6001);
    auto text = std::make_unique<LinkedText>();
    RowItem owner(6002);
    registerRowItem(item.get(), 6001);
    setLinkedText(&owner, text.get());

    // Both objects die while their entries still stand, and the lookups must then give null
    // instead of the old addresses.
    item.reset();
    text.reset();
    QCOMPARE(rowItem(6001), nullptr);
    QCOMPARE(linkedText(&owner), nullptr);

    registerRowItem(nullptr, 6001);
    removeLinkedText(&owner);
    QCOMPARE(linkedText(&owner), nullptr);
}

void tst_ItemRegistry::linkedTexts()
{
    RowItem item, other;
    LinkedText text, stray;
    setLinkedText(&item, &text);
    QCOMPARE(linkedText(&item), &text);
    QCOMPARE(linkedTextOwner(&text), &item);
    QCOMPARE(linkedText(&other), nullptr);

    // A text in no entry has no owner, and removing an absent link changes nothing.
    const int links = ItemRegistry::instance().linkedTextCount();
    QCOMPARE(linkedTextOwner(&stray), nullptr);
    QCOMPARE(linkedTextOwner(nullptr), nullptr);
    removeLinkedText(&other);
    QCOMPARE(ItemRegistry::instance().linkedTextCount(), links);

    setLinkedText(&item, &stray); // a second link replaces the first
    QCOMPARE(linkedText(&item), &stray);
    QCOMPARE(linkedTextOwner(&text), nullptr);

    removeLinkedText(&item);
    QCOMPARE(linkedText(&item), nullptr);
    // The count was read while this item had its link, and replacing the text added no entry, so
    // one removal gives one less.
    QCOMPARE(ItemRegistry::instance().linkedTextCount(), links - 1);
}

void tst_ItemRegistry::ownerOfTwoLinksIsLowerAddress()
{
    RowItem items[2];
    LinkedText text;
    // Linked in reverse, so the expected owner, items[0], is not simply the one linked first.
    setLinkedText(&items[1], &text);
    setLinkedText(&items[0], &text);
    AbstractBaseItem* lower = std::min<AbstractBaseItem*>(&items[0], &items[1], std::less<AbstractBaseItem*>());
    QCOMPARE(linkedTextOwner(&text), lower);
    removeLinkedText(&items[0]);
    removeLinkedText(&items[1]);
}

QTEST_MAIN(tst_ItemRegistry)
#include "tst_itemregistry.moc"
