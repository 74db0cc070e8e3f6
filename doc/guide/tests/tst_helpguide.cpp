#include "menuentries.h"
#include "outsidetool.h"
#include "scene/askoperator.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "framework/abstractbaseitem.h"
#include "dockpages/toolbarprocess.h"
#include "widgora/spinslider.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// The operator's guide as the program ships it: built from its source into the program folder's
// help folder (beside this test), listed under Utils > Help and opened on the desktop.
class tst_HelpGuide : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void helpMenuListsAndOpensTheGuide();
    void everyLocaleFindsTheGuide_data();
    void everyLocaleFindsTheGuide();
    void guideHoldsEverySectionWithPictures();
    void guideNamesOnlyWhatTheMenusHold();
    void guideNamesOnlyWhatTheButtonsHold();
    void guideTellsTheConfigurationAsItIs_data();
    void guideTellsTheConfigurationAsItIs();

private:
    QString shippedGuide() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/HelpDOC_en/_index.pdf");
    }
    std::unique_ptr<QTemporaryDir> m_home;
    QList<QUrl> m_opened;
};

// Utils > Help, where the guide and the operator's other documents are listed.
static QMenu *helpMenuOf(MainWindow &window)
{
    for (QAction *top : window.menuBar()->actions())
        if (top->menu() && top->text().remove(QLatin1Char('&')) == QLatin1String("Utils"))
            for (QAction *action : top->menu()->actions())
                if (action->menu() && action->text() == QLatin1String("Help"))
                    return action->menu();
    return nullptr;
}

// The section titles, as the guide's source writes them.
static const QStringList sections = {
    QStringLiteral("First start and login"),
    QStringLiteral("Opening an image"),
    QStringLiteral("Calibrating"),
    QStringLiteral("Drawing tools and measures"),
    QStringLiteral("The results table and its exports"),
    QStringLiteral("Documents"),
    QStringLiteral("The report"),
    QStringLiteral("The camera and recording"),
    QStringLiteral("Focus stacking and panoramas"),
    QStringLiteral("Hardness"),
    QStringLiteral("Configuration"),
};

void tst_HelpGuide::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("OPTRIX_HOME", m_home->path().toUtf8());
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toUtf8());
    setAskOperatorHandler([](const OperatorQuestion &) { return QMessageBox::Ok; });
    m_opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

void tst_HelpGuide::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    MainWindow::setLoginScript({});
    setAskOperatorHandler({});
}

void tst_HelpGuide::helpMenuListsAndOpensTheGuide()
{
    QVERIFY2(QFile::exists(shippedGuide()), qPrintable(shippedGuide()));
    // A stale copy from an earlier version, and a document of the operator's own.
    const QString help = m_home->path() + QStringLiteral("/HelpDOC_en");
    QVERIFY(QDir().mkpath(help));
    QFile stale(help + QStringLiteral("/_index.pdf"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.setFileTime(QDateTime::currentDateTime().addYears(-1), QFileDevice::FileModificationTime);
    stale.close();
    QFile own(help + QStringLiteral("/lab-notes.pdf"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();

    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Gil"));
        dialog->slotAcceptLogin();
    });
    MainWindow window(QStringLiteral("en"), QString());
    QMenu *helpMenu = helpMenuOf(window);
    QVERIFY(helpMenu);
    const QStringList entries = texts(helpMenu);
    QCOMPARE(entries, (QStringList{"_index.pdf", "lab-notes.pdf"}));
    QCOMPARE(QFileInfo(help + QStringLiteral("/_index.pdf")).size(), QFileInfo(shippedGuide()).size());
    QCOMPARE(QFileInfo(help + QStringLiteral("/lab-notes.pdf")).size(), 4);

    emit helpMenu->triggered(helpMenu->actions().first());
    QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(help + QStringLiteral("/_index.pdf"))}));
}

void tst_HelpGuide::everyLocaleFindsTheGuide_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("C") << "C" << "en";
    QTest::newRow("POSIX") << "POSIX" << "en";
    QTest::newRow("en_US") << "en_US" << "en";
    QTest::newRow("fr_FR") << "fr_FR" << "fr";
}

