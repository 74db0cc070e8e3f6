/*
 * Tests the login's password list: PBKDF2 hashes, one per numbered line of a settings file, where
 * the position of an entry decides the level it opens. The file is removed before each data row,
 * so a test starts from the built-in list, which the first load() writes out, unless it puts its
 * own content there by save() or writeLogins(). Most tests then ask matchingEntry() which position
 * a typed password opens, with -1 for none. Two tests go through Python: one recomputes a key with
 * hashlib, the other runs the program itself on a pseudo-terminal.
 */
#include <QTest>
#include <QProcess>

#include "config/configfiles.h"
#include "config/loginpasswords.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "outsidetool.h"

#include <sys/stat.h>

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
    void fileEntriesKeepTheirLevel_data();
    void fileEntriesKeepTheirLevel();
    void iterationsKeptInRange();
    void fileReadableByOwnerOnly();
    void handOverKeepsLastList();
    void setFromTheTerminal_data();
    void setFromTheTerminal();

private:
    static void writeLogins(const QByteArray &text);
};

void tst_LoginPasswords::writeLogins(const QByteArray &text)
{
    QFile file(LoginPasswords::fileName());
    // A failing check leaves only this helper. The test is marked as failed, but its caller goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

void tst_LoginPasswords::init()
{
    // Runs before each data row, not just once per test function. A file that is not there is no
    // error, so the result is ignored.
    QFile::remove(LoginPasswords::fileName());
}

void tst_LoginPasswords::defaultsCheck_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("entry");
    // The number is the position in the list, and position 0 is the administrator.
    QTest::newRow("administrator") << "qorvt" << 0;
    QTest::newRow("administrator in capitals") << "QORVT" << 0;
    QTest::newRow("second entry") << "Wexo" << 1;
    QTest::newRow("empty") << "" << -1;
    // The trailing space makes this a different password: case is ignored, but blanks are not
    // trimmed.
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
    // The strings include the salts, so this also requires defaults() to give the same hashes on
    // each of these calls.
    QCOMPARE(LoginPasswords::load(), LoginPasswords::defaults());
    QFile file(LoginPasswords::fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("PASSWORD0=pbkdf2-sha256$"));
    QVERIFY(!text.contains("qorvt"));
    QVERIFY(!text.contains("wexo"));
    // Base64 is a reversible encoding and not a hash, so that form of the password must not appear
    // either.
    QVERIFY(!text.contains(QByteArray("qorvt").toBase64()));
}

void tst_LoginPasswords::settingFileReplacesDefaults()
{
    // The list saved has a single entry, so its size after loading shows that the defaults were
    // replaced and not added to.
    QVERIFY(LoginPasswords::save({LoginPasswords::hash("Secret-1", 1000)}));
    const QStringList hashes = LoginPasswords::load();
    QCOMPARE(hashes.size(), 1);
    QCOMPARE(LoginPasswords::matchingEntry("secret-1", hashes), 0);
    QCOMPARE(LoginPasswords::matchingEntry("qorvt", hashes), -1);
}

void tst_LoginPasswords::hashReadByIndependentPbkdf2()
{
    // The parts between the dollar signs are the scheme, the iteration count, the salt and the
    // key, the last two in Base64.
    const QString stored = LoginPasswords::hash("Zürich-Pass", 2000);
    const QStringList parts = stored.split('$');
    QCOMPARE(parts.size(), 4);
    const QString script = QStringLiteral(
        "import base64,hashlib,sys\n"
        "s=base64.b64decode(sys.argv[2]); print(base64.b64encode(hashlib.pbkdf2_hmac('sha256',"
        " sys.argv[1].encode('utf-8'), s, int(sys.argv[3]), 32)).decode())");
    // Python gets the password in lower case, because hash() folds case before it derives the key;
    // the "ü" also checks that UTF-8 is used. Under -c the script's own arguments start at
    // sys.argv[1]: password, salt, count. The 32 is the key length in bytes.
    const ToolRun python = runTool("/usr/bin/python3", {"-c", script, QString("zürich-pass"), parts.at(2), parts.at(1)});
    QVERIFY2(python.ok, qPrintable(python.why));
    QCOMPARE(QString::fromLatin1(python.output).trimmed(), parts.at(3));
}

