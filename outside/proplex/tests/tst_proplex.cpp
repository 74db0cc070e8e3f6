/*
 * Tests the property managers, the tree browser and the editor factories together, through real
 * widgets. A test fills managers with properties, hands some to a browser, then changes values or
 * destroys properties at one end and checks the other: manager values, row texts, signals and
 * editors. The browser refers to properties that the managers own, so several tests destroy them
 * while rows still show them. Tests that open an editor mostly show the browser and wait for its
 * window first.
 */
#include "proplex/qteditorfactory.h"
#include "proplex/qtpropertybrowser.h"
#include "proplex/qtpropertymanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// A tree browser that edits the integers of its manager in spin boxes, beside a manager of groups.
struct IntBrowser
{
    // Only the integers get a factory here; the groups have no value to edit.
    IntBrowser() { browser.setFactoryForManager(&ints, &spin); }

    // Members are destroyed in reverse order, so the managers take their properties away while the
    // browser still exists to drop the rows. Keep the browser first.
    QtTreePropertyBrowser browser;
    QtGroupPropertyManager groups;
    QtIntPropertyManager ints;
    QtSpinBoxFactory spin;
};

// Each test builds its own managers and browser as locals, so no properties carry over from one
// test or data row to the next.
class TestProplex : public QObject
{
    Q_OBJECT

private slots:
    // Camera integers go beyond 32 bits: nothing may narrow them on the way.
    void integersKeep64Bits_data()
    {
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("set");
        QTest::addColumn<qint64>("held");
        QTest::newRow("above 2^31") << qint64(0) << Q_INT64_C(1000000000000) << Q_INT64_C(5000000000) << Q_INT64_C(5000000000);
        QTest::newRow("below -2^31") << Q_INT64_C(-10000000000) << qint64(0) << Q_INT64_C(-5000000000) << Q_INT64_C(-5000000000);
        QTest::newRow("clamped to max") << qint64(16) << qint64(4096) << qint64(5000) << qint64(4096);
        // The range alone already lifts the initial 0 to 16, so setting -3 ends at the value held
        // before and must emit nothing.
        QTest::newRow("clamped to min") << qint64(16) << qint64(4096) << qint64(-3) << qint64(16);
    }
    void integersKeep64Bits()
    {
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(qint64, set);
        QFETCH(qint64, held);
        QtIntPropertyManager manager;
        QtProperty *p = manager.addProperty("Value");
        manager.setRange(p, minimum, maximum);
        // Read after setRange, which may itself have moved the value; the spy starts later still,
        // so it counts only what setValue causes.
        const qint64 before = manager.value(p);
        QSignalSpy spy(&manager, &QtIntPropertyManager::valueChanged);
        manager.setValue(p, set);
        QCOMPARE(manager.value(p), held);
        QCOMPARE(p->valueText(), QString::number(held));
        QCOMPARE(spy.count(), held == before ? 0 : 1);
        if (!spy.isEmpty())
            QCOMPARE(spy.last().at(1).value<qint64>(), held);
        manager.setValue(p, set);
        QCOMPARE(spy.count(), held == before ? 0 : 1);   // no change, no signal
    }

    void enumChoices()
    {
        QtEnumPropertyManager manager;
        QtProperty *p = manager.addProperty("PixelFormat");
        // Without names there is nothing to choose, so a new property starts at -1.
        QCOMPARE(manager.value(p), -1);
        manager.setEnumNames(p, {"Mono8", "Mono12"});
        QCOMPARE(manager.value(p), 0);
        QSignalSpy spy(&manager, &QtEnumPropertyManager::valueChanged);
        // Two names allow the indexes 0 and 1; 2 must leave the choice as it was.
        manager.setValue(p, 2);
        QCOMPARE(manager.value(p), 0);
        manager.setValue(p, -1);
        QCOMPARE(manager.value(p), -1);
        QCOMPARE(p->valueText(), QString());
        manager.setValue(p, 1);
        QCOMPARE(p->valueText(), QString("Mono12"));
        // The two changes are to -1 and to 1. The refused 2 adds none, and the first choice made
        // by setEnumNames came before the spy.
        QCOMPARE(spy.count(), 2);
    }

