/*
 * Checks the functions that prepare the program's start: reading KEY=value lines from a file,
 * listing and installing translations, and choosing style sheets. They are called directly with
 * files in temporary folders, without a main window. The last test renders real widgets under the
 * chosen sheet and looks at the pixels. Two tests change state of the whole process, one the
 * OPTRIX_HOME variable and one the application's style sheet; there is no cleanup function, so
 * each resets it at its own end.
 */
#include "shell/startup.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void readStartupFile_data();
    void readStartupFile();
    void missingFileKeepsDefaults();
    void translationLanguages();
    void translatorsOfALanguage();
    void styleSheets_data();
    void styleSheets();
    void highlightsStayReadable();
};

void tst_Startup::readStartupFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("user");
    // The first line has no known key and is passed over.
    QTest::newRow("german dark grey") << QByteArray("Optrix 0.1\nLANGUAGE=de\nSTYLE=darkgray\n") << "de" << "darkgray" << "";
    QTest::newRow("last line without line feed") << QByteArray("LANGUAGE=fr\nUSER=Alice") << "fr" << "standard" << "Alice";
    // A key with nothing after it sets an empty value, unlike a missing key, which leaves the
    // default: here language becomes "" and not "en".
    QTest::newRow("empty language replaces default") << QByteArray("LANGUAGE=\nSTYLE=myStyle\n") << "" << "myStyle" << "";
    // Only the line ending is cut off; the spaces around Bob belong to the value.
    QTest::newRow("value kept verbatim") << QByteArray("USER= Bob \n") << "en" << "standard" << " Bob ";
    QTest::newRow("carriage returns dropped") << QByteArray("LANGUAGE=it\r\nUSER=Carla\r\n") << "it" << "standard" << "Carla";
    // Keys match at the start of a line only, so a value holding another key's text stays a value.
    QTest::newRow("key text inside a value") << QByteArray("STYLE=xUSER=Eve\n") << "en" << "xUSER=Eve" << "";
}

void tst_Startup::readStartupFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("maincfg.cfg"));
    writeFile(path, content);
    // The three strings go in as defaults and come out as results, so a row whose file lacks a key
    // expects the default: the file with LANGUAGE=fr and USER=Alice leaves style at "standard".
    QString language = QStringLiteral("en"), style = QStringLiteral("standard"), user;
    ::readStartupFile(path, language, style, user);
    QTEST(language, "language");
    QTEST(style, "style");
    QTEST(user, "user");
}

void tst_Startup::missingFileKeepsDefaults()
{
    // The user starts as "u" and not empty, so that a function that cleared it would be noticed.
    QString language = QStringLiteral("en"), style = QStringLiteral("standard"), user = QStringLiteral("u");
    ::readStartupFile(QStringLiteral("/nonexistent/maincfg.cfg"), language, style, user);
    QCOMPARE(language, QStringLiteral("en"));
    QCOMPARE(style, QStringLiteral("standard"));
    QCOMPARE(user, QStringLiteral("u"));
}

