/*
 * Drives its row tests from the tables returned by itemKinds(), processingKinds() and
 * builtInProcesses(): each _data method hands over only an index, and the test fetches the row
 * from the table again. Translators and name maps are set up once for the run, while the data
 * root, scene, host and panel are new for each row. The row tests prove that what a table lists
 * can be built and is offered; the last two look at whole menus for surplus or repeated entries. A
 * new table row is therefore tested without a change here.
 */
#include "framework/abstractbaseitem.h"
#include "cvprocessing.h"
#include "dockpages/builtinprocesses.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarprocess.h"
#include "homefixture.h"
#include "framework/itemfactory.h"
#include "framework/itemkinds.h"
#include "pixelext/pixelext.h"
#include "processingfactory.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <memory>

// Every row of the three kind tables, with the shipped French translations installed: the row
// builds its class, has its picture and shows in its menu of the process panel, at its place and
// under its translated name.
class tst_KindRegistry : public QObject, private HomeFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void itemRows_data();
    void itemRows();
    void processingRows_data();
    void processingRows();
    void builtInRows_data();
    void builtInRows();
    void menusHoldOnlyTheRows();
    void eachNameOfferedOnce();

private:
    // The panel's entries after its "Select" entry, or after the outside library's processings.
    static QList<QAction*> entries(const QMenu* menu, qsizetype skip);

    // Kept in load order, because the tests pick a module's translator by position: front() is
    // Optrix_fr, at(1) is Pixelor_fr and back() is Figuron_fr.
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    // The panel is given plain pointers to the scene and the host, so it is declared after them
    // and is destroyed first.
    std::unique_ptr<MesureScene> m_scene;
    std::unique_ptr<ProcessHost> m_host;
    std::unique_ptr<ToolBarProcess> m_panel;
};

namespace {

// QImage comparison also takes the pixel format into account, so both sides are brought to one
// format before their pixels are compared.
QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Expected and actual icons are both rendered at the same requested size, which makes the results
// comparable.
QImage imageOf(const QIcon& icon)
{
    return imageOf(icon.pixmap(32, 32));
}

// Gives null for Built, the kind that has no menu. entries() dereferences its menu, so a caller
// must stop at null first, as itemRows() does.
QMenu* itemMenu(const ToolBarProcess& panel, ItemMenu menu)
{
    switch (menu) {
    case ItemMenu::Tools:
        return panel.toolsMenu();
    case ItemMenu::Mesures:
        return panel.mesuresMenu();
    case ItemMenu::Annotations:
        return panel.annotationsMenu();
    case ItemMenu::Built:
        break;
    }
    return nullptr;
}

// Place of a row among the rows of its menu.
template <typename Rows, typename Menu>
qsizetype placeIn(const Rows& rows, Menu menu, qsizetype row)
{
    qsizetype place = 0;
    // Counts the earlier rows of the same menu. With rows in Tools, Mesures, Tools, row 2 has one
    // Tools row before it and gets place 1.
    for (qsizetype i = 0; i < row; ++i)
        place += rows[size_t(i)].menu == menu ? 1 : 0;
    return place;
}

} // namespace

