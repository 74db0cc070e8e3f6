/*
 * Checks the keyboard shortcuts that UserConfig keeps as key texts in four groups: the default
 * table, its binding to actions, and its reading from and writing to the attributes of an XML
 * element. Each test builds its own fake context and UserConfig, so none depends on another. The
 * tests that bind take their context from Actions, which holds an action for each bound name, and
 * call applyShortcuts; the tests of the defaults and of reading look at the table alone and need
 * no actions.
 */
#include <QTest>

#include "config/shortcuttable.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"

#include <QAction>
#include <QDomDocument>

class tst_Shortcuts : public QObject
{
    Q_OBJECT
private slots:
    void defaultTable();
    void firstStartBinding_data();
    void firstStartBinding();
    void bindingAddsAsDXF();
    void unreadableKeyTextKeptButNotBound();
    void sameKeysForTwoActions();
    void readRestoresOwnNames();
    void readIgnoresUnrestoredNames();
    void writtenCountsAndEntries();

private:
    // Owns the actions, while the context only points to them. UserConfig gets the context's
    // address, so a test declares its Actions before its config.
    struct Actions
    {
        FakeSettingsContext context;
        QList<QAction *> owned;
        Actions()
        {
            for (const auto &[group, name] : ShortcutGroups::boundNames()) {
                auto *action = new QAction(name);
                owned.append(action);
                context.actions.insert(name, action);
            }
        }
        ~Actions() { qDeleteAll(owned); }
        // Gives null for a name outside boundNames(), so use it only with bound names.
        QAction *operator[](const QString &name) const { return context.actions.value(name); }
    };
};

void tst_Shortcuts::defaultTable()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    const ShortcutGroups &g = config.shortcutGroups;
    // 18 + 16 + 9 + 7 = 50; the single counts below tell which group has changed.
    QCOMPARE(g.File.size() + g.Select.size() + g.Display.size() + g.Utils.size(), 50);
    QCOMPARE(g.File.size(), 18);
    QCOMPARE(g.Select.size(), 16);
    QCOMPARE(g.Display.size(), 9);
    QCOMPARE(g.Utils.size(), 7);
    QCOMPARE(g.File.value("SaveExImage"), QString("Ctrl"));
    QCOMPARE(g.Display.value("MM-Fullscreen"), QString("F5"));
    // Of the 50 entries, Update and Speech have no action, and AsDXF is bound without being in the
    // default table: 50 - 2 + 1 = 49.
    QCOMPARE(ShortcutGroups::boundNames().size(), 49);
    QCOMPARE(ShortcutGroups::restoredNames().size(), 41);
    // Walked in the order of UTF-16 code units: capitals first, the hyphen before letters.
    QCOMPARE(g.Display.keys().first(), QString("AlternateView"));
    QVERIFY(g.Display.keys().indexOf("MM-Fullscreen") < g.Display.keys().indexOf("V-Workshop"));
}

void tst_Shortcuts::firstStartBinding_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("ReadDoc") << "ReadDoc" << QKeySequence(Qt::CTRL | Qt::Key_R);
    QTest::newRow("TableView") << "TableView" << QKeySequence(Qt::Key_F1);
    QTest::newRow("ResetSelection") << "ResetSelection" << QKeySequence(Qt::Key_F2);
    QTest::newRow("MM-Fullscreen") << "MM-Fullscreen" << QKeySequence(Qt::Key_F5);
    QTest::newRow("About") << "About" << QKeySequence();
    // The table holds "Ctrl" here, a modifier without a key, which must not turn into a shortcut.
    QTest::newRow("SaveExImage, a bare modifier") << "SaveExImage" << QKeySequence();
}

void tst_Shortcuts::firstStartBinding()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, shortcut);
    Actions actions;
    UserConfig config(&actions.context);
    config.applyShortcuts();
    QCOMPARE(actions[action]->shortcut(), shortcut);
}

void tst_Shortcuts::bindingAddsAsDXF()
{
    Actions actions;
    UserConfig config(&actions.context);
    config.applyShortcuts();
    // The 16 defaults plus AsDXF, which binding adds with an empty key text.
    QCOMPARE(config.shortcutGroups.Select.size(), 17);
    QVERIFY(config.shortcutGroups.Select.contains("AsDXF"));
    QCOMPARE(config.shortcutGroups.Select.value("AsDXF"), QString());
    // "Update" and "Speech" stay table entries without an action.
    QVERIFY(config.shortcutGroups.File.contains("Update"));
    QVERIFY(!actions.context.actions.contains("Update"));
}

