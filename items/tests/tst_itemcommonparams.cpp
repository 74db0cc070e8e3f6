/*
 * Stores one value through an item and one through the free function, and reads each back by the
 * other way.
 */
#include <QTest>

#include "framework/commonparams.h"
#include "testitem.h"

// The item's accessors read and write the one process-wide table.
class tst_ItemCommonParams : public QObject
{
    Q_OBJECT
private slots:
    void sharedWithTheLibraryTable();
};

void tst_ItemCommonParams::sharedWithTheLibraryTable()
{
    TestItem item;
    // A missing key gives the caller's default.
    QCOMPARE(item.getCommonParams("NoSuchKey", 7).toInt(), 7);
    QVariant v(42);
    item.setCommonParams("MAXOBJETS", v);
    QCOMPARE(getCommonParams("MAXOBJETS").toInt(), 42);
    setCommonParams("MINAREA", 5);
    // The default differs from 5, so it cannot hide a missing value.
    QCOMPARE(item.getCommonParams("MINAREA", 0).toInt(), 5);
}

QTEST_MAIN(tst_ItemCommonParams)
#include "tst_itemcommonparams.moc"
