/*
 * Drives the shortcut editing dialog as a user would and checks what follows in the dialog's own
 * widgets, in the window's actions and configuration, and in the keys file of the logged-in user.
 * One test builds the dialog directly on a table of defaults; the others log in and let runCommand
 * hand the open dialog to a callback that edits rows and presses a button. What the program shows
 * meanwhile ends up in m_questions, which the tests read after runCommand returns. Qt Test calls
 * init and cleanup around each test function and each data row, so no row builds on the one
 * before.
 */
#include "config/settings.h"
#include "config/userconfig.h"
#include "windowfixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

// The form's widgets by their object names.
static QTreeWidget *tree(settings *d) { return d->findChild<QTreeWidget *>(QStringLiteral("treeWidget")); }
static QLineEdit *field(settings *d) { return d->findChild<QLineEdit *>(QStringLiteral("lineEdit")); }
// The name has to match the object name in the form: findChild returns null for an unknown one.
static QPushButton *button(settings *d, const char *name) { return d->findChild<QPushButton *>(QLatin1String(name)); }

class tst_ShortcutsDialog : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fieldFollowsTheSelectedRow();
    void newKeyReachesTheActionAndTheFile();
    void refusedTexts_data();
    void refusedTexts();
    void cancelChangesNothing();

private:
    static QTreeWidgetItem *row(settings *dialog, const QString &name);
    static void edit(settings *dialog, const QString &name, const QString &text);
};

void tst_ShortcutsDialog::init()
{
    setUpHome();
}

void tst_ShortcutsDialog::cleanup()
{
    tearDownHome();
    // The handler set in a test captures a local counter by reference, so it has to be gone before
    // the next test, also when a failed check returned early.
    setAskOpenFileHandler({});
}