void tst_KindRegistry::initTestCase()
{
    for (const char* module : {"Optrix_fr", "Pixelor_fr", "Figuron_fr"}) {
        auto translator = std::make_unique<QTranslator>();
        // On failure the macro leaves initTestCase() with the module's name as message, and Qt
        // Test then skips the test functions.
        QVERIFY2(translator->load(QString::fromLatin1(module), QStringLiteral(OPTRIX_TRANSLATIONS_DIR)), module);
        // Installing does not pass ownership, so the translator has to be kept alive in
        // m_translators.
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
    // Called after the translators are in place, since the tests expect the name maps to hold
    // French texts.
    InitToolsNames();
    InitProcessingNames();
    createGlobalCalibration();
}

void tst_KindRegistry::cleanupTestCase()
{
    // Only takes the translators out of the application; the objects themselves live as long as
    // the test object.
    for (const auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}

void tst_KindRegistry::init()
{
    // Runs before each data row. The new data root and its Settings directory come before the
    // scene and the panel are built.
    newDataRoot();
    QDir(m_home->path()).mkpath(QStringLiteral("Settings"));
    m_scene = std::make_unique<MesureScene>();
    m_host = std::make_unique<ProcessHost>();
    m_panel = std::make_unique<ToolBarProcess>(nullptr, 0, nullptr, m_scene.get(), m_host.get());
}

void tst_KindRegistry::cleanup()
{
    // Drops the registrations made by eachNameOfferedOnce(), even when that test stops early.
    // Their creators refer to counters local to that test, so a panel built for a later row must
    // not call them.
    clearProcessingXt();
    m_panel.reset();
    m_host.reset();
    m_scene.reset();
}

// Separators are dropped before skip is applied, so skip counts real entries only. A skip past the
// end gives an empty list, which the callers' range checks then report.
QList<QAction*> tst_KindRegistry::entries(const QMenu* menu, qsizetype skip)
{
    QList<QAction*> list;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            list << action;
    }
    return list.mid(skip);
}

// An int needs no meta-type declaration to pass through QFETCH, and the tag still names the row in
// a failure message.
void tst_KindRegistry::itemRows_data()
{
    QTest::addColumn<int>("row");
    const auto kinds = itemKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].name) << int(i);
}

void tst_KindRegistry::itemRows()
{
    QFETCH(int, row);
    const ItemKind& kind = itemKinds()[size_t(row)];
    const QString name = QString::fromLatin1(kind.name);
    const bool mesure = kind.menu == ItemMenu::Mesures;

    // Its factory builds its class, the other factory nothing.
    std::unique_ptr<AbstractBaseItem> item(mesure ? XBaseItemMesureCreate(name, nullptr, 1, nullptr)
                                                   : XBaseItemToolCreate(name, nullptr, 1, nullptr));
    // Checked before the class name is read, since a factory that does not know the name gives
    // null.
    QVERIFY(item);
    QCOMPARE(QString::fromLatin1(item->metaObject()->className()), name);
    std::unique_ptr<AbstractBaseItem> other(mesure ? XBaseItemToolCreate(name, nullptr, 1, nullptr)
                                                    : XBaseItemMesureCreate(name, nullptr, 1, nullptr));
    QVERIFY(!other);

    // Its name as shown: the shipped translation, its class name, or none.
    const QString shown = getTools_NamesRef()->value(name);
    switch (kind.naming) {
    case ItemNaming::Translated:
        // Asks the module's own translator, because QCoreApplication::translate() returns the
        // source text when there is no translation. The comparison below could therefore pass with
        // the French text missing.
        QVERIFY2(!m_translators.back()->translate("NAMES", kind.name).isEmpty(), "no French text");
        QCOMPARE(shown, QCoreApplication::translate("NAMES", kind.name));
        break;
    case ItemNaming::ClassName:
        QCOMPARE(shown, name);
        break;
    case ItemNaming::Unnamed:
        QVERIFY(!getTools_NamesRef()->contains(name));
        break;
    }

    // Its picture, by class name and by the name shown.
    const QString picture = kind.picture ? QString::fromLatin1(kind.picture) : QStringLiteral(":/pencil.png");
    // A row without a picture is expected to show the pencil. These two checks come before the
    // comparisons because two null images would compare as equal.
    QVERIFY2(QFile::exists(picture), qPrintable(picture));
    QVERIFY(!QPixmap(picture).isNull());
    QCOMPARE(imageOf(getIconFor(name)), imageOf(QPixmap(picture)));
    if (!shown.isEmpty())
        QCOMPARE(imageOf(getIconFor(shown)), imageOf(QPixmap(picture)));

    // Its menu entry: at its place, under its name, with its picture.
    const QMenu* menu = itemMenu(*m_panel, kind.menu);
    // Rows of kind Built end here: they have a class, a name rule and a picture, but no entry to
    // look for.
    if (!menu)
        return;
    const QList<QAction*> offered = entries(menu, 1);
    const qsizetype place = placeIn(itemKinds(), kind.menu, row);
    // Guards the at() calls below, which need an index within the list.
    QVERIFY(place < offered.size());
    QCOMPARE(offered.at(place)->text(), shown);
    QCOMPARE(imageOf(offered.at(place)->icon()), imageOf(QIcon(picture)));
}