// A locale that names no language is English; a language without documents of its own lists the
// English guide; and a first start warns about no folder the operator did not ask for.
void tst_HelpGuide::everyLocaleFindsTheGuide()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QList<OperatorQuestion> questions;
    setAskOperatorHandler([&questions](const OperatorQuestion &q) {
        questions << q;
        return QMessageBox::Ok;
    });
    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Newcomer"));
        dialog->slotAcceptLogin();
    });
    MainWindow window(locale, QString());
    QCOMPARE(window.userSettings().langExt, language);
    QStringList titles;
    // No stamp pictures are shipped beside this test, so the stamps' folder is rightly said empty.
    for (const OperatorQuestion &q : std::as_const(questions))
        if (q.title != QLatin1String("Smiley"))
            titles << q.title + QStringLiteral(": ") + q.text;
    QCOMPARE(titles, QStringList());
    QVERIFY(QDir(m_home->path() + QStringLiteral("/HelpDOC_") + language).exists());
    QVERIFY(QDir(m_home->path() + QStringLiteral("/Translations")).exists());

    QMenu *helpMenu = helpMenuOf(window);
    QVERIFY(helpMenu);
    const QStringList entries = texts(helpMenu);
    QCOMPARE(entries, QStringList{QStringLiteral("_index.pdf")});
    emit helpMenu->triggered(helpMenu->actions().first());
    const QString guide = m_home->path() + QStringLiteral("/HelpDOC_en/_index.pdf");
    QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(guide)}));
    QCOMPARE(QFileInfo(guide).size(), QFileInfo(shippedGuide()).size());
}

void tst_HelpGuide::guideHoldsEverySectionWithPictures()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdftotext.isEmpty() || pdfimages.isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it)");
    const ToolRun textRun = runTool(pdftotext, {shippedGuide(), QStringLiteral("-")});
    QVERIFY2(textRun.ok, qPrintable(textRun.why));
    const QString text = QString::fromUtf8(textRun.output);
    QVERIFY(!text.isEmpty());
    // Each section in order, and at least one screenshot between its title and the next one.
    const ToolRun imagesRun = runTool(pdfimages, {QStringLiteral("-list"), shippedGuide()});
    QVERIFY2(imagesRun.ok, qPrintable(imagesRun.why));
    const QStringList images = QString::fromUtf8(imagesRun.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QList<int> imagePages;
    for (const QString &line : images)
        imagePages << line.simplified().section(QLatin1Char(' '), 0, 0).toInt();
    const QStringList pages = text.split(QLatin1Char('\f'));
    int lastPage = 0;
    QList<int> firstPages;
    for (const QString &title : sections) {
        int page = lastPage;
        while (page < pages.size() && !pages[page].contains(title))
            ++page;
        QVERIFY2(page < pages.size(), qPrintable(title + QStringLiteral(" is missing or out of order")));
        firstPages << page + 1;
        lastPage = page;
    }
    for (int i = 0; i < sections.size(); ++i) {
        const int from = firstPages[i];
        const int to = i + 1 < sections.size() ? firstPages[i + 1] : pages.size();
        const bool pictured = std::any_of(imagePages.cbegin(), imagePages.cend(),
                                          [&](int page) { return page >= from && page <= to; });
        QVERIFY2(pictured, qPrintable(sections[i] + QStringLiteral(" has no picture")));
    }
    QVERIFY2(images.size() >= sections.size(), qPrintable(QString::number(images.size())));
}

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Every entry of menu and of its submenus, hidden ones included.
QList<QAction *> allEntries(const QMenu *menu)
{
    QList<QAction *> entries;
    for (QAction *action : menu->actions()) {
        entries << action;
        if (action->menu())
            entries << allEntries(action->menu());
    }
    return entries;
}

// The guide's source as one line of text: an entry or a tip may be broken over two lines.
QString guideText()
{
    QFile source(QStringLiteral(OPTRIX_GUIDE_SOURCE));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(source.readAll()).simplified();
}

// The next window opens in the administrator mode, logged in through its own login dialog.
void logInAsAdministrator()
{
    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Guide"));
        dialog->passwordEdit->setText(QStringLiteral("qorvt"));
        dialog->slotAcceptLogin();
    });
}

} // namespace