    void browserShowsTheTree()
    {
        IntBrowser f;
        // Declared after the fixture and so destroyed before it, while the browser can still drop
        // rows. These strings have no factory: their row only shows text.
        QtStringPropertyManager strings;
        QtProperty *group = f.groups.addProperty("ImageFormatControl");
        QtProperty *width = f.ints.addProperty("Width");
        width->setToolTip("Image width");
        f.ints.setValue(width, 1280);
        group->addSubProperty(width);
        QtBrowserItem *top = f.browser.addProperty(group);
        // Added after the group shows: still shown, in order.
        QtProperty *model = strings.addProperty("DeviceModelName");
        strings.setValue(model, "SIM");
        model->setEnabled(false);
        // The group is already in the browser, so the row must come from the browser following the
        // change to the group.
        group->addSubProperty(model);

        QTreeWidget *tree = f.browser.treeWidget();
        QCOMPARE(tree->columnCount(), 2);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *t = tree->topLevelItem(0);
        QCOMPARE(t->text(0), QString("ImageFormatControl"));
        QCOMPARE(t->childCount(), 2);
        // Column 0 holds the name and column 1 the value text.
        QCOMPARE(t->child(0)->text(1), QString("1280"));
        QCOMPARE(t->child(0)->toolTip(0), QString("Image width"));
        QVERIFY(t->child(0)->flags() & Qt::ItemIsEditable);
        QCOMPARE(t->child(1)->text(1), QString("SIM"));
        QVERIFY(!(t->child(1)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(top->children().size(), 2);

        f.ints.setValue(width, 640);
        QCOMPARE(t->child(0)->text(1), QString("640"));

        f.browser.setExpanded(top, true);
        QVERIFY(f.browser.isExpanded(top));
        f.browser.setExpanded(top, false);
        QVERIFY(!f.browser.isExpanded(top));

        QSignalSpy current(&f.browser, &QtTreePropertyBrowser::currentItemChanged);
        f.browser.setCurrentItem(top->children().at(0));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.last().at(0).value<QtBrowserItem *>()->property(), width);

        // This only unlinks the property from the group; its manager still owns it. Width is left
        // as the single child, so clearing the integers below must empty the group.
        group->removeSubProperty(model);
        QCOMPARE(t->childCount(), 1);
        // A property its manager destroys leaves the browser; the current item goes with it.
        f.ints.clear();
        QCOMPARE(t->childCount(), 0);
        // Width was the current item, so its destruction must announce a null current item rather
        // than leave a pointer to a removed one.
        QCOMPARE(current.last().at(0).value<QtBrowserItem *>(), nullptr);
        f.browser.clear();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(f.browser.properties().isEmpty());
    }

    void noCycles()
    {
        QtGroupPropertyManager groups;
        QtProperty *a = groups.addProperty("a");
        QtProperty *b = groups.addProperty("b");
        a->addSubProperty(b);
        // b is already below a, so this link would close a loop and must be refused. Adding a to
        // itself is the shortest such loop, and a keeps just the one child b.
        b->addSubProperty(a);
        QVERIFY(b->subProperties().isEmpty());
        a->addSubProperty(a);
        QCOMPARE(a->subProperties().size(), 1);
    }

    // Editors made on demand write the manager as the user edits.
    void editorsWriteTheManager()
    {
        // As in the fixture, the browser comes first to be destroyed last, after the factories and
        // the managers.
        QtTreePropertyBrowser browser;
        QtIntPropertyManager ints;
        QtBoolPropertyManager bools;
        QtEnumPropertyManager enums;
        QtStringPropertyManager strings;
        QtSpinBoxFactory spin;
        QtCheckBoxFactory check;
        QtEnumEditorFactory combo;
        QtLineEditFactory line;
        browser.setFactoryForManager(&ints, &spin);
        browser.setFactoryForManager(&bools, &check);
        browser.setFactoryForManager(&enums, &combo);
        browser.setFactoryForManager(&strings, &line);
        QtProperty *i = ints.addProperty("TimestampLatch");
        ints.setRange(i, 0, Q_INT64_C(1000000000000));
        QtProperty *b = bools.addProperty("ReverseX");
        QtProperty *e = enums.addProperty("PixelFormat");
        enums.setEnumNames(e, {"Mono8", "Mono12"});
        QtProperty *s = strings.addProperty("DeviceUserID");
        const QtBrowserItem *ii = browser.addProperty(i);
        const QtBrowserItem *bi = browser.addProperty(b);
        const QtBrowserItem *ei = browser.addProperty(e);
        const QtBrowserItem *si = browser.addProperty(s);
        browser.show();
        // The editors are real widgets placed in the tree, so the window must be up before they
        // are opened.
        QVERIFY(QTest::qWaitForWindowExposed(&browser));

        auto *longBox = qobject_cast<QtLongSpinBox *>(browser.editItem(const_cast<QtBrowserItem *>(ii)));
        QVERIFY(longBox);
        // setText does not emit editingFinished as a user leaving the field would, so the test
        // emits it by hand to commit the text.
        longBox->findChild<QLineEdit *>()->setText("5000000004");
        emit longBox->editingFinished();
        QCOMPARE(ints.value(i), Q_INT64_C(5000000004));
        // Three steps of the default 1 take 5000000004 to 5000000007.
        longBox->stepBy(3);
        QCOMPARE(ints.value(i), Q_INT64_C(5000000007));
        // A step that overflows 64 bits stops at the end of the range.
        longBox->setSingleStep(Q_INT64_C(1) << 62);
        longBox->stepBy(4);
        QCOMPARE(ints.value(i), Q_INT64_C(1000000000000));
        longBox->stepBy(-4);
        QCOMPARE(ints.value(i), Q_INT64_C(0));

        auto *box = qobject_cast<QCheckBox *>(browser.editItem(const_cast<QtBrowserItem *>(bi)));
        QVERIFY(box);
        box->setChecked(true);
        QCOMPARE(bools.value(b), true);

        auto *comboBox = qobject_cast<QComboBox *>(browser.editItem(const_cast<QtBrowserItem *>(ei)));
        QVERIFY(comboBox);
        QCOMPARE(comboBox->count(), 2);
        QSignalSpy spy(&enums, &QtEnumPropertyManager::valueChanged);
        comboBox->setCurrentIndex(1);
        QCOMPARE(enums.value(e), 1);
        // One signal, not two: the editor and the manager must not echo the same change back and
        // forth.
        QCOMPARE(spy.count(), 1);
        // The open editor follows a change made elsewhere.
        enums.setValue(e, 0);
        QCOMPARE(comboBox->currentIndex(), 0);

        auto *edit = qobject_cast<QLineEdit *>(browser.editItem(const_cast<QtBrowserItem *>(si)));
        QVERIFY(edit);
        edit->setText("bench 2");
        emit edit->editingFinished();
        QCOMPARE(strings.value(s), QString("bench 2"));
    }

    // Disabled before it is added, the property still gets a row, but asking to edit that row must
    // not yield a spin box.
    void disabledPropertyHasNoEditor()
    {
        IntBrowser f;
        QtProperty *p = f.ints.addProperty("PayloadSize");
        p->setEnabled(false);
        QtBrowserItem *item = f.browser.addProperty(p);
        f.browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.browser));
        QVERIFY(!qobject_cast<QtLongSpinBox *>(f.browser.editItem(item)));
    }

    // A property destroyed leaves every parent it had, in the browser too: none keeps a
    // dangling child that its own destruction would reach later.
    void propertyUnderSeveralParentsDestroyed_data()
    {
        QTest::addColumn<int>("parents");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("five") << 5;
    }

    void propertyUnderSeveralParentsDestroyed()
    {
        QFETCH(int, parents);
        IntBrowser f;
        QList<QtProperty *> groups;
        QtProperty *gain = f.ints.addProperty("Gain");
        for (int i = 0; i < parents; ++i) {
            // Every group takes the same property, not a copy, and becomes a top-level row with
            // its own row for the child.
            groups << f.groups.addProperty(QStringLiteral("Group%1").arg(i));
            groups.last()->addSubProperty(gain);
            f.browser.addProperty(groups.last());
        }
        QSignalSpy removed(&f.groups, &QtAbstractPropertyManager::propertyRemoved);

        f.ints.clear();
        // The child is destroyed once, yet must be reported removed once per parent: with three
        // parents, three signals.
        QCOMPARE(removed.count(), parents);
        QCOMPARE(f.browser.treeWidget()->topLevelItemCount(), parents);
        for (int i = 0; i < parents; ++i) {
            QVERIFY(groups.at(i)->subProperties().isEmpty());
            QCOMPARE(f.browser.treeWidget()->topLevelItem(i)->childCount(), 0);
        }
        // The groups go last. Had one kept the destroyed child, this is where the stale pointer
        // would be followed.
        f.groups.clear();
        QVERIFY(f.groups.properties().isEmpty());
    }

    // Clearing takes every row, the current one and an open editor's with it; the properties
    // stay their managers' and show again when added again.
    void clearTakesEveryRow()
    {
        IntBrowser f;
        QtProperty *group = f.groups.addProperty("AcquisitionControl");
        QtProperty *shared = f.ints.addProperty("Gain");
        group->addSubProperty(shared);
        group->addSubProperty(f.ints.addProperty("ExposureTime"));
        f.browser.addProperty(group);
        // The same property now has two rows, one inside the group and one at the top, and
        // clearing must take both.
        f.browser.addProperty(shared);
        f.browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.browser));
        QtBrowserItem *nested = f.browser.topLevelItems().at(0)->children().at(1);
        // A QPointer turns null when its widget is deleted, which lets the test see the editor's
        // end without touching freed memory.
        const QPointer<QWidget> editor = f.browser.editItem(nested);
        QVERIFY(editor);
        // Started after the editor opened, so the one change counted below comes from the clear.
        QSignalSpy current(&f.browser, &QtTreePropertyBrowser::currentItemChanged);

        f.browser.clear();
        QCOMPARE(f.browser.treeWidget()->topLevelItemCount(), 0);
        QVERIFY(f.browser.properties().isEmpty());
        QVERIFY(f.browser.items(group).isEmpty());
        QVERIFY(f.browser.items(shared).isEmpty());
        QCOMPARE(f.browser.currentItem(), nullptr);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.last().at(0).value<QtBrowserItem *>(), nullptr);
        // Polls with the event loop running, because the editor may be deleted later rather than
        // within clear().
        QTRY_VERIFY(editor.isNull());

        // The property has no row now, yet its manager still accepts a value; the row made
        // afterwards must show 7.
        f.ints.setValue(shared, 7);
        QtBrowserItem *again = f.browser.addProperty(group);
        QCOMPARE(again->children().size(), 2);
        QCOMPARE(f.browser.treeWidget()->topLevelItem(0)->child(0)->text(1), QString("7"));
    }
};

// Supplies the main function with the application object that the widgets of these tests need.
QTEST_MAIN(TestProplex)
#include "tst_proplex.moc"
