/*
 * Runs CPropertiesDlg against a simulated camera and checks both directions: node values appear in
 * the property managers, and edits made through the managers reach the camera's write log and the
 * update callback. init() gives each test a newly opened camera and a connected dialog, and
 * cleanup() takes them down in reverse order. The callback collects into one shared list, which
 * init() empties, so a test can count exactly what its own edit caused.
 */
#include "clippedtexts.h"
#include "cpropertiesdlg.h"
#include "proplex/qtpropertybrowser.h"
#include "proplex/qtpropertymanager.h"
#include "ui_cpropertiesdlg.h"
#include "vuvo/vuvosim.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstring>

namespace {

// One call of the update callback, with the texts copied into byte arrays so they can be compared
// after the callback has returned.
struct Notice
{
    QByteArray name;
    // In the tests below 2 comes with an integer node, 3 with a boolean, 4 with a command, 5 with
    // a float, 6 with a string and 9 with an enumeration.
    int kind;
    QByteArray text;
    double number;
    qint64 value;
};
// Kept outside the test class because record() is a plain function and ignores its user pointer.
QList<Notice> notices;

void record(const char *nodeName, int kind, const char *text, double number, int64_t value, void *)
{
    notices << Notice{nodeName, kind, text, number, value};
}

// Returns 0 for the one category to leave out and 1 for every other name.
uint8_t rejectTransport(const char *nodeName, int, void *)
{
    return std::strcmp(nodeName, "TransportLayerControl") != 0;
}

QStringList topLevelNames(CPropertiesDlg &dlg)
{
    QStringList names;
    for (QtProperty *p : dlg.browser()->properties())
        names << p->propertyName();
    return names;
}

// Walks depth first: each property's name is followed by the names of everything below it.
QStringList allNames(const QList<QtProperty *> &properties)
{
    QStringList names;
    for (QtProperty *p : properties)
        names << p->propertyName() << allNames(p->subProperties());
    return names;
}

} // namespace

class TestCPropertiesDlg : public QObject
{
    Q_OBJECT

    CameraRecord m_record {};
    // Held by pointer so that cleanup() can destroy it before the camera closes and
    // textsShowWhole() can replace it.
    std::unique_ptr<CPropertiesDlg> m_dlg;

    // Tests use a null result as the sign that a node isn't in the tree, so check it before using
    // the property when the node may be missing.
    QtProperty *prop(const char *name) const { return m_dlg->findProperty(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        QCOMPARE(vuvoOpen("sim:", &m_record), VUVO_OK);
        // Level 2 is the Guru row of the levels test and shows the most categories, so the other
        // tests can find their nodes.
        m_dlg = std::make_unique<CPropertiesDlg>(2, 0);
        // Emptied before connecting, not after: a notice sent while the tree is filled would break
        // the tests that expect one notice or none.
        notices.clear();
        m_dlg->setUpdateCallback(record, nullptr);
        m_dlg->connectCamera(&m_record, 0);
        // Cleared last, so the tests count only writes made after the dialog has connected.
        vuvosim::clearWriteLog(m_record.handle);
    }
    void cleanup()
    {
        // The dialog goes first, so it never outlives the handle it was connected to.
        m_dlg.reset();
        vuvoClose(m_record.handle);
    }

    void levelsChooseTheCategories_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("shown");
        // The lists are compared in order, so a category that moves fails the test just as a
        // missing one does.
        const QStringList beginner{"DeviceControl", "ImageFormatControl", "AcquisitionControl"};
        QTest::newRow("Beginner") << 0 << beginner;
        QTest::newRow("Expert") << 1 << beginner + QStringList{"UserSetControl"};
        QTest::newRow("Guru") << 2 << beginner + QStringList{"UserSetControl", "TransportLayerControl", "TestControl"};
    }
    void levelsChooseTheCategories()
    {
        QFETCH(int, level);
        QFETCH(QStringList, shown);
        // Goes to another level first, so the choice under test is a real change even for level 2,
        // which the dialog already has from init().
        m_dlg->selectVisibility(level == 0 ? 1 : 0);
        m_dlg->selectVisibility(level);
        QCOMPARE(topLevelNames(*m_dlg), shown);
        const QStringList all = allNames(m_dlg->browser()->properties());
        // These names must be absent at all three levels, at any depth of the tree.
        for (const char *never : {"HiddenControl", "HiddenValue", "TestInvisible", "TestNotImplemented",
                                  "TestNotAvailable", "RootInteger"})
            QVERIFY2(!all.contains(never), never);
    }