void tst_KindRegistry::processingRows_data()
{
    QTest::addColumn<int>("row");
    const auto kinds = processingKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].key) << int(i);
}

void tst_KindRegistry::processingRows()
{
    QFETCH(int, row);
    const ProcessingKind& kind = processingKinds()[size_t(row)];
    const QString key = QString::fromLatin1(kind.key);
    const QString shown = getProcessing_NamesRef()->value(key);
    QVERIFY2(!m_translators.at(1)->translate("NAMES", kind.key).isEmpty(), "no French text");
    QCOMPARE(shown, QCoreApplication::translate("NAMES", kind.key));

    // Built by key and by the name shown, as its class; a key without a class builds nothing.
    std::unique_ptr<cvProcessing> byKey(processingCreate(key, nullptr, nullptr));
    // The name shown must lead to the same class as the key, so the factory has to accept
    // translated names too.
    std::unique_ptr<cvProcessing> byName(processingCreate(shown, nullptr, nullptr));
    QCOMPARE(bool(byKey), kind.menu != ProcessingMenu::None);
    // Also makes sure that byName is set wherever byKey is, before it is dereferenced below.
    QCOMPARE(bool(byName), bool(byKey));
    if (byKey) {
        QCOMPARE(QString::fromLatin1(byKey->metaObject()->className()), key);
        QCOMPARE(QString::fromLatin1(byName->metaObject()->className()), key);
    }

    // Unlike the item rows, a processing without a picture has no fallback: its path is empty.
    QCOMPARE(processingIconPath(key), kind.picture ? QString::fromLatin1(kind.picture) : QString());
    if (kind.picture) {
        QVERIFY2(QFile::exists(processingIconPath(shown)), kind.picture);
        QVERIFY(!getProcessingIconFor(shown).isNull());
    }

    if (kind.menu == ProcessingMenu::None)
        return;
    // The rows of the table stand first in either menu, so nothing is skipped and the place counts
    // from the menu's start.
    const bool filter = kind.menu == ProcessingMenu::ImageProcs;
    const QList<QAction*> offered = entries(filter ? m_panel->processingsMenu() : m_panel->detectionsMenu(), 0);
    const qsizetype place = placeIn(processingKinds(), kind.menu, row);
    QVERIFY(place < offered.size());
    QCOMPARE(offered.at(place)->text(), shown);
    // The entry shows the translated name but carries the untranslated key, the same key under
    // which processings() holds the object.
    QCOMPARE(offered.at(place)->data().toString(), key);
    QVERIFY(m_panel->processings().value(key));
    QCOMPARE(QString::fromLatin1(m_panel->processings().value(key)->metaObject()->className()), key);
}

void tst_KindRegistry::builtInRows_data()
{
    QTest::addColumn<int>("row");
    const auto processes = builtInProcesses();
    for (size_t i = 0; i < processes.size(); ++i)
        QTest::newRow(processes[i].name) << int(i);
}

