/*
 * Checks two dialogs that move names between two lists, and the commands that open them from the
 * main window. The dialog tests build a dialog on a fake plugin list or a local UserSettings,
 * drive it by emitting its widgets' signals, and compare the list texts and the data left after
 * Apply or Cancel. The two command tests log a user in and run the command itself, so the rebuilt
 * bars, the questions asked and the saved user file are covered too. A click has to come before an
 * arrow press, because the arrow acts on the entry last clicked.
 */
#include "config/componentsdialog.h"
#include "config/toolbarsdialog.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "shell/oxdockwidget.h"
#include "video/videopluginloader.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class tst_OptionalDialogs : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void componentsLists();
    void componentsMoves_data();
    void componentsMoves();
    void toolbarsFlags_data();
    void toolbarsFlags();
    void refillForgetsTheRemembered();
    void toolBarsCommandRebuildsTheDock();
    void componentsCommandAndTheUserFile();
};

// Texts in row order, so a comparison with the result checks the sorting as well as the content.
static QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives the first entry with exactly this text, or null when there is none; move() turns that null
// into a test failure. The list keeps ownership of the entry.
static QListWidgetItem *item(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// As the operator does it: click the entry, press the arrow.
static void move(TwoListsDialog *dialog, const QString &text, bool toLeft)
{
    // The entry is looked up in the list it leaves: toLeft true takes "libZed.so" out of
    // currentLists, false takes a name from BasicLists.
    QListWidget *from = toLeft ? dialog->currentLists : dialog->BasicLists;
    QListWidgetItem *entry = item(from, text);
    // A failed check in this helper returns from move() only. The test is marked as failed, but
    // its function runs on with the move not made.
    QVERIFY2(entry, qPrintable(text));
    emit from->itemClicked(entry);
    QToolButton *arrow = toLeft ? dialog->toolButtonLEFT : dialog->toolButtonRIGHT;
    // Emitting a signal works on a disabled button too, so this check stands in for the mouse,
    // which could not press one.
    QVERIFY(arrow->isEnabled());
    emit arrow->pressed();
}

// Qt Test calls this before each data row as well as before each plain test, so rows do not share
// a home.
void tst_OptionalDialogs::init()
{
    setUpHome();
}

void tst_OptionalDialogs::cleanup()
{
    tearDownHome();
}

void tst_OptionalDialogs::componentsLists()
{
    FakePluginList plugins;
    plugins.plugins = {{QStringLiteral("Zed"), {}}, {QStringLiteral("Cam"), {}}};
    // The file name differs from the plugin name "Cam" on purpose: the list must show
    // libCamvex.so, taken from the path, and sort it before libZed.so.
    plugins.paths = {QStringLiteral("/opt/optrix/bin/libZed.so"), QStringLiteral("/opt/optrix/bin/libCamvex.so")};
    // One entry with a folder and one bare name, given out of order: the dialog must show
    // libAlpha, then libGone.so.
    plugins.excluded = {QStringLiteral("/old/place/libGone.so"), QStringLiteral("libAlpha")};
    componentsdialog dialog(nullptr, &plugins);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("CustomizeVideo Components"));
    QCOMPARE(texts(dialog.currentLists), (QStringList{"libCamvex.so", "libZed.so"}));
    QCOMPARE(texts(dialog.BasicLists), (QStringList{"libAlpha", "libGone.so"}));
    // Nothing has been clicked yet, so neither arrow has an entry to move.
    QVERIFY(!dialog.toolButtonLEFT->isEnabled());
    QVERIFY(!dialog.toolButtonRIGHT->isEnabled());
}

void tst_OptionalDialogs::componentsMoves_data()
{
    QTest::addColumn<QStringList>("toLeft");
    QTest::addColumn<QStringList>("toRight");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QStringList>("excluded");
    // Folders drop out; a name without a file stays; the list comes back sorted.
    QTest::newRow("no change") << QStringList() << QStringList() << true << QStringList{"libAlpha", "libGone.so"};
    QTest::newRow("discard a detected one") << QStringList{"libZed.so"} << QStringList() << true
                                            << QStringList{"libAlpha", "libGone.so", "libZed.so"};
    // libGone.so can leave the exclusions even though no detected path carries that name.
    QTest::newRow("take one back") << QStringList() << QStringList{"libGone.so"} << true << QStringList{"libAlpha"};
    // Both moves are made in the lists, yet the exclusions keep their folder and their order: only
    // Apply writes them back.
    QTest::newRow("cancel") << QStringList{"libZed.so"} << QStringList{"libAlpha"} << false
                            << QStringList{"/old/place/libGone.so", "libAlpha"};
}

