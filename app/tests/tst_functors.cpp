/*
 * Checks a map from functor key to number, where 0 means withdrawn and another value offered, and
 * the dialog that edits it. The settings context supplies the names from which UserConfig builds
 * the keys; reading and writing carry the map through XML attributes. The dialog lists the keys on
 * one side and the offered ones on the other, and changes the map at once, so Cancel and Escape
 * have to undo. Tests declare context, config and dialog in that order, so each object outlives
 * the one that was given its pointer.
 */
#include <QTest>

#include "config/functorsdialog.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"

#include <QDomDocument>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using Attributes = QMap<QString, QString>;

class tst_Functors : public QObject
{
    Q_OBJECT
private slots:
    void resetOffersEveryKey();
    void keysNotTranslatedNames();
    void readValues_data();
    void readValues();
    void readWithoutItemNames();
    void writeEmptyMapOffersAll();
    void dialogLists();
    void moveLeftAndApply();
    void closing_data();
    void closing();
    void rightOnHeldKeyChangesNothing();
    void noCloseButton();

private:
    // Static helpers, not private slots, so QTest does not run them as tests.
    static void clickItem(QListWidget *list, const QString &text);
    static QStringList texts(const QListWidget *list);
};

void tst_Functors::clickItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    // A failed check here returns only from the helper; the calling test runs on with the failure
    // recorded.
    QVERIFY(!found.isEmpty());
    // A row scrolled out of view has a rectangle outside the viewport, and the click would miss
    // it.
    list->scrollToItem(found.first());
    // The click goes to the viewport because that is the widget that receives a list's mouse
    // events, and visualItemRect uses its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

QStringList tst_Functors::texts(const QListWidget *list)
{
    // Rows are collected in the order shown, so comparing the result with a list also checks the
    // order.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void tst_Functors::resetOffersEveryKey()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    // A key that no source supplies: if the reset only added to the map, the count below would be
    // 56.
    config.functorMap.insert("Stale", 0);
    config.FunctorsReset();
    QCOMPARE(config.functorMap.size(), 55);
    QCOMPARE(config.functorMap.values(), QList<int>(55, 1));
    // The count alone would also accept 55 wrong names, so some keys are looked up by name;
    // QVERIFY2 prints the one that is missing.
    for (const char *key : {"LineItem", "CrossItem", "Tangent", "CircleNote", "AutoAdjust", "ShapePolyArea", "TRITANOPIA"})
        QVERIFY2(config.functorMap.contains(key), key);
}

void tst_Functors::keysNotTranslatedNames()
{
    FakeSettingsContext context;
    // These maps lead from the displayed name back to the key. They are static because the context
    // receives only their addresses.
    static const QMap<QString, QString> itemInv{{"Ligne", "LineItem"}, {"Distance", "Distance"}};
    static const QMap<QString, QString> procInv{{"Contours Canny", "CannyEdge"}};
    context.sources.tools = {"Ligne"};
    context.sources.mesures = {"Distance"};
    context.sources.annotations = {};
    context.sources.imageProcs = {"Contours Canny"};
    context.sources.detections = {};
    // This name is in neither inverse map and becomes a key unchanged.
    context.sources.processes = {"Gamma_Levels"};
    context.sources.itemNamesInv = &itemInv;
    context.sources.processingNamesInv = &procInv;
    UserConfig config(&context);
    config.FunctorsReset();
    // QMap returns its keys sorted, so the order of the source lists plays no part.
    QCOMPARE(config.functorMap.keys(), QStringList({"CannyEdge", "Distance", "Gamma_Levels", "LineItem"}));
    functorsdialog dialog(nullptr, &config);
    QCOMPARE(texts(dialog.findChild<QListWidget *>("BasicLists")),
             QStringList({"CannyEdge", "Distance", "Gamma_Levels", "LineItem"}));
}

void tst_Functors::readValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("offered") << "1" << 1;
    QTest::newRow("not offered") << "0" << 0;
    // Reading reduces a number other than 0 to 1, so a 2 or -1 does not survive in the map.
    QTest::newRow("two reads as offered") << "2" << 1;
    QTest::newRow("negative reads as offered") << "-1" << 1;
    // Text that is no number converts to 0 and therefore withdraws the functor, unlike a missing
    // attribute.
    QTest::newRow("not a number") << "yes" << 0;
    QTest::newRow("empty") << "" << 0;
    // A null QString stands for no attribute at all, which reads as offered. The row before is
    // empty but not null, so the two cases stay apart.
    QTest::newRow("missing") << QString() << 1;
}