    void filterRemovesACategoryAndItsNodes()
    {
        m_dlg->setFilterCallback(rejectTransport, nullptr);
        // init() has already connected without a filter, so the tree is built again with the
        // filter in place.
        m_dlg->connectCamera(&m_record, 0);
        const QStringList all = allNames(m_dlg->browser()->properties());
        QVERIFY(!all.contains("TransportLayerControl"));
        QVERIFY(!all.contains("TimestampLatch"));
        QVERIFY(all.contains("TestControl"));
    }

    void twoConnectsLeaveOneCopy()
    {
        m_dlg->connectCamera(&m_record, 0);
        QCOMPARE(topLevelNames(*m_dlg).count("DeviceControl"), 1);
        // Six is the length of the Guru list: three beginner categories, one more for Expert and
        // two more for Guru.
        QCOMPARE(m_dlg->browser()->treeWidget()->topLevelItemCount(), 6);
    }

    void shownAsTheCameraSays()
    {
        QtProperty *start = prop("AcquisitionStart");
        QCOMPARE(m_dlg->stringManager()->value(start), QString("--> Use Start/Stop buttons <--"));
        QVERIFY(!start->isEnabled());
        QVERIFY(prop("PixelFormat")->isEnabled());
        QVERIFY(!prop("TestReadOnly")->isEnabled());
        // With 1 PixelFormat becomes read-only while Width stays editable; 0 makes PixelFormat
        // editable again.
        m_dlg->OnRefreshProp(1);
        QVERIFY(!prop("PixelFormat")->isEnabled());
        QVERIFY(prop("Width")->isEnabled());
        m_dlg->OnRefreshProp(0);
        QVERIFY(prop("PixelFormat")->isEnabled());
        QCOMPARE(m_dlg->intManager()->singleStep(prop("OffsetX")), 1);   // increment 0: default step
        QCOMPARE(m_dlg->intManager()->singleStep(prop("Width")), 4);
        // An index of -1 means that no entry of the list is selected.
        QCOMPARE(m_dlg->enumManager()->value(prop("TestPattern")), -1);
        // The value doesn't fit in 32 bits, so a manager that narrowed it would show another
        // number.
        QCOMPARE(m_dlg->intManager()->value(prop("TimestampLatch")), Q_INT64_C(5000000000));
        QCOMPARE(m_dlg->doubleManager()->maximum(prop("ExposureTime")), 50000.0);
        QCOMPARE(m_dlg->doubleManager()->minimum(prop("Gain")), 1.0);
        QCOMPARE(m_dlg->stringManager()->value(prop("DeviceUserID")), QString("bench"));
    }