// Every menu path the guide's source writes in bold ("**File > Save Doc**") leads through the
// real main window's menus, and every key it gives beside an entry ("**Zoom+** (Ctrl+J)") is that
// entry's shortcut.
void tst_HelpGuide::guideNamesOnlyWhatTheMenusHold()
{
    const QString guide = guideText();
    QVERIFY(!guide.isEmpty());

    logInAsAdministrator();
    MainWindow window(QStringLiteral("en"), QString());
    QList<QAction *> everyEntry;
    for (QAction *top : window.menuBar()->actions())
        if (top->menu())
            everyEntry << allEntries(top->menu());

    QStringList wrong;
    int paths = 0;
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    for (auto match = bold.globalMatch(guide); match.hasNext();) {
        const QString path = match.next().captured(1);
        if (!path.contains(QLatin1String(" > ")))
            continue;
        ++paths;
        const QStringList steps = path.split(QStringLiteral(" > "));
        QList<QAction *> level = window.menuBar()->actions();
        bool found = true;
        for (const QString &step : steps) {
            QAction *entry = nullptr;
            for (QAction *action : std::as_const(level))
                if (plain(action->text()) == step)
                    entry = action;
            if (!entry) {
                found = false;
                break;
            }
            level = entry->menu() ? entry->menu()->actions() : QList<QAction *>();
        }
        if (!found)
            wrong << QStringLiteral("no menu path ") + path;
    }

    int keys = 0;
    static const QRegularExpression keyed(
        QStringLiteral("\\*\\*([^*]+)\\*\\*,? \\(?((?:Ctrl\\+)?(?:F[0-9]{1,2}|[A-Z0-9]))\\)"));
    for (auto match = keyed.globalMatch(guide); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QString name = m.captured(1).section(QStringLiteral(" > "), -1);
        const QString key = m.captured(2);
        ++keys;
        const bool holds = std::any_of(everyEntry.cbegin(), everyEntry.cend(), [&](const QAction *action) {
            return plain(action->text()) == name && action->shortcut().toString() == key;
        });
        if (!holds)
            wrong << QStringLiteral("no entry %1 with the key %2").arg(name, key);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // The guide names menus and keys at all: the patterns still find them.
    QVERIFY2(paths >= 8, qPrintable(QString::number(paths)));
    QVERIFY2(keys >= 8, qPrintable(QString::number(keys)));
}

// The dock's buttons as the guide names them: a tip it quotes ("tip *Detection*") is a button's
// tooltip, and the first column of a table headed "<name> menu entry" lists entries of one menu.
void tst_HelpGuide::guideNamesOnlyWhatTheButtonsHold()
{
    const QString guide = guideText();
    QVERIFY(!guide.isEmpty());
    logInAsAdministrator();
    MainWindow window(QStringLiteral("en"), QString());
    const QList<QAbstractButton *> buttons = window.findChildren<QAbstractButton *>();

    QStringList wrong;
    int tips = 0;
    static const QRegularExpression tipped(QStringLiteral("\\btip (?:reads )?\\*([^*]+)\\*"));
    for (auto match = tipped.globalMatch(guide); match.hasNext();) {
        const QString tip = match.next().captured(1);
        ++tips;
        if (std::none_of(buttons.cbegin(), buttons.cend(),
                         [&](const QAbstractButton *button) { return button->toolTip() == tip; }))
            wrong << QStringLiteral("no button with the tip ") + tip;
    }
    // The pop-up a right click on the Tools page opens, its entries top to bottom.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList popUp;
    ToolBarProcess *page = window.processBar();
    QVERIFY(page);
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    const auto label = std::find_if(labels.cbegin(), labels.cend(), [](const QLabel *l) {
        return l->isVisible() && !l->text().isEmpty();
    });
    QVERIFY(label != labels.cend());
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      (*label)->mapTo(&window, (*label)->rect().center()));
    const QList<QFrame *> frames = page->findChildren<QFrame *>();
    const auto popUpFrame = std::find_if(frames.cbegin(), frames.cend(), [](const QFrame *frame) {
        return frame->inherits("WidgetPopup") && frame->isVisible();
    });
    QVERIFY2(popUpFrame != frames.cend(), "no pop-up after a right click on the Tools page");
    for (QWidget *widget : (*popUpFrame)->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (const auto *slider = qobject_cast<SpinSlider *>(widget))
            popUp << slider->unitText();
        else if (const auto *check = qobject_cast<QCheckBox *>(widget))
            popUp << check->text();
        else if (const auto *reset = qobject_cast<QToolButton *>(widget); reset && !reset->text().isEmpty())
            popUp << reset->text();
    }

    // Table rows: "| Tools menu entry | ..." then "|---|...", then "| **LineItem** | ...". The
    // rows of one table are entries of one menu, in its order: the menu of the button whose tip is
    // the table's name when there is one, else one of the dock's menus (the three that open on
    // hover).
    QList<QPair<QString, QStringList>> tables;
    QFile source(QStringLiteral(OPTRIX_GUIDE_SOURCE));
    QVERIFY(source.open(QIODevice::ReadOnly));
    static const QRegularExpression heading(QStringLiteral("^\\| (\\S+)(?: menu)? entry \\|"));
    static const QRegularExpression row(QStringLiteral("^\\| \\*\\*([^*]+)\\*\\* \\|"));
    bool inTable = false;
    for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch title = heading.match(line);
        const QRegularExpressionMatch entry = row.match(line);
        if (title.hasMatch()) {
            tables.append({title.captured(1), {}});
            inTable = true;
        } else if (!line.startsWith(QLatin1Char('|'))) {
            inTable = false;
        } else if (inTable && entry.hasMatch()) {
            tables.last().second << entry.captured(1);
        }
    }
    int entries = 0;
    for (const auto &[name, rows] : std::as_const(tables)) {
        entries += rows.size();
        if (name == QLatin1String("Pop-up")) {
            qsizetype at = 0;
            for (const QString &entry : rows) {
                const qsizetype found = popUp.indexOf(entry, at);
                if (found < 0)
                    wrong << QStringLiteral("no %1 in the pop-up, in its order: %2")
                                 .arg(entry, popUp.join(QStringLiteral(", ")));
                else
                    at = found + 1;
            }
            continue;
        }
        QList<const QMenu *> menus;
        for (const QAbstractButton *button : buttons)
            if (const auto *tool = qobject_cast<const QToolButton *>(button);
                tool && tool->menu() && tool->toolTip() == name)
                menus << tool->menu();
        if (menus.isEmpty())
            for (const QMenu *menu : window.findChildren<QMenu *>())
                menus << menu;
        const bool held = std::any_of(menus.cbegin(), menus.cend(), [&](const QMenu *menu) {
            // In the menu's order.
            const QStringList names = texts(menu);
            qsizetype at = 0;
            return std::all_of(rows.cbegin(), rows.cend(), [&](const QString &entry) {
                at = names.indexOf(entry, at);
                return at++ >= 0;
            });
        });
        if (!held)
            wrong << QStringLiteral("no %1 menu holding %2").arg(name, rows.join(QStringLiteral(", ")));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    QVERIFY2(tables.size() >= 4, qPrintable(QString::number(tables.size())));
    QVERIFY2(tips >= 5, qPrintable(QString::number(tips)));
    QVERIFY2(entries >= 40, qPrintable(QString::number(entries)));
}