void tst_Functors::readValues()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    FakeSettingsContext context;
    UserConfig config(&context);
    // Reading merges into the map where FunctorsReset empties it first, so this entry has to
    // survive with its 5.
    config.functorMap.insert("Kept", 5);
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    if (!value.isNull())
        e.setAttribute("CannyEdge", value);
    // Attributes outside the known keys must not enter the map, or a stray one in the settings
    // would become a functor.
    e.setAttribute("NotAFunctor", "0");
    config.readFunctors(e);
    QCOMPARE(config.functorMap.value("CannyEdge"), expected);
    QCOMPARE(config.functorMap.value("Kept"), 5);
    QVERIFY(!config.functorMap.contains("NotAFunctor"));
    // 55 known keys plus "Kept".
    QCOMPARE(config.functorMap.size(), 56);
}

void tst_Functors::readWithoutItemNames()
{
    FakeSettingsContext context;
    // A null map has to be accepted; the keys that depend on it are then left out.
    context.sources.itemNamesInv = nullptr;
    UserConfig config(&context);
    QDomDocument doc;
    config.readFunctors(doc.createElement("settings"));
    // 24 of the usual 55 keys remain, so 31 depend on the item names.
    QCOMPARE(config.functorMap.size(), 6 + 8 + 10);
    QVERIFY(!config.functorMap.contains("LineItem"));
}

void tst_Functors::writeEmptyMapOffersAll()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    // Neither a reset nor a read has run, so the map has no entries to write.
    QVERIFY(config.functorMap.isEmpty());
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    config.writeFunctors(e);
    // Keys absent from the map are still written, as 1. This matches the reader, which takes a
    // missing attribute as offered.
    QCOMPARE(e.attributes().count(), 55);
    QCOMPARE(e.attribute("Gamma_Levels"), QString("1"));
}

void tst_Functors::dialogLists()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.FunctorsReset();
    // A withdrawn key leaves only the right-hand list: BasicLists keeps 55 rows while currentLists
    // drops to 54.
    config.functorMap["CannyEdge"] = 0;
    // The test for being offered is "not 0", so 2 is listed like 1.
    config.functorMap["Invert"] = 2;
    functorsdialog dialog(nullptr, &config);
    const auto *basic = dialog.findChild<QListWidget *>("BasicLists");
    const auto *current = dialog.findChild<QListWidget *>("currentLists");
    QCOMPARE(basic->count(), 55);
    QCOMPARE(current->count(), 54);
    QVERIFY(!texts(current).contains("CannyEdge"));
    QVERIFY(texts(current).contains("Invert"));
    QCOMPARE(dialog.windowTitle(), QString("Customize Functors"));
    // No row has been clicked yet, so there is nothing either button could move.
    QVERIFY(!dialog.findChild<QToolButton *>("toolButtonLEFT")->isEnabled());
    QVERIFY(!dialog.findChild<QToolButton *>("toolButtonRIGHT")->isEnabled());
}