void tst_Shortcuts::unreadableKeyTextKeptButNotBound()
{
    Actions actions;
    UserConfig config(&actions.context);
    // Changed after the constructor has filled in the defaults and before binding; otherwise
    // ReadDoc would get its Ctrl+R.
    config.shortcutGroups.File["ReadDoc"] = "Ctrl+Nonsense";
    config.applyShortcuts();
    QVERIFY(actions["ReadDoc"]->shortcut().isEmpty());
    QCOMPARE(config.shortcutGroups.File.value("ReadDoc"), QString("Ctrl+Nonsense"));
}

void tst_Shortcuts::sameKeysForTwoActions()
{
    Actions actions;
    UserConfig config(&actions.context);
    // Ctrl+R is ReadDoc's default. Binding neither refuses nor moves a duplicate, so both actions
    // end up with it.
    config.shortcutGroups.File["About"] = "Ctrl+R";
    config.applyShortcuts();
    QCOMPARE(actions["About"]->shortcut(), QKeySequence("Ctrl+R"));
    QCOMPARE(actions["ReadDoc"]->shortcut(), QKeySequence("Ctrl+R"));
}

void tst_Shortcuts::readRestoresOwnNames()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    QDomDocument doc;
    QDomElement element = doc.createElement("settings");
    QStringList keys;
    int i = 0;
    // Each name gets a key text of its own, so a mix-up between names shows. Exit gets no
    // attribute and takes no number, and the loop below must count the same way: 41 names less
    // Exit give Ctrl+Shift+F1 to Ctrl+Shift+F40. They are only stored and compared as text, not
    // bound.
    for (const auto &[group, name] : ShortcutGroups::restoredNames()) {
        if (name != "Exit")
            element.setAttribute(name, QString("Ctrl+Shift+F%1").arg(++i));
    }
    config.readShortcuts(element);
    i = 0;
    for (const auto &[group, name] : ShortcutGroups::restoredNames()) {
        const QString expected = name == "Exit" ? QString() : QString("Ctrl+Shift+F%1").arg(++i);
        QCOMPARE(config.shortcutGroups.group(group)->value(name), expected);
    }
    // A missing attribute leaves the action without a shortcut, not with its default.
    QVERIFY(config.shortcutGroups.File.contains("Exit"));
}

void tst_Shortcuts::readIgnoresUnrestoredNames()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    QDomDocument doc;
    QDomElement element = doc.createElement("settings");
    for (const char *name : {"SaveImage", "GUIReadDoc", "ToolBars", "Speech", "AsDXF", "Unknown"})
        element.setAttribute(name, "Ctrl+U");
    config.readShortcuts(element);
    // Keeps its default although the element offers Ctrl+U, whereas AsDXF and Unknown must not
    // even become entries.
    QCOMPARE(config.shortcutGroups.File.value("SaveImage"), QString("Ctrl+I"));
    QCOMPARE(config.shortcutGroups.File.value("GUIReadDoc"), QString());
    QCOMPARE(config.shortcutGroups.Utils.value("ToolBars"), QString());
    QVERIFY(!config.shortcutGroups.Select.contains("AsDXF"));
    QVERIFY(!config.shortcutGroups.File.contains("Unknown"));
    // Restored names absent from this element lost their shortcuts.
    QCOMPARE(config.shortcutGroups.File.value("ReadDoc"), QString());
}

void tst_Shortcuts::writtenCountsAndEntries()
{
    Actions actions;
    UserConfig config(&actions.context);
    config.applyShortcuts();
    QDomDocument doc;
    QDomElement element = doc.createElement("settings");
    config.writeShortcuts(element);
    QCOMPARE(element.attribute("mFile"), QString("18"));
    QCOMPARE(element.attribute("mSelect"), QString("17"));
    QCOMPARE(element.attribute("mDisplay"), QString("9"));
    QCOMPARE(element.attribute("mUtils"), QString("7"));
    // Four counts plus one attribute for each entry, 18 + 17 + 9 + 7 = 51. AsDXF is among them
    // because applyShortcuts ran before the writing; without it Select would have 16.
    QCOMPARE(element.attributes().count(), 4 + 51);
    QVERIFY(element.hasAttribute("AsDXF"));
    // The fallback "absent" tells an attribute written with an empty text from one that was not
    // written at all.
    QCOMPARE(element.attribute("AsDXF", "absent"), QString());
    QCOMPARE(element.attribute("SaveExImage"), QString("Ctrl"));
    QCOMPARE(element.attribute("V-Workshop", "absent"), QString());
}

QTEST_MAIN(tst_Shortcuts)
#include "tst_shortcuts.moc"
