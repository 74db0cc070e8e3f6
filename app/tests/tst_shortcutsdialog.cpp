#include "config/settings.h"
#include "config/userconfig.h"
#include "scene/askoperator.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

// The form's widgets by their object names.
static QTreeWidget *tree(settings *d) { return d->findChild<QTreeWidget *>(QStringLiteral("treeWidget")); }
static QLineEdit *field(settings *d) { return d->findChild<QLineEdit *>(QStringLiteral("lineEdit")); }
static QPushButton *button(settings *d, const char *name) { return d->findChild<QPushButton *>(QLatin1String(name)); }

class tst_ShortcutsDialog : public QObject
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
    std::unique_ptr<MainWindow> makeWindow();
    // Runs the Shortcuts command; script acts on the open dialog and closes it (or not).
    void runShortcuts(MainWindow *window, const std::function<void(settings *)> &script);
    static QTreeWidgetItem *row(settings *dialog, const QString &name);
    static void edit(settings *dialog, const QString &name, const QString &text);

    std::unique_ptr<QTemporaryDir> m_home;
    QList<OperatorQuestion> m_questions;
};

void tst_ShortcutsDialog::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    for (const char *name : {"OPTRIX_HOME", "HOME"})
        qputenv(name, m_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toUtf8());
    m_questions.clear();
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        m_questions << q;
        return QMessageBox::Ok;
    });
}

void tst_ShortcutsDialog::cleanup()
{
    MainWindow::setLoginScript({});
    setAskOperatorHandler({});
    setAskOpenFileHandler({});
}

std::unique_ptr<MainWindow> tst_ShortcutsDialog::makeWindow()
{
    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Kim"));
        dialog->slotAcceptLogin();
    });
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    m_questions.clear();
    return window;
}

void tst_ShortcutsDialog::runShortcuts(MainWindow *window, const std::function<void(settings *)> &script)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<settings *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        script(dialog);
        // A dialog the script left open is closed here, so the test never hangs.
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
    window->shortcutAction(QStringLiteral("Shortcuts"))->trigger();
    QVERIFY(seen);
}

QTreeWidgetItem *tst_ShortcutsDialog::row(settings *dialog, const QString &name)
{
    const auto found = tree(dialog)->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// As the operator does it: select the row, replace the field's text.
void tst_ShortcutsDialog::edit(settings *dialog, const QString &name, const QString &text)
{
    QTreeWidgetItem *item = row(dialog, name);
    QVERIFY2(item, qPrintable(name));
    tree(dialog)->setCurrentItem(item);
    QLineEdit *edit = field(dialog);
    QVERIFY(edit->isEnabled());
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

void tst_ShortcutsDialog::fieldFollowsTheSelectedRow()
{
    ShortcutGroups table;
    table.insertDefaults();
    settings dialog(nullptr, &table);
    QTreeWidget *view = tree(&dialog);
    QCOMPARE(view->topLevelItemCount(), 4);
    QStringList groups;
    for (int i = 0; i < 4; ++i)
        groups << view->topLevelItem(i)->text(0);
    QCOMPARE(groups, (QStringList{"File", "Display", "Select", "Utils"}));
    QVERIFY(!field(&dialog)->isEnabled());
    QVERIFY(!button(&dialog, "pushButtonEVAL")->isEnabled());

    view->setCurrentItem(row(&dialog, QStringLiteral("ReadDoc")));
    QCOMPARE(field(&dialog)->text(), QStringLiteral("Ctrl+R"));
    // Once an action without a key could never get one: its row is editable too.
    view->setCurrentItem(row(&dialog, QStringLiteral("About")));
    QVERIFY(field(&dialog)->isEnabled());
    QVERIFY(field(&dialog)->text().isEmpty());
    QTest::keyClicks(field(&dialog), QStringLiteral("F9"));
    QCOMPARE(row(&dialog, QStringLiteral("About"))->text(1), QStringLiteral("F9"));
    view->setCurrentItem(view->topLevelItem(0));
    QVERIFY(!field(&dialog)->isEnabled());
    QVERIFY(field(&dialog)->text().isEmpty());
    QCOMPARE(view->topLevelItem(0)->text(1), QString());
}

void tst_ShortcutsDialog::newKeyReachesTheActionAndTheFile()
{
    auto window = makeWindow();
    runShortcuts(window.get(), [](settings *dialog) {
        edit(dialog, QStringLiteral("ReadDoc"), QStringLiteral("Ctrl+Shift+R"));
        edit(dialog, QStringLiteral("About"), QStringLiteral("F9"));
        QTest::mouseClick(button(dialog, "pushButtonOK"), Qt::LeftButton);
    });
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Settings"));
    QCOMPARE(m_questions.first().text, QStringLiteral("Shortcuts Updated"));
    QCOMPARE(window->config()->shortcutGroups.File.value(QStringLiteral("ReadDoc")), QStringLiteral("Ctrl+Shift+R"));
    QCOMPARE(window->shortcutAction(QStringLiteral("About"))->shortcut(), QKeySequence(Qt::Key_F9));

    // A real key press reaches the read command, which asks for a file.
    int asked = 0;
    setAskOpenFileHandler([&asked](const QString &, const QString &, const QString &) {
        ++asked;
        return QString();
    });
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(asked, 1);
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(asked, 1);

    window->CleanUP();
    const QString keys = UserConfig::userFile(QStringLiteral("Kim"), QStringLiteral("_Keys.xml"));
    QProcess xmllint;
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
    QTest::newRow("another action's key, written otherwise") << "About" << "ctrl+s" << true;
    QTest::newRow("a free key") << "About" << "F9" << false;
    QTest::newRow("erased") << "ReadDoc" << "" << false;
}

// Once OK bound such texts to nothing and still said "Shortcuts Updated".
void tst_ShortcutsDialog::refusedTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    auto window = makeWindow();
    const ShortcutGroups before = window->config()->shortcutGroups;
    bool stayedOpen = false;
    runShortcuts(window.get(), [&](settings *dialog) {
        edit(dialog, name, text);
        QTest::mouseClick(button(dialog, "pushButtonOK"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
    });
    QCOMPARE(stayedOpen, refused);
    QCOMPARE(m_questions.size(), 1);
    if (refused) {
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
    auto window = makeWindow();
    const ShortcutGroups before = window->config()->shortcutGroups;
    runShortcuts(window.get(), [](settings *dialog) {
        edit(dialog, QStringLiteral("ReadDoc"), QStringLiteral("F11"));
        QTest::mouseClick(button(dialog, "pushButtonCANCEL"), Qt::LeftButton);
    });
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(window->config()->shortcutGroups.File, before.File);
    QCOMPARE(window->shortcutAction(QStringLiteral("ReadDoc"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
}

QTEST_MAIN(tst_ShortcutsDialog)
#include "tst_shortcutsdialog.moc"