void tst_Functors::moveLeftAndApply()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.FunctorsReset();
    functorsdialog dialog(nullptr, &config);
    dialog.show();
    // The clicks below need a laid-out window, since they aim at the rectangles of list rows.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *current = dialog.findChild<QListWidget *>("currentLists");
    auto *leftButton = dialog.findChild<QToolButton *>("toolButtonLEFT");
    clickItem(current, "CannyEdge");
    QVERIFY(leftButton->isEnabled());
    QTest::mousePress(leftButton, Qt::LeftButton);
    QTest::mouseRelease(leftButton, Qt::LeftButton);
    // The map changes with the move itself, before Apply is pressed.
    QCOMPARE(config.functorMap.value("CannyEdge"), 0);
    QVERIFY(!texts(current).contains("CannyEdge"));
    // The row is gone, so the button has to go off until another one is chosen.
    QVERIFY(!leftButton->isEnabled());

    // Withdrawn and offered again.
    clickItem(current, "Invert");
    // No release follows: the move happens on the press, and the map is checked right after it.
    QTest::mousePress(leftButton, Qt::LeftButton);
    QCOMPARE(config.functorMap.value("Invert"), 0);
    // BasicLists keeps withdrawn keys, which is what makes it possible to offer them again.
    clickItem(dialog.findChild<QListWidget *>("BasicLists"), "Invert");
    QTest::mousePress(dialog.findChild<QToolButton *>("toolButtonRIGHT"), Qt::LeftButton);
    QCOMPARE(config.functorMap.value("Invert"), 1);
    QVERIFY(texts(current).contains("Invert"));

    QTest::mousePress(dialog.findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QDomDocument doc;
    QDomElement e = doc.createElement("settings");
    config.writeFunctors(e);
    QCOMPARE(e.attribute("CannyEdge"), QString("0"));
    // A key that was not moved keeps its 1 from the reset.
    QCOMPARE(e.attribute("LineItem"), QString("1"));
}

void tst_Functors::closing_data()
{
    QTest::addColumn<bool>("restoreAllFirst");
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << false << "cancel";
    QTest::newRow("Escape") << false << "escape";
    QTest::newRow("Restore All, then Cancel") << true << "cancel";
    QTest::newRow("Restore All, then Escape") << true << "escape";
}

void tst_Functors::closing()
{
    QFETCH(bool, restoreAllFirst);
    QFETCH(QString, how);
    FakeSettingsContext context;
    UserConfig config(&context);
    config.FunctorsReset();
    // Withdrawn before the dialog opens, so that Restore All has something to change and a plain
    // Cancel something to preserve.
    config.functorMap["Voronoi"] = 0;
    const QMap<QString, int> opened = config.functorMap;
    functorsdialog dialog(nullptr, &config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *current = dialog.findChild<QListWidget *>("currentLists");
    if (restoreAllFirst) {
        QTest::mousePress(dialog.findChild<QPushButton *>("defaultButton"), Qt::LeftButton);
        // Restore All writes to the map at once and refills the list, without waiting for Apply.
        QCOMPARE(config.functorMap.value("Voronoi"), 1);
        QCOMPARE(current->count(), 55);
    }
    clickItem(current, "LineItem");
    // Called directly rather than through the button; it acts on the row clicked just before.
    dialog.left();
    QCOMPARE(config.functorMap.value("LineItem"), 0);

    if (how == "cancel")
        QTest::mousePress(dialog.findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(config.functorMap.value("LineItem"), 1);
    // Restore All sets a new state to return to: closing afterwards undoes only the later move of
    // LineItem, and Voronoi stays at 1. Without it the map goes back to how it was on opening,
    // with Voronoi at 0.
    QCOMPARE(config.functorMap.value("Voronoi"), restoreAllFirst ? 1 : 0);
    if (!restoreAllFirst)
        QCOMPARE(config.functorMap, opened);
}

void tst_Functors::rightOnHeldKeyChangesNothing()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    config.FunctorsReset();
    // With 2 instead of 1 a needless write would show, because offering a key sets it to 1.
    config.functorMap["Blank"] = 2;
    functorsdialog dialog(nullptr, &config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickItem(dialog.findChild<QListWidget *>("BasicLists"), "Blank");
    QVERIFY(dialog.findChild<QToolButton *>("toolButtonRIGHT")->isEnabled());
    dialog.right();
    dialog.right();
    QCOMPARE(config.functorMap.value("Blank"), 2);
    // The second call must not add a second row for the same key.
    QCOMPARE(dialog.findChild<QListWidget *>("currentLists")->findItems("Blank", Qt::MatchExactly).size(), 1);
    dialog.left();  // the remembered row is in the other list
    QCOMPARE(config.functorMap.value("Blank"), 2);
}

void tst_Functors::noCloseButton()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    functorsdialog dialog(nullptr, &config);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // With CustomizeWindowHint Qt does not add its default title bar buttons, so leaving out the
    // close and menu hints takes effect.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(dialog.isModal());
}

// The dialog is a widget and needs the QApplication this macro creates.
QTEST_MAIN(tst_Functors)
#include "tst_functors.moc"