QTreeWidgetItem *tst_ShortcutsDialog::row(settings *dialog, const QString &name)
{
    // Action rows sit below the group rows, so the search has to be recursive; column 0 holds the
    // names, column 1 the keys.
    const auto found = tree(dialog)->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// As the operator does it: select the row, replace the field's text.
void tst_ShortcutsDialog::edit(settings *dialog, const QString &name, const QString &text)
{
    QTreeWidgetItem *item = row(dialog, name);
    // A failed check here returns from this helper only: the failure is recorded, but the calling
    // test goes on.
    QVERIFY2(item, qPrintable(name));
    tree(dialog)->setCurrentItem(item);
    QLineEdit *edit = field(dialog);
    QVERIFY(edit->isEnabled());
    edit->selectAll();
    // Typing replaces the selected text, but keyClicks with an empty string sends no key at all
    // and would leave the old text in place. Delete removes the selection instead.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

void tst_ShortcutsDialog::fieldFollowsTheSelectedRow()
{
    ShortcutGroups table;
    table.insertDefaults();
    // The dialog gets the table by address, so the table is declared first and outlives it.
    settings dialog(nullptr, &table);
    QTreeWidget *view = tree(&dialog);
    QCOMPARE(view->topLevelItemCount(), 4);
    QStringList groups;
    for (int i = 0; i < 4; ++i)
        groups << view->topLevelItem(i)->text(0);
    QCOMPARE(groups, (QStringList{"File", "Display", "Select", "Utils"}));
    // No row is selected yet, so there is nothing the field or the button could act on.
    QVERIFY(!field(&dialog)->isEnabled());
    QVERIFY(!button(&dialog, "pushButtonEVAL")->isEnabled());

    view->setCurrentItem(row(&dialog, QStringLiteral("ReadDoc")));
    QCOMPARE(field(&dialog)->text(), QStringLiteral("Ctrl+R"));
    // Once an action without a key could never get one: its row is editable too.
    view->setCurrentItem(row(&dialog, QStringLiteral("About")));
    QVERIFY(field(&dialog)->isEnabled());
    QVERIFY(field(&dialog)->text().isEmpty());
    QTest::keyClicks(field(&dialog), QStringLiteral("F9"));
    // The typed text shows in the row at once, without a press on any button.
    QCOMPARE(row(&dialog, QStringLiteral("About"))->text(1), QStringLiteral("F9"));
    view->setCurrentItem(view->topLevelItem(0));
    QVERIFY(!field(&dialog)->isEnabled());
    QVERIFY(field(&dialog)->text().isEmpty());
    // Moving to a group row empties the field; neither that nor the F9 typed before may end up in
    // the group's own key column.
    QCOMPARE(view->topLevelItem(0)->text(1), QString());
}

void tst_ShortcutsDialog::newKeyReachesTheActionAndTheFile()
{
    auto window = logIn(QStringLiteral("Kim"));
    // Both rows are edited before the one press on OK, so the first edit must survive the change
    // of row.
    runCommand<settings>(window.get(), QStringLiteral("Shortcuts"), [](settings *dialog) {
        edit(dialog, QStringLiteral("ReadDoc"), QStringLiteral("Ctrl+Shift+R"));
        edit(dialog, QStringLiteral("About"), QStringLiteral("F9"));
        QTest::mouseClick(button(dialog, "pushButtonOK"), Qt::LeftButton);
    });
    // One message covers both edits.
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Settings"));
    QCOMPARE(m_questions.first().text, QStringLiteral("Shortcuts Updated"));
    QCOMPARE(window->config()->shortcutGroups.File.value(QStringLiteral("ReadDoc")), QStringLiteral("Ctrl+Shift+R"));
    QCOMPARE(window->shortcutAction(QStringLiteral("About"))->shortcut(), QKeySequence(Qt::Key_F9));

    // A real key press reaches the read command, which asks for a file.
    int asked = 0;
    // An empty path stands for a file dialog that was cancelled: the command is counted but has no
    // file to read.
    setAskOpenFileHandler([&asked](const QString &, const QString &, const QString &) {
        ++asked;
        return QString();
    });
    // Qt delivers a shortcut only in the active window, so the window is shown and activated
    // before keys are sent.
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(asked, 1);
    // The old key must be released as well: the count stays at 1.
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(asked, 1);

    // The file is read only after CleanUP, when it has to hold the new key.
    window->CleanUP();
    const QString keys = UserConfig::userFile(QStringLiteral("Kim"), QStringLiteral("_Keys.xml"));
    QProcess xmllint;
    // Takes the first ReadDoc attribute anywhere in the file, so the check does not depend on the
    // element around it. A missing attribute gives an empty string and fails the comparison.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string((//@ReadDoc)[1])"), keys});
    QVERIFY(xmllint.waitForFinished());
    QCOMPARE(xmllint.readAllStandardOutput().trimmed(), QByteArray("Ctrl+Shift+R"));
}

void tst_ShortcutsDialog::refusedTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no key") << "ReadDoc" << "Ctrl+Blah" << true;
    QTest::newRow("another action's key") << "About" << "Ctrl+S" << true;
    // Keys are to be compared as keys, not as text: "ctrl+s" clashes with "Ctrl+S".
    QTest::newRow("another action's key, written otherwise") << "About" << "ctrl+s" << true;
    QTest::newRow("a free key") << "About" << "F9" << false;
    // An empty text is a valid choice and takes the key away.
    QTest::newRow("erased") << "ReadDoc" << "" << false;
}

// Once OK bound such texts to nothing and still said "Shortcuts Updated".
void tst_ShortcutsDialog::refusedTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    auto window = logIn(QStringLiteral("Kim"));
    // A copy taken before the dialog opens; a reference would follow the changes it is compared
    // with.
    const ShortcutGroups before = window->config()->shortcutGroups;
    bool stayedOpen = false;
    runCommand<settings>(window.get(), QStringLiteral("Shortcuts"), [&](settings *dialog) {
        edit(dialog, name, text);
        QTest::mouseClick(button(dialog, "pushButtonOK"), Qt::LeftButton);
        // Read right after the click, inside the callback: an accepted OK has closed the dialog by
        // then, a refused one has not.
        stayedOpen = dialog->isVisible();
    });
    QCOMPARE(stayedOpen, refused);
    QCOMPARE(m_questions.size(), 1);
    if (refused) {
        // The message has to name the action and the text, as in "ReadDoc: Ctrl+Blah".
        QVERIFY2(m_questions.first().text.contains(name + QStringLiteral(": ") + text),
                 qPrintable(m_questions.first().text));
        QCOMPARE(window->config()->shortcutGroups.File, before.File);
        QCOMPARE(window->config()->shortcutGroups.Utils, before.Utils);
    } else {
        QCOMPARE(m_questions.first().text, QStringLiteral("Shortcuts Updated"));
    }
}

void tst_ShortcutsDialog::cancelChangesNothing()
{
    auto window = logIn(QStringLiteral("Kim"));
    const ShortcutGroups before = window->config()->shortcutGroups;
    runCommand<settings>(window.get(), QStringLiteral("Shortcuts"), [](settings *dialog) {
        edit(dialog, QStringLiteral("ReadDoc"), QStringLiteral("F11"));
        QTest::mouseClick(button(dialog, "pushButtonCANCEL"), Qt::LeftButton);
    });
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(window->config()->shortcutGroups.File, before.File);
    // The action carries its key apart from the table, so both are checked.
    QCOMPARE(window->shortcutAction(QStringLiteral("ReadDoc"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
}

QTEST_MAIN(tst_ShortcutsDialog)
#include "tst_shortcutsdialog.moc"
