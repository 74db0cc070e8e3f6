/*
 * Checks a dock whose combo box and stacked widget must stay in step as pages are inserted, chosen
 * and removed. The tests drive the dock by its own methods and look up the inner widgets by object
 * name, so those names are part of what is tested. The dock is declared before its pages on the
 * stack, so the pages are destroyed first and take themselves out of the dock before it could
 * delete them as its children.
 */
#include "shell/oxdockwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

class tst_OxDockWidget : public QObject
{
    Q_OBJECT
private slots:
    void freshSelectorIsEmpty();
    void pagesKeepTheirOrder();
    void choiceMovesSelectorAndPage_data();
    void choiceMovesSelectorAndPage();
    void insertPastTheEndAppends_data();
    void insertPastTheEndAppends();
    void removePageKeepsThePage();
};

void tst_OxDockWidget::freshSelectorIsEmpty()
{
    OxDockWidget dock;
    QCOMPARE(dock.count(), 0);
    // findChild returns null for an unknown name, so renaming the stacked widget would crash here
    // rather than fail a comparison.
    QCOMPARE(dock.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->count(), 0);
    QVERIFY(dock.findChild<QLabel *>(QStringLiteral("label")));
    QVERIFY(dock.findChild<QLabel *>(QStringLiteral("label_2")));
}

void tst_OxDockWidget::pagesKeepTheirOrder()
{
    OxDockWidget dock;
    QWidget a, b, c;
    dock.insertPage(0, &a, QStringLiteral("Tools"));
    dock.insertPage(1, &b, QStringLiteral("Calib"));
    dock.insertPage(2, &c, QStringLiteral("LibImages"));
    QCOMPARE(dock.count(), 3);
    QCOMPARE(dock.indexOf(&b), 1);
    QCOMPARE(dock.pageTitle(2), QStringLiteral("LibImages"));
    // A null page is answered with -1, like a page the dock does not hold.
    QCOMPARE(dock.indexOf(nullptr), -1);
}

void tst_OxDockWidget::choiceMovesSelectorAndPage_data()
{
    QTest::addColumn<bool>("throughSelector");
    QTest::newRow("the operator's choice in the selector") << true;
    QTest::newRow("setCurrentIndex") << false;
}

void tst_OxDockWidget::choiceMovesSelectorAndPage()
{
    QFETCH(bool, throughSelector);
    OxDockWidget dock;
    QWidget a, b;
    dock.insertPage(0, &a, QStringLiteral("A"));
    dock.insertPage(1, &b, QStringLiteral("B"));
    // Created after both insertions, so only the choice itself is counted.
    QSignalSpy spy(&dock, &OxDockWidget::currentChanged);
    auto *selector = dock.findChild<QComboBox *>(QStringLiteral("cbSelector"));
    if (throughSelector)
        selector->setCurrentIndex(1);
    else
        dock.setCurrentIndex(1);
    QCOMPARE(selector->currentIndex(), 1);
    QCOMPARE(dock.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget(), &b);
    // One signal on either path: the combo box and the dock's own setter lead to the same change
    // without reporting it twice.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    // The page already shown: nothing to tell.
    dock.setCurrentIndex(1);
    QCOMPARE(spy.count(), 1);
}

void tst_OxDockWidget::insertPastTheEndAppends_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("one past") << 2;
    QTest::newRow("far past") << 99;
}

void tst_OxDockWidget::insertPastTheEndAppends()
{
    QFETCH(int, index);
    OxDockWidget dock;
    QWidget a, b, camera;
    dock.insertPage(0, &a, QStringLiteral("A"));
    dock.insertPage(1, &b, QStringLiteral("B"));
    // The result is the index really used: with two pages present, 2 and 99 both give 2.
    QCOMPARE(dock.insertPage(index, &camera, QStringLiteral("Camera")), 2);
    QCOMPARE(dock.count(), 3);
    QCOMPARE(dock.indexOf(&camera), 2);
    QCOMPARE(dock.pageTitle(2), QStringLiteral("Camera"));
}

void tst_OxDockWidget::removePageKeepsThePage()
{
    OxDockWidget dock;
    QWidget a;
    // On the heap, because the test deletes this page itself once the dock has let go of it.
    auto *b = new QWidget;
    dock.insertPage(0, &a, QStringLiteral("A"));
    dock.insertPage(1, b, QStringLiteral("B"));
    // An index beyond the last page is ignored and both pages stay.
    dock.removePage(5);
    QCOMPARE(dock.count(), 2);
    dock.removePage(1);
    QCOMPARE(dock.count(), 1);
    QCOMPARE(dock.indexOf(b), -1);
    // Still the caller's: the selector no longer holds it, so it outlives the selector.
    QCOMPARE(b->parent(), nullptr);
    delete b;
}

// Widgets need a QApplication, so the full main macro is used.
QTEST_MAIN(tst_OxDockWidget)
#include "tst_oxdockwidget.moc"