    void editsReachTheCamera_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("logged");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("int -3") << QByteArray("TestReadWrite") << QVariant(qint64(-3)) << QByteArray("-3") << 2
                                << QByteArray() << 0.0 << qint64(-3);
        QTest::newRow("above 2^31") << QByteArray("TimestampLatch") << QVariant(Q_INT64_C(5000000001))
                                    << QByteArray("5000000001") << 2 << QByteArray() << 0.0 << Q_INT64_C(5000000001);
        // A float is also reported as an integer with its fraction cut toward zero: the constant
        // is -2 in 64 bits, from -2.5.
        QTest::newRow("float -2.5") << QByteArray("TestFloat") << QVariant(-2.5) << QByteArray("-2.5") << 5
                                    << QByteArray() << -2.5 << qint64(0xFFFFFFFFFFFFFFFEull);
        QTest::newRow("string") << QByteArray("DeviceUserID") << QVariant(QString("line 2")) << QByteArray("line 2")
                                << 6 << QByteArray("line 2") << 0.0 << qint64(0);
        QTest::newRow("bool") << QByteArray("ReverseX") << QVariant(true) << QByteArray("1") << 3 << QByteArray()
                              << 0.0 << qint64(1);
    }
    void editsReachTheCamera()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, logged);
        QFETCH(int, kind);
        QFETCH(QByteArray, text);
        QFETCH(double, number);
        QFETCH(qint64, integer);
        QtProperty *p = prop(name);
        QVERIFY(p);
        // Setting the value on the manager takes the place of typing in the editor; the expected
        // kind picks the manager that owns the property.
        switch (kind) {
        case 2: m_dlg->intManager()->setValue(p, value.toLongLong()); break;
        case 5: m_dlg->doubleManager()->setValue(p, value.toDouble()); break;
        case 6: m_dlg->stringManager()->setValue(p, value.toString()); break;
        case 3: m_dlg->boolManager()->setValue(p, value.toBool()); break;
        }
        const auto log = vuvosim::writeLog(m_record.handle);
        // Exactly one write: showing the accepted value afterwards must not send it to the camera
        // again.
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(log[0].node), name);
        QCOMPARE(QByteArray::fromStdString(log[0].value), logged);
        QCOMPARE(log[0].result, VUVO_OK);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].name, name);
        QCOMPARE(notices[0].kind, kind);
        QCOMPARE(notices[0].text, text);
        QCOMPARE(notices[0].number, number);
        QCOMPARE(notices[0].value, integer);
    }

    // The camera refuses: the property shows the camera's value again and the host hears nothing.
    void refusedValueReturns_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("shown");
        // Width starts at 16 and goes in steps of 4: 1280 is 316 steps above the minimum, while
        // 1281 falls between two steps.
        QTest::newRow("off grid") << QByteArray("Width") << qint64(1281) << qint64(1280);
        QTest::newRow("stop-only while running") << QByteArray("BinningHorizontal") << qint64(2) << qint64(1);
    }
    void refusedValueReturns()
    {
        QFETCH(QByteArray, name);
        QFETCH(qint64, value);
        QFETCH(qint64, shown);
        vuvosim::setRunning(m_record.handle, true);
        m_dlg->intManager()->setValue(prop(name), value);
        const auto log = vuvosim::writeLog(m_record.handle);
        // A refused write is logged too, with its result. A second entry would mean that putting
        // the old value back was itself sent to the camera.
        QCOMPARE(log.size(), size_t(1));
        QVERIFY(log[0].result != VUVO_OK);
        QCOMPARE(m_dlg->intManager()->value(prop(name)), shown);
        QVERIFY(notices.isEmpty());
    }

    void withoutCallbackEditsStillReachTheCamera()
    {
        // A null function turns reporting off, and the write must not depend on it.
        m_dlg->setUpdateCallback(nullptr, nullptr);
        m_dlg->intManager()->setValue(prop("Width"), 640);
        QCOMPARE(vuvosim::writeLog(m_record.handle).size(), size_t(1));
    }

    void commandRunsOnce()
    {
        QtProperty *save = prop("UserSetSave");
        QCOMPARE(m_dlg->enumManager()->enumNames(save), QStringList({"--> Show command <--", "Execute command!"}));
        // Choosing entry 1 runs the command, after which the property returns to entry 0, ready to
        // be chosen again. The single log entry and single notice show that this return isn't
        // taken for another command.
        m_dlg->enumManager()->setValue(save, 1);
        const auto log = vuvosim::writeLog(m_record.handle);
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(log[0].node), QByteArray("UserSetSave"));
        QCOMPARE(m_dlg->enumManager()->value(save), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, 4);
        QCOMPARE(notices[0].value, qint64(1));
    }

    void enumerationChoiceWritesItsEntry()
    {
        QtProperty *format = prop("PixelFormat");
        vuvosim::setValue(m_record.handle, "Width", "640");   // behind the window: refresh shows it
        m_dlg->enumManager()->setValue(format, 1);
        const auto log = vuvosim::writeLog(m_record.handle);
        QCOMPARE(log.size(), size_t(1));
        // The camera gets the entry's own value, 17825797 in decimal, and not the list index 1.
        QCOMPARE(QByteArray::fromStdString(log[0].value), QByteArray::number(0x01100005));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, 9);
        QCOMPARE(notices[0].text, QByteArray("Mono12"));
        QCOMPARE(notices[0].value, qint64(0x01100005));
        // Nobody asked for a refresh here: writing the enumeration makes the dialog read the other
        // nodes again.
        QCOMPARE(m_dlg->intManager()->value(prop("Width")), qint64(640));
    }

    void selectorRebuildsTheTree()
    {
        QVERIFY(prop("PacketInterval"));
        m_dlg->enumManager()->setValue(prop("ImageFormatSelector"), 1);
        QVERIFY(prop("PacketInterval"));   // the rebuild waits for the editor to return
        // The rebuild needs the event loop, which this macro keeps running. The node is looked up
        // by name on every try, so no property pointer from the old tree is kept.
        QTRY_VERIFY_WITH_TIMEOUT(prop("LineRate"), 30000);
        QVERIFY(!prop("PacketInterval"));
    }

    void laterChangeShowsAfterRefresh()
    {
        vuvosim::setValue(m_record.handle, "Gain", "7.5");
        m_dlg->form()->m_refreshButton->click();
        QCOMPARE(m_dlg->doubleManager()->value(prop("Gain")), 7.5);
        // A value read from the camera is not an edit, so the host must not be told of it.
        QVERIFY(notices.isEmpty());
    }

    void nodePane_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("boolean") << QByteArray("ReverseX")
                                 << QStringList{"ReverseX Mirror Access: 4", " NODE_TYPE_BOOLEAN", " Val: 0"};
        QTest::newRow("integer") << QByteArray("Width")
                                 << QStringList{"Width Image width Access: 4", " NODE_TYPE_INTEGER", "Rep : 1 Unit : px",
                                                " Min: 16", " Max: 4096", " Inc: 4", " Val: 1280"};
        QTest::newRow("float") << QByteArray("ExposureTime")
                               << QStringList{"ExposureTime Exposure time Access: 4", " NODE_TYPE_FLOAT",
                                              "Rep : 0 Unit : us", " Min: 100", " Max: 50000", " Inc: 0", " Val: 10000"};
        // The bracketed numbers are the entries' values in decimal; the one for Mono12 is the
        // 0x01100005 that enumerationChoiceWritesItsEntry() expects in the log.
        QTest::newRow("enumeration") << QByteArray("PixelFormat")
                                     << QStringList{"PixelFormat Pixel format Access: 4", " NODE_TYPE_ENUMERATION",
                                                    "Enum List", "Mono8 [17301505]", "Mono12 [17825797]",
                                                    "BayerRG8 [17301513]"};
    }
    void nodePane()
    {
        QFETCH(QByteArray, name);
        QFETCH(QStringList, lines);
        QtProperty *p = prop(name);
        // Making the item current is what fills the text pane. value(0) yields null instead of
        // failing when the property has no item.
        m_dlg->browser()->setCurrentItem(m_dlg->browser()->items(p).value(0));
        QCOMPARE(m_dlg->form()->textEdit->toPlainText().split('\n'), lines);
    }

    void groupLeavesThePaneEmpty()
    {
        // Fills the pane with Width's text first, so the empty text at the end proves that
        // selecting the group cleared it.
        m_dlg->browser()->setCurrentItem(m_dlg->browser()->items(prop("Width")).value(0));
        m_dlg->browser()->setCurrentItem(m_dlg->browser()->topLevelItems().value(0));
        QCOMPARE(m_dlg->form()->textEdit->toPlainText(), QString());
    }

    void deviceInfo()
    {
        // Works on a copy, so m_record keeps its own fields for cleanup(); both hold the same
        // camera handle.
        CameraRecord record = m_record;
        // The top bit is set, so a number printed as signed would come out negative instead of
        // 2147483649.
        record.adaptorVendorId = 0x80000001u;
        record.adaptorDeviceId = 7;
        std::memset(record.model, 'M', sizeof record.model);   // unterminated
        m_dlg->connectCamera(&record, 0);
        QTreeWidget *tree = m_dlg->form()->m_statTree;
        QCOMPARE(tree->topLevelItemCount(), 12);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("Manufacturer"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Optrix Simulated"));
        // The array holds no terminating zero, so the text must end at the array's size, 64
        // characters.
        QCOMPARE(tree->topLevelItem(1)->text(1), QString(64, 'M'));
        QCOMPARE(tree->topLevelItem(7)->text(0), QString("Adaptor VendorID"));
        QCOMPARE(tree->topLevelItem(7)->text(1), QString("2147483649"));
        QCOMPARE(tree->topLevelItem(8)->text(1), QString("7"));
        QCOMPARE(tree->topLevelItem(11)->text(0), QString("API"));
        QVERIFY(!tree->topLevelItem(10)->text(1).isEmpty());

        CameraRecord second {};
        QCOMPARE(vuvoOpen("sim:", &second), VUVO_OK);
        std::strcpy(second.manufacturer, "Second");
        // Connected without disconnecting the first camera: the count must stay at 12, so the rows
        // are replaced and not added to.
        m_dlg->connectCamera(&second, 0);
        QCOMPARE(tree->topLevelItemCount(), 12);
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Second"));
        m_dlg->disconnectCamera(&second);
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(m_dlg->browser()->properties().isEmpty());
        QVERIFY(!m_dlg->form()->m_paramsWidget->isTabEnabled(0));
        // Closed only after disconnectCamera(), as the dialog lives on until cleanup().
        vuvoClose(second.handle);
    }

    void unknownHandleShowsNothing()
    {
        CameraRecord bogus {};
        // No camera was opened under this number. The property tree stays empty, yet the twelve
        // information rows still appear.
        bogus.handle = 0x1234;
        m_dlg->connectCamera(&bogus, 0);
        QVERIFY(m_dlg->browser()->properties().isEmpty());
        QCOMPARE(m_dlg->form()->m_statTree->topLevelItemCount(), 12);
    }

    // Each page of the properties window shows its texts whole at the default font, whichever
    // visibility level the window opens with (the level's name is the combo's widest text), with
    // the tree's categories folded or all opened (its names at every level).
    void textsShowWhole_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Beginner") << 0 << false;
        QTest::newRow("Expert") << 1 << false;
        QTest::newRow("Guru") << 2 << false;
        QTest::newRow("Beginner, every category opened") << 0 << true;
        QTest::newRow("Guru, every category opened") << 2 << true;
    }
    void textsShowWhole()
    {
        QFETCH(int, level);
        QFETCH(bool, opened);
        // Replaces the dialog from init(), because here the level must be the one the window opens
        // with, not one chosen later.
        m_dlg = std::make_unique<CPropertiesDlg>(level, 0);
        m_dlg->connectCamera(&m_record, 0);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        if (opened) {
            QCheckBox *openAll = m_dlg->form()->checkBoxExpand;
            // Clicks half a height in from the left edge, on the box itself; the middle of a wide
            // check box can lie beyond its label, where a click does nothing.
            QTest::mouseClick(openAll, Qt::LeftButton, {}, QPoint(openAll->height() / 2, openAll->height() / 2));
            QVERIFY(openAll->isChecked());
            // Lets the tree finish its layout after opening, before any text is measured.
            QCoreApplication::processEvents();
        }
        QTabWidget *pages = m_dlg->form()->m_paramsWidget;
        QStringList clipped;
        for (int page = 0; page < pages->count(); ++page) {
            // Each page is brought to the front before it is measured, and the findings of all
            // pages are gathered so that one failure lists every clipped text.
            pages->setCurrentIndex(page);
            for (const QString &text : clippedTexts(m_dlg.get()))
                clipped << pages->tabText(page) + QStringLiteral(" page > ") + text;
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestCPropertiesDlg)
#include "tst_cpropertiesdlg.moc"
