#include <QtTest>

#include "config/configfiles.h"
#include "config/loginpasswords.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"

class tst_LoginPasswords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void defaultsCheck_data();
    void defaultsCheck();
    void settingFileWrittenWithHashesOnly();
    void settingFileReplacesDefaults();
    void hashReadByIndependentPbkdf2();
    void damagedHashMatchesNothing_data();
    void damagedHashMatchesNothing();
    void handOverKeepsLastList();
};

void tst_LoginPasswords::init()
{
    QFile::remove(LoginPasswords::fileName());
}

void tst_LoginPasswords::defaultsCheck_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("entry");
    QTest::newRow("administrator") << "qorvt" << 0;
    QTest::newRow("administrator in capitals") << "QORVT" << 0;
    QTest::newRow("second entry") << "Wexo" << 1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("wrong") << "qorvt " << -1;
}

void tst_LoginPasswords::defaultsCheck()
{
    QFETCH(QString, entered);
    QFETCH(int, entry);
    QCOMPARE(LoginPasswords::matchingEntry(entered, LoginPasswords::load()), entry);
}

void tst_LoginPasswords::settingFileWrittenWithHashesOnly()
{
    QCOMPARE(LoginPasswords::load(), LoginPasswords::defaults());
    QFile file(LoginPasswords::fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("PASSWORD0=pbkdf2-sha256$"));
    QVERIFY(!text.contains("qorvt"));
    QVERIFY(!text.contains("wexo"));
    QVERIFY(!text.contains(QByteArray("qorvt").toBase64()));
}

void tst_LoginPasswords::settingFileReplacesDefaults()
{
    QVERIFY(LoginPasswords::save({LoginPasswords::hash("Secret-1", 1000)}));
    const QStringList hashes = LoginPasswords::load();
    QCOMPARE(hashes.size(), 1);
    QCOMPARE(LoginPasswords::matchingEntry("secret-1", hashes), 0);
    QCOMPARE(LoginPasswords::matchingEntry("qorvt", hashes), -1);
}

void tst_LoginPasswords::hashReadByIndependentPbkdf2()
{
    const QString stored = LoginPasswords::hash("Zürich-Pass", 2000);
    const QStringList parts = stored.split('$');
    QCOMPARE(parts.size(), 4);
    const QString script = QStringLiteral(
        "import base64,hashlib,sys\n"
        "s=base64.b64decode(sys.argv[2]); print(base64.b64encode(hashlib.pbkdf2_hmac('sha256',"
        " sys.argv[1].encode('utf-8'), s, int(sys.argv[3]), 32)).decode())");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, QString("zürich-pass"), parts.at(2), parts.at(1)});
    QVERIFY(python.waitForFinished());
    QCOMPARE(python.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(python.readAllStandardOutput()).trimmed(), parts.at(3));
}

void tst_LoginPasswords::damagedHashMatchesNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "";
    QTest::newRow("clear text") << "qorvt";
    QTest::newRow("old Base64 entry") << QString::fromLatin1(QByteArray("qorvt").toBase64());
    QTest::newRow("bad salt") << "pbkdf2-sha256$1000$!!$p6nARgrCwUsEOGlefJIIqOB5nrWg0jJEUiKsCxrEWI0=";
    QTest::newRow("zero iterations") << "pbkdf2-sha256$0$E1GkXsIWcKsPS5enMYJEMA==$p6nARgrCwUsEOGlefJIIqOB5nrWg0jJEUiKsCxrEWI0=";
    QTest::newRow("short key") << "pbkdf2-sha256$1000$E1GkXsIWcKsPS5enMYJEMA==$p6nA";
}

void tst_LoginPasswords::damagedHashMatchesNothing()
{
    QFETCH(QString, stored);
    QVERIFY(!LoginPasswords::matches(QString(), stored));
    QVERIFY(!LoginPasswords::matches("qorvt", stored));
}

void tst_LoginPasswords::handOverKeepsLastList()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    QStringList first{"a", "b"};
    QStringList second = LoginPasswords::defaults();
    config.slotacceptPW(first);
    config.slotacceptPW(second);
    QCOMPARE(config.userSettings.passwordList, second);
    QCOMPARE(LoginPasswords::matchingEntry("QorVT", config.userSettings.passwordList), 0);
}

QTEST_MAIN(tst_LoginPasswords)
#include "tst_loginpasswords.moc"