void tst_Startup::translationLanguages()
{
    QTemporaryDir dir;
    for (const char *name : {"Optrix_fr.qm", "Optrix_EN.qm", "Optrix.qm", "Pixelor_de.qm", "Optrix_it.ts"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("Optrix_xx.qm"));
    // The leading :: is needed because the test slot has the same name and would be found first.
    // Optrix_EN.qm gives "en" in lower case and Optrix.qm, without a language part, gives
    // "optrix". The other prefix, the .ts file and the folder named like a translation are left
    // out. The order counts too: "optrix" comes before "en".
    QCOMPARE(::translationLanguages(dir.path()), (QStringList{"optrix", "en", "fr"}));
}

// The program's translation from the data root when the program folder has none; Qt's own from
// the system's folder; nothing for an empty language or one without files.
void tst_Startup::translatorsOfALanguage()
{
    QTemporaryDir root;
    qputenv("OPTRIX_HOME", root.path().toUtf8());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Translations")));
    QVERIFY(QFile::copy(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/Optrix_de.qm"),
                        root.filePath(QStringLiteral("Translations/Optrix_de.qm"))));

    QVERIFY(installTranslators(QString()).empty());
    QVERIFY(installTranslators(QStringLiteral("xx")).empty());
    {
        // The block limits the life of the returned translators. A QTranslator removes itself from
        // the application when it is destroyed, so after the block the texts must be the source
        // texts again.
        const auto translators = installTranslators(QStringLiteral("de"));
        // One translator for the program's own texts and one for Qt's; the two checks below use a
        // text from each.
        QCOMPARE(translators.size(), size_t(2));
        QCOMPARE(QCoreApplication::translate("MainWindow", "Exit"), QStringLiteral("Exit-de"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }
    QCOMPARE(QCoreApplication::translate("MainWindow", "Exit"), QStringLiteral("Exit"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    qunsetenv("OPTRIX_HOME");
}

void tst_Startup::styleSheets_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("cssPresent");
    QTest::addColumn<QString>("atStartup");
    QTest::addColumn<QString>("inWindow");
    // The spaces are part of the expected text, since the sheets are compared character by
    // character from their start.
    const QString status = QStringLiteral("QStatusBar::item { border: 0px solid black } ");
    const QString white = QStringLiteral("QWidget  { background-color: white } ");
    const QString css = QStringLiteral("QLabel { color: blue }");
    // The file exists in this row but must be ignored: a built-in name wins over it.
    QTest::newRow("standard") << "standard" << true << status << white;
    QTest::newRow("plastique") << "plastique" << true << status << white;
    QTest::newRow("lightgray") << "lightgray" << true << "QWidget  { background-color: lightgray } "
                               << "QWidget  { background-color: lightgray } ";
    QTest::newRow("darkgray") << "darkgray" << false << "QWidget  { background-color: darkgray } "
                              << "QWidget  { background-color: darkgray } ";
    QTest::newRow("other name with file") << "oxStyle" << true << css << css;
    // Without a file an unknown name falls back to the same sheets as "standard".
    QTest::newRow("other name without file") << "myStyle" << false << status << white;
    // "Standard" is not the built-in "standard", so it counts as a user's style and the file is
    // used.
    QTest::newRow("case matters") << "Standard" << true << css << css;
}

void tst_Startup::styleSheets()
{
    QFETCH(QString, style);
    QFETCH(bool, cssPresent);
    QTemporaryDir dir;
    const QString cssPath = dir.filePath(QStringLiteral("OxStyle.css"));
    if (cssPresent)
        writeFile(cssPath, "QLabel { color: blue }");
    QFETCH(QString, inWindow);
    QFETCH(QString, atStartup);
    QVERIFY(startupStyleSheet(style, cssPath).startsWith(atStartup));
    // The built-in sheets add highlight rules after the background rule; a user's file stands alone.
    const QString sheet = windowStyleSheet(style, cssPath);
    QVERIFY2(sheet.startsWith(inWindow), qPrintable(sheet));
    // The expectation follows from the data: a built-in sheet starts with "QWidget" and must carry
    // the highlight rule, while the file's "QLabel { color: blue }" must come without it.
    QCOMPARE(sheet.contains(QStringLiteral("palette(highlighted-text)")), inWindow.startsWith(QStringLiteral("QWidget")));
}

// Distinct colours in a row of a grabbed widget: a row of text shows more than its background.
static int coloursIn(const QImage &image, const QRect &row)
{
    QSet<QRgb> colours;
    // QRect's bottom and right are the last pixels inside it, hence <= in both loops.
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Under the white background every widget gets, a highlighted menu entry or list row once drew
// its text in white: a blank bar.
void tst_Startup::highlightsStayReadable()
{
    // The widget style decides how highlights are drawn, so the program's own is set before the
    // sheet.
    QApplication::setStyle(QStyleFactory::create(widgetStyleName()));
    qApp->setStyleSheet(windowStyleSheet(QStringLiteral("standard"), QString()));

    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("Export CSV"));
    menu.addAction(QStringLiteral("Export XLS"));
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(first);
    const QImage menuImage = menu.grab().toImage();
    // Trims two pixels at the sides and one above and below, so that the edge of the entry does
    // not add colours that would pass for text.
    const QRect entry = menu.actionGeometry(first).adjusted(2, 1, -2, -1);
    // A blank bar has very few colours, while smoothed letters add many shades. The limit lies
    // between the two, because the exact count depends on font and style.
    QVERIFY2(coloursIn(menuImage, entry) > 4, "the highlighted entry shows no text");

    QListWidget list;
    list.addItems({QStringLiteral("Tools"), QStringLiteral("Calib")});
    // setItemDelegate does not take ownership, so the list is given as parent and deletes the
    // delegate.
    list.setItemDelegate(new QStyledItemDelegate(&list));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(0);
    const QImage listImage = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.item(0));
    QVERIFY2(coloursIn(listImage, row) > 4, "the selected row shows no text");
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