void tst_LoginPasswords::damagedHashMatchesNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "";
    QTest::newRow("clear text") << "qorvt";
    QTest::newRow("old Base64 entry") << QString::fromLatin1(QByteArray("qorvt").toBase64());
    // The salt is not valid Base64, while count and key have the usual form, so the salt alone
    // must cause the refusal.
    QTest::newRow("bad salt") << "pbkdf2-sha256$1000$!!$p6nARgrCwUsEOGlefJIIqOB5nrWg0jJEUiKsCxrEWI0=";
    QTest::newRow("zero iterations") << "pbkdf2-sha256$0$E1GkXsIWcKsPS5enMYJEMA==$p6nARgrCwUsEOGlefJIIqOB5nrWg0jJEUiKsCxrEWI0=";
    // Four Base64 characters carry 3 bytes, where a full key has 32. A comparison over the shorter
    // length only would be too lenient.
    QTest::newRow("short key") << "pbkdf2-sha256$1000$E1GkXsIWcKsPS5enMYJEMA==$p6nA";
}

void tst_LoginPasswords::damagedHashMatchesNothing()
{
    QFETCH(QString, stored);
    // The empty password is tried as well, so that a stored value which yields an empty key cannot
    // match it.
    QVERIFY(!LoginPasswords::matches(QString(), stored));
    QVERIFY(!LoginPasswords::matches("qorvt", stored));
}

// Entries by position: "%admin%" and "%user%" stand for hashes of "admin-pass" and "user-pass".
void tst_LoginPasswords::fileEntriesKeepTheirLevel_data()
{
    // A third placeholder, "%admin-N%", stands for the administrator hash with its iteration count
    // replaced by N.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("warnings");  // in order
    QTest::addColumn<int>("adminEntry");         // entry that "admin-pass" opens
    QTest::addColumn<int>("userEntry");          // entry that "user-pass" opens
    QTest::addColumn<int>("builtInEntry");       // entry that the built-in "qorvt" opens

    // Filled in with the entry's position and then with "damaged" or "missing"; the result is used
    // as a regular expression.
    const QString noLevel = QStringLiteral("entry %1 of .*logins.cfg is %2; no password opens that level");
    // A file that opens nothing once fell back to the built-in passwords.
    const QString nothing = QStringLiteral("logins.cfg holds no valid entry; only the user mode opens until an "
                                           "administrator password is set again");
    QTest::newRow("both valid") << QByteArray("PASSWORD0=%admin%\nPASSWORD1=%user%\n") << QStringList() << 0 << 1 << -1;
    QTest::newRow("damaged first entry")
        << QByteArray("PASSWORD0=pbkdf2-sha256$1000$AAAA$BBBB\nPASSWORD1=%user%\n")
        << QStringList{noLevel.arg(0).arg("damaged")} << -1 << 1 << -1;
    // The user entry stays at position 1. Moving it up into the gap would give the user password
    // the administrator level.
    QTest::newRow("missing first entry") << QByteArray("PASSWORD1=%user%\n")
                                         << QStringList{noLevel.arg(0).arg("missing")} << -1 << 1 << -1;
    QTest::newRow("damaged entry between valid ones")
        << QByteArray("PASSWORD0=%admin%\nPASSWORD1=qorvt\nPASSWORD2=%user%\n")
        << QStringList{noLevel.arg(1).arg("damaged")} << 0 << 2 << -1;
    // One warning for each damaged entry, in file order, and then the one saying that nothing
    // valid is left.
    QTest::newRow("all damaged") << QByteArray("PASSWORD0=qorvt\nPASSWORD1=\n")
                                 << QStringList{noLevel.arg(0).arg("damaged"), noLevel.arg(1).arg("damaged"), nothing}
                                 << -1 << -1 << -1;
    QTest::newRow("empty file") << QByteArray() << QStringList{nothing} << -1 << -1 << -1;
    // The file has one line but the index is 7. The entry is not reached, so only the closing
    // warning is expected and none for positions 0 to 6.
    QTest::newRow("index beyond the lines present")
        << QByteArray("PASSWORD7=%admin%\n") << QStringList{nothing} << -1 << -1 << -1;
    QTest::newRow("iterations 0") << QByteArray("PASSWORD0=%admin-0%\nPASSWORD1=%user%\n")
                                  << QStringList{noLevel.arg(0).arg("damaged")} << -1 << 1 << -1;
    // 999 is one below the minimum of 1000. The stored count is refused and not raised, unlike the
    // count passed to hash().
    QTest::newRow("iterations below the floor") << QByteArray("PASSWORD0=%admin-999%\nPASSWORD1=%user%\n")
                                                << QStringList{noLevel.arg(0).arg("damaged")} << -1 << 1 << -1;
    // Deriving ten million rounds would hold the login for many seconds; the entry is refused
    // before any work is done.
    QTest::newRow("iterations 10^7") << QByteArray("PASSWORD0=%admin-10000000%\nPASSWORD1=%user%\n")
                                     << QStringList{noLevel.arg(0).arg("damaged")} << -1 << 1 << -1;
    // One round above 1000000, close enough to catch a limit that is off by one.
    QTest::newRow("iterations above the ceiling") << QByteArray("PASSWORD0=%admin-1000001%\nPASSWORD1=%user%\n")
                                                  << QStringList{noLevel.arg(0).arg("damaged")} << -1 << 1 << -1;
}