void tst_HelpGuide::guideTellsTheConfigurationAsItIs_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("administrator");
    QTest::newRow("user mode") << QString() << false;
    QTest::newRow("administrator mode") << QStringLiteral("qorvt") << true;
}

// Utils > Config opened from the menu, as a newcomer does: the report models the guide names are
// the dialog's, the one a new identifier finds chosen is the one the guide says, and the report
// header's button is there for the administrator only.
void tst_HelpGuide::guideTellsTheConfigurationAsItIs()
{
    QFETCH(QString, password);
    QFETCH(bool, administrator);
    const QString guide = guideText();
    QVERIFY(!guide.isEmpty());
    MainWindow::setLoginScript([password](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Newcomer"));
        dialog->passwordEdit->setText(password);
        dialog->slotAcceptLogin();
    });
    MainWindow window(QStringLiteral("en"), QString());
    QAction *config = nullptr;
    for (QAction *top : window.menuBar()->actions())
        if (top->menu() && plain(top->text()) == QLatin1String("Utils"))
            for (QAction *action : top->menu()->actions())
                if (plain(action->text()) == QLatin1String("Config"))
                    config = action;
    QVERIFY(config);

    QStringList models;
    QString chosen;
    int headerButtons = 0;
    bool headerEnabled = false;
    QTimer::singleShot(0, &window, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        if (auto *box = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxREPORTMODEL"))) {
            for (int i = 0; i < box->count(); ++i)
                models << box->itemText(i);
            chosen = box->currentText();
        }
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Report Header...")) {
                ++headerButtons;
                headerEnabled = button->isEnabled();
            }
        dialog->close();
    });
    config->trigger();

    QCOMPARE(headerButtons, 1);
    QCOMPARE(headerEnabled, administrator);
    QVERIFY(guide.contains(QLatin1String("**Report Header...** button of **Utils > Config**, which needs the "
                                         "administrator mode")));
    QVERIFY(models.size() >= 2);
    for (const QString &model : std::as_const(models))
        QVERIFY2(guide.contains(QStringLiteral("**%1**").arg(model)), qPrintable(model));
    QVERIFY2(guide.contains(QStringLiteral("offered to a new identifier is **%1**").arg(chosen)), qPrintable(chosen));
}

QTEST_MAIN(tst_HelpGuide)
#include "tst_helpguide.moc"