void tst_KindRegistry::builtInRows()
{
    QFETCH(int, row);
    const BuiltInProcess& process = builtInProcesses()[size_t(row)];
    QVERIFY(process.run);
    // The list of names must follow the order of the table, as it is read by the same index.
    QCOMPARE(processAvailable().at(row), QString::fromLatin1(process.name));
    // These names are translated in the context "ToolBarProcess" by the first module, not in
    // "NAMES" like the other two tables.
    QVERIFY2(!m_translators.front()->translate("ToolBarProcess", process.name).isEmpty(), "no French text");
    QVERIFY(QFile::exists(QString::fromLatin1(process.picture)));

    // After the library's filters and the outside library's, in table order.
    const QList<QAction*> offered =
        entries(m_panel->processingsMenu(), imageProcAvailableNoTr().size() + imageProcXtAvailable(true).size());
    // With 5 library filters and 2 outside ones, the first 7 entries are skipped and row 0 is the
    // eighth of the menu.
    QVERIFY(row < offered.size());
    QCOMPARE(offered.at(row)->text(), QCoreApplication::translate("ToolBarProcess", process.name));
    QCOMPARE(imageOf(offered.at(row)->icon()), imageOf(QIcon(QString::fromLatin1(process.picture))));
}

void tst_KindRegistry::menusHoldOnlyTheRows()
{
    // Built kinds and name-only keys are in no menu: each menu holds its rows and no more.
    for (ItemMenu menu : {ItemMenu::Tools, ItemMenu::Mesures, ItemMenu::Annotations}) {
        // The row tests show that each row is present; equal counts here rule out an entry that
        // has no row.
        qsizetype rows = 0;
        for (const ItemKind& kind : itemKinds())
            rows += kind.menu == menu ? 1 : 0;
        QCOMPARE(entries(itemMenu(*m_panel, menu), 1).size(), rows);
    }
    qsizetype filters = 0;
    qsizetype detections = 0;
    for (const ProcessingKind& kind : processingKinds()) {
        filters += kind.menu == ProcessingMenu::ImageProcs ? 1 : 0;
        detections += kind.menu == ProcessingMenu::Detections ? 1 : 0;
    }
    // Three sources add up in this menu: table filters, outside filters and built-in processes.
    // The detections have only the first two.
    QCOMPARE(entries(m_panel->processingsMenu(), 0).size(),
             filters + imageProcXtAvailable(true).size() + qsizetype(builtInProcesses().size()));
    QCOMPARE(entries(m_panel->detectionsMenu(), 0).size(), detections + detectionXtAvailable(true).size());
}

void tst_KindRegistry::eachNameOfferedOnce()
{
    // The outside library keeps the first registration of a name and refuses the next, as a
    // filter or as a detection alike.
    int firstBuilt = 0;
    int secondBuilt = 0;
    const QString extra = QStringLiteral("Extra");
    // The creators build nothing; they only count how often they are called, which tells whose
    // registration was kept.
    QVERIFY(registerProcessingXt(extra, false, [&firstBuilt](QWidget*, void*) -> cvProcessing* {
        ++firstBuilt;
        return nullptr;
    }));
    for (const bool detection : {false, true}) {
        // Has to be set before the call that warns. One call covers one message, so it is repeated
        // in each pass, and the test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\"Extra\" is registered")));
        QVERIFY(!registerProcessingXt(extra, detection, [&secondBuilt](QWidget*, void*) -> cvProcessing* {
            ++secondBuilt;
            return nullptr;
        }));
    }
    QCOMPARE(imageProcXtAvailable(true), QStringList{extra});
    QVERIFY(detectionXtAvailable(true).isEmpty());

    // Every menu of a panel built now, from all the tables and the outside library together,
    // offers each name once.
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), m_host.get());
    // Building one panel calls the kept creator exactly once and the refused ones not at all.
    QCOMPARE(firstBuilt, 1);
    QCOMPARE(secondBuilt, 0);
    for (const QMenu* menu : {panel.toolsMenu(), panel.mesuresMenu(), panel.annotationsMenu(),
                              panel.processingsMenu(), panel.detectionsMenu()}) {
        QStringList texts;
        for (const QAction* action : entries(menu, 0))
            texts << action->text();
        for (const QString& text : texts)
            QVERIFY2(texts.count(text) == 1, qPrintable(text));
    }
}

QTEST_MAIN(tst_KindRegistry)
#include "tst_kindregistry.moc"
