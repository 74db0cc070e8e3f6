#include "shell/startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void readStartupFile_data();
    void readStartupFile();
    void missingFileKeepsDefaults();
    void translationLanguages();
    void styleSheets_data();
    void styleSheets();
};

static void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void tst_Startup::readStartupFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("user");
    QTest::newRow("german dark grey") << QByteArray("Optrix 0.1\nLANGUAGE=de\nSTYLE=darkgray\n") << "de" << "darkgray" << "";
    QTest::newRow("last line without line feed") << QByteArray("LANGUAGE=fr\nUSER=Alice") << "fr" << "standard" << "Alice";
    QTest::newRow("empty language replaces default") << QByteArray("LANGUAGE=\nSTYLE=myStyle\n") << "" << "myStyle" << "";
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
    QString language = QStringLiteral("en"), style = QStringLiteral("standard"), user;
    ::readStartupFile(path, language, style, user);
    QTEST(language, "language");
    QTEST(style, "style");
    QTEST(user, "user");
}

void tst_Startup::missingFileKeepsDefaults()
{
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
    QCOMPARE(::translationLanguages(dir.path()), (QStringList{"optrix", "en", "fr"}));
}

void tst_Startup::styleSheets_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("cssPresent");
    QTest::addColumn<QString>("atStartup");
    QTest::addColumn<QString>("inWindow");
    const QString status = QStringLiteral("QStatusBar::item { border: 0px solid black }; ");
    const QString white = QStringLiteral("QWidget  { background-color: white }; ");
    const QString css = QStringLiteral("QLabel { color: blue }");
    QTest::newRow("standard") << "standard" << true << status << white;
    QTest::newRow("plastique") << "plastique" << true << status << white;
    QTest::newRow("lightgray") << "lightgray" << true << "QWidget  { background-color: lightgray }; "
                               << "QWidget  { background-color: lightgray }; ";
    QTest::newRow("darkgray") << "darkgray" << false << "QWidget  { background-color: darkgray }; "
                              << "QWidget  { background-color: darkgray }; ";
    QTest::newRow("other name with file") << "oxStyle" << true << css << css;
    QTest::newRow("other name without file") << "myStyle" << false << status << white;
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
    QTEST(startupStyleSheet(style, cssPath), "atStartup");
    QTEST(windowStyleSheet(style, cssPath), "inWindow");
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