void tst_LoginPasswords::fileEntriesKeepTheirLevel()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, warnings);
    QFETCH(int, adminEntry);
    QFETCH(int, userEntry);
    QFETCH(int, builtInEntry);

    // 1000 is the lowest count accepted, which keeps the many derivations of this test short.
    const QString admin = LoginPasswords::hash("admin-pass", 1000);
    file.replace("%admin%", admin.toLatin1());
    file.replace("%user%", LoginPasswords::hash("user-pass", 1000).toLatin1());
    // The same salt and key under another count: only the count decides.
    const QRegularExpression withCount("%admin-(\\d+)%");
    // Each pass replaces every occurrence of one placeholder by a hash that contains none, so the
    // search runs out. For "%admin-999%" the second field of the hash becomes 999 while salt and
    // key stay as they were.
    for (QRegularExpressionMatch m = withCount.match(QString::fromLatin1(file)); m.hasMatch();
         m = withCount.match(QString::fromLatin1(file))) {
        QStringList parts = admin.split('$');
        parts[1] = m.captured(1);
        file.replace(m.captured(0).toLatin1(), parts.join('$').toLatin1());
    }
    writeLogins(file);

    // The expected warnings are announced before load() runs, and each one must then appear or the
    // test fails.
    for (const QString &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // Any warning not announced above becomes a failure, so the rows without warnings are checked
    // as well.
    QTest::failOnWarning(QRegularExpression("."));
    const QStringList hashes = LoginPasswords::load();

    QCOMPARE(LoginPasswords::matchingEntry("admin-pass", hashes), adminEntry);
    QCOMPARE(LoginPasswords::matchingEntry("user-pass", hashes), userEntry);
    QCOMPARE(LoginPasswords::matchingEntry("qorvt", hashes), builtInEntry);
    // Nothing is written back over what the operator's administrator may repair.
    QFile written(LoginPasswords::fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Byte for byte the text written above, even for the rows in which no entry is valid.
    QCOMPARE(written.readAll(), file);
}

void tst_LoginPasswords::iterationsKeptInRange()
{
    // hash() raises a count that is too low: 0 and 999 both become 1000, while 1001 is kept.
    QCOMPARE(LoginPasswords::hash("x", 0).section('$', 1, 1), QString::number(LoginPasswords::minIterations));
    QCOMPARE(LoginPasswords::hash("x", 999).section('$', 1, 1), QString("1000"));
    QCOMPARE(LoginPasswords::hash("x", 1001).section('$', 1, 1), QString("1001"));
    QCOMPARE(LoginPasswords::defaults().first().section('$', 1, 1), QString::number(LoginPasswords::defaultIterations));
}

// Checked with stat(1), with a umask that would leave a plainly created file world-readable.
void tst_LoginPasswords::fileReadableByOwnerOnly()
{
    // Under 022 a file created with the usual mode 666 would end up as 644, so a result of 600 has
    // to come from the code that writes it.
    const mode_t previous = umask(022);
    // Starts a new process at each call, so it reads the mode as it is then; %a prints the
    // permission bits in octal.
    auto mode = [] {
        QProcess stat;
        stat.start("stat", {"-c", "%a", LoginPasswords::fileName()});
        stat.waitForFinished();
        return QString::fromLatin1(stat.readAllStandardOutput()).trimmed();
    };
    // First start: the defaults are written to a new file.
    LoginPasswords::load();
    QCOMPARE(mode(), QString("600"));
    // Replaced by a save.
    QVERIFY(LoginPasswords::save({LoginPasswords::hash("a", 1000)}));
    QCOMPARE(mode(), QString("600"));
    // A file that an earlier build left readable by everyone is narrowed on its next save.
    QVERIFY(QFile::setPermissions(LoginPasswords::fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Confirms the starting point; without it, a permission change that had no effect would let
    // the check after the save pass.
    QCOMPARE(mode(), QString("644"));
    QVERIFY(LoginPasswords::save({LoginPasswords::hash("b", 1000)}));
    QCOMPARE(mode(), QString("600"));
    QCOMPARE(LoginPasswords::matchingEntry("b", LoginPasswords::load()), 0);
    // The umask belongs to the whole process, so the tests that follow would otherwise run under
    // 022.
    umask(previous);
}

void tst_LoginPasswords::handOverKeepsLastList()
{
    FakeSettingsContext context;
    UserConfig config(&context);
    // These are not hashes; the hand-over stores the list as given and leaves judging the entries
    // to matchingEntry().
    QStringList first{"a", "b"};
    QStringList second = LoginPasswords::defaults();
    config.slotacceptPW(first);
    config.slotacceptPW(second);
    // The second list replaces the first. Appending would leave four or more entries, with "a" at
    // the administrator's position.
    QCOMPARE(config.userSettings.passwordList, second);
    QCOMPARE(LoginPasswords::matchingEntry("QorVT", config.userSettings.passwordList), 0);
}

void tst_LoginPasswords::setFromTheTerminal_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("typed twice") << "Lab-Admin-7" << "Lab-Admin-7" << 0;
    QTest::newRow("entries differ") << "Lab-Admin-7" << "Lab-Admin-8" << 1;
    QTest::newRow("empty") << "" << "" << 1;
}

// The program itself, on a pseudo-terminal: the password is asked twice, never shown, and only
// when both entries agree does it replace the administrator entry; the other entries stay.
void tst_LoginPasswords::setFromTheTerminal()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Also writes the settings file, so the program started below finds a list to change and its
    // other entries can be compared afterwards.
    const QStringList before = LoginPasswords::load();
    QProcess terminal;
    terminal.start("/usr/bin/python3", {OPTRIX_TTY_SCRIPT, OPTRIX_PROGRAM, first, second});
    // The limit is in milliseconds, so the program has three minutes to finish.
    QVERIFY(terminal.waitForFinished(180000));
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    // QTEST compares with the data column of that name, so the expected code needs no QFETCH.
    QTEST(terminal.exitCode(), "exitCode");
    QVERIFY2(shown.contains("New administrator password: ") && shown.contains("Repeat it: "), qPrintable(shown));
    // Every string contains the empty one, so the check would fail for the row with the empty
    // password.
    if (!first.isEmpty())
        QVERIFY2(!shown.contains(first), qPrintable(shown));

    const QStringList after = LoginPasswords::load();
    QCOMPARE(after.size(), before.size());
    // Only position 0 may change; the entry after it must keep its very string, salt included.
    QCOMPARE(after.at(1), before.at(1));
    if (terminal.exitCode() == 0) {
        QCOMPARE(LoginPasswords::matchingEntry(first, after), 0);
        // The built-in administrator password has to stop working once a new one is set.
        QCOMPARE(LoginPasswords::matchingEntry("qorvt", after), -1);
        QCOMPARE(QFile(LoginPasswords::fileName()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    } else {
        // On a refusal the list must be the same string for string, so not even a new salt for the
        // old password would pass.
        QCOMPARE(after, before);
    }
}

QTEST_MAIN(tst_LoginPasswords)
#include "tst_loginpasswords.moc"