void tst_OptionalDialogs::componentsMoves()
{
    QFETCH(QStringList, toLeft);
    QFETCH(QStringList, toRight);
    QFETCH(bool, apply);
    FakePluginList plugins;
    plugins.plugins = {{QStringLiteral("Zed"), {}}};
    plugins.paths = {QStringLiteral("/opt/optrix/bin/libZed.so")};
    plugins.excluded = {QStringLiteral("/old/place/libGone.so"), QStringLiteral("libAlpha")};
    componentsdialog dialog(nullptr, &plugins);
    for (const QString &name : toLeft)
        move(&dialog, name, true);
    for (const QString &name : toRight)
        move(&dialog, name, false);
    if (apply)
        emit dialog.applyButton->pressed();
    else
        emit dialog.cancelButton->pressed();
    QCOMPARE(dialog.result(), apply ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // QTEST compares with the named column of the current row, which is why "excluded" is not
    // fetched above.
    QTEST(plugins.excluded, "excluded");
}

void tst_OptionalDialogs::toolbarsFlags_data()
{
    QTest::addColumn<QList<int>>("start");  // LibImages, MFocus, WShed, Hardness, Colony
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("toLeft");
    QTest::addColumn<QStringList>("toRight");
    QTest::addColumn<bool>("restoreAll");
    QTest::addColumn<QList<int>>("applied");

    QTest::newRow("LibImages 2 is not shown and stays 2")
        << QList<int>{2, 1, 0, 0, 0} << QStringList{"MFocus"} << QStringList() << QStringList() << false
        << QList<int>{2, 1, 0, 0, 0};
    QTest::newRow("LibImages 2 added becomes 1")
        << QList<int>{2, 1, 0, 0, 0} << QStringList{"MFocus"} << QStringList() << QStringList{"LibImages"} << false
        << QList<int>{1, 1, 0, 0, 0};
    // Restore All followed by Apply sets the three offered flags to 1, so 2, 0, 0 becomes 1, 1, 1,
    // while the last two keep their 0.
    QTest::newRow("Restore All") << QList<int>{2, 0, 0, 0, 0} << QStringList() << QStringList() << QStringList()
                                 << true << QList<int>{1, 1, 1, 0, 0};
    QTest::newRow("adding a chosen one changes nothing")
        << QList<int>{1, 0, 1, 0, 0} << QStringList{"LibImages", "WShed"} << QStringList() << QStringList{"WShed"}
        << false << QList<int>{1, 0, 1, 0, 0};
    QTest::newRow("removing MFocus") << QList<int>{1, 1, 0, 0, 0} << QStringList{"LibImages", "MFocus"}
                                     << QStringList{"MFocus"} << QStringList() << false << QList<int>{1, 0, 0, 0, 0};
    // Once Apply switched these two off: the dialog does not offer them.
    QTest::newRow("Hardness and Colony survive Apply")
        << QList<int>{1, 1, 1, 1, 1} << QStringList{"LibImages", "MFocus", "WShed"} << QStringList{"WShed"}
        << QStringList() << false << QList<int>{1, 1, 0, 1, 1};
}

void tst_OptionalDialogs::toolbarsFlags()
{
    QFETCH(QList<int>, start);
    QFETCH(QStringList, toLeft);
    QFETCH(QStringList, toRight);
    QFETCH(bool, restoreAll);
    UserSettings s;
    s.BarLibImages = start[0];
    s.BarMultifocus = start[1];
    s.BarWShed = start[2];
    s.BarHardness = start[3];
    s.BarColony = start[4];
    toolbarsdialog dialog(nullptr, &s);
    // Unlike the components dialog, this list offers all three names whatever the flags are; the
    // flags decide only what currentLists shows.
    QCOMPARE(texts(dialog.BasicLists), (QStringList{"LibImages", "MFocus", "WShed"}));
    QTEST(texts(dialog.currentLists), "chosen");
    for (const QString &name : toLeft)
        move(&dialog, name, true);
    for (const QString &name : toRight)
        move(&dialog, name, false);
    if (restoreAll)
        emit dialog.defaultButton->pressed();
    // Adding copies a name out of this list and removing does not add one to it, so it still holds
    // three after the moves.
    QCOMPARE(texts(dialog.BasicLists).size(), 3);
    emit dialog.applyButton->pressed();
    QTEST((QList<int>{s.BarLibImages, s.BarMultifocus, s.BarWShed, s.BarHardness, s.BarColony}), "applied");
}

// Once Reset and Restore All emptied the lists and left the arrow on the deleted entry.
void tst_OptionalDialogs::refillForgetsTheRemembered()
{
    FakePluginList plugins;
    plugins.plugins = {{QStringLiteral("Zed"), {}}};
    plugins.paths = {QStringLiteral("/bin/libZed.so")};
    componentsdialog components(nullptr, &plugins);
    // The click makes the dialog remember an entry that the refill below replaces.
    emit components.currentLists->itemClicked(components.currentLists->item(0));
    QVERIFY(components.toolButtonLEFT->isEnabled());
    emit components.defaultButton->pressed();
    QVERIFY(!components.toolButtonLEFT->isEnabled());
    QVERIFY(!components.toolButtonRIGHT->isEnabled());
    // Called directly, with nothing remembered, it must move nothing: libZed.so stays in
    // currentLists and BasicLists stays empty.
    components.left();  // what the arrow ran
    QCOMPARE(texts(components.BasicLists), QStringList());
    QCOMPARE(texts(components.currentLists), QStringList{"libZed.so"});

    UserSettings s;
    toolbarsdialog toolbars(nullptr, &s);
    emit toolbars.currentLists->itemClicked(toolbars.currentLists->item(0));
    emit toolbars.defaultButton->pressed();
    QVERIFY(!toolbars.toolButtonLEFT->isEnabled());
    toolbars.left();
    QCOMPARE(texts(toolbars.currentLists), (QStringList{"LibImages", "MFocus", "WShed"}));
}

void tst_OptionalDialogs::toolBarsCommandRebuildsTheDock()
{
    auto window = logIn(QStringLiteral("Lou"));
    // Set before the rebuild so that the window has a hardness bar, which the dialog does not
    // offer and its Apply must leave in place.
    window->userSettings().BarHardness = 1;
    window->rebuildOptionalToolBars();
    QVERIFY(window->multiFocusBar());
    QVERIFY(window->hardnessBar());
    runCommand<toolbarsdialog>(window.get(), QStringLiteral("ToolBars"), [](toolbarsdialog *dialog) {
        move(dialog, QStringLiteral("MFocus"), true);
        emit dialog->applyButton->pressed();
    });
    // Changing toolbars takes effect at once, so no question about a restart appears here.
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(window->userSettings().BarMultifocus, 0);
    QVERIFY(!window->multiFocusBar());
    QVERIFY(window->hardnessBar());
    QCOMPARE(window->userSettings().BarHardness, 1);

    // Restore All refills the lists only; with Cancel after it, the multifocus flag stays at the 0
    // applied before.
    runCommand<toolbarsdialog>(window.get(), QStringLiteral("ToolBars"), [](toolbarsdialog *dialog) {
        emit dialog->defaultButton->pressed();
        emit dialog->cancelButton->pressed();
    });
    QCOMPARE(window->userSettings().BarMultifocus, 0);
    QVERIFY(m_questions.isEmpty());
}

void tst_OptionalDialogs::componentsCommandAndTheUserFile()
{
    auto window = logIn(QStringLiteral("Lou"));
    // The loader is one instance for the whole process. The names go in unsorted and one has a
    // folder, so that a rewrite by Apply can be seen.
    VideoPluginLoader::instance()->setExcludeList({QStringLiteral("zeta.so"), QStringLiteral("/x/y/alpha.so")});
    runCommand<componentsdialog>(window.get(), QStringLiteral("Components"),
                                 [](componentsdialog *dialog) { emit dialog->cancelButton->pressed(); });
    QVERIFY(m_questions.isEmpty());
    runCommand<componentsdialog>(window.get(), QStringLiteral("Components"),
                                 [](componentsdialog *dialog) { emit dialog->applyButton->pressed(); });
    // Apply asks for the restart once, even though no entry was moved.
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Components"));
    QCOMPARE(m_questions.first().text, QStringLiteral("You need to restart application to apply changes"));
    QCOMPARE(VideoPluginLoader::instance()->excludeList(), (QStringList{"alpha.so", "zeta.so"}));

    // The exclusions are looked for in the user file only after this call.
    window->CleanUP();
    QFile file(UserConfig::userFile(QStringLiteral("Lou"), QStringLiteral(".cfg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The match is one piece of text, so the count must come first, followed directly by its
    // entries numbered from 0: two names give DISCARD0 and DISCARD1.
    QVERIFY2(text.contains("COMPONENTDISCARD=2\nDISCARD0=alpha.so\nDISCARD1=zeta.so\n"), text.constData());
}

QTEST_MAIN(tst_OptionalDialogs)
#include "tst_optionaldialogs.moc"
