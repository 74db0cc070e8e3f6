/*
 * Checks the small text files in the settings folder: looking up a key, the start-up file, a
 * user's discard list and the report header, along with the listing of users and snapshots and the
 * rules for user names. Each row starts from an emptied settings folder, puts files there by hand
 * or through the program's writers, and reads them back. The last tests look at how files are
 * written: their exact bytes, a target without write permission, and a write that fails halfway.
 */
#include <QTest>
#include <QProcess>

#include "config/configfiles.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"
#include "programfolders.h"
#include "testfiles.h"

#include <csignal>
#include <sys/resource.h>

class tst_ConfigFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keyLookup_data();
    void keyLookup();
    void startupConfig_data();
    void startupConfig();
    void discardList_data();
    void discardList();
    void reportHeader_data();
    void reportHeader();
    void reportHeaderMissing();
    void userNames();
    void snapshots();
    void userNameProblems_data();
    void userNameProblems();
    void writtenFilesByteExact();
    void comPortLimit_data();
    void comPortLimit();
    void readOnlyFileReplaced();
    void failedWriteKeepsOldFile();

private:
    QString settings;
};

void tst_ConfigFiles::init()
{
    // The first call tells where the folder is; everything in it is then removed. The second call
    // has to bring the folder back, which the check below confirms, so no file from an earlier row
    // can be read by the next.
    settings = ConfigFiles::settingsFolder();
    QDir(settings).removeRecursively();
    settings = ConfigFiles::settingsFolder();
    QVERIFY(QFileInfo(settings).isDir());
}

void tst_ConfigFiles::keyLookup_data()
{
    // The key is passed with its equals sign. The column found tells a key that is missing from
    // one with an empty value, as both give an empty string.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "A=1\nSTYLE=dark\n" << "STYLE=" << true << "dark";
    QTest::newRow("first line") << "STYLE=dark\nA=1\n" << "STYLE=" << true << "dark";
    QTest::newRow("no final line feed") << "A=1\nSTYLE=dark" << "STYLE=" << true << "dark";
    QTest::newRow("carriage return dropped") << "A=1\r\nSTYLE=dark\r\n" << "STYLE=" << true << "dark";
    // A key counts only at the start of a line. Here "STATE=" first turns up inside the company's
    // value, and the answer must still be France from the second line.
    QTest::newRow("key inside an earlier value") << "COMPANY=ACME STATE=x\nSTATE=France\n" << "STATE=" << true
                                                 << "France";
    // The text "USER=" is also the end of "XUSER=", so a plain search in the text would give a
    // instead of b.
    QTest::newRow("key as suffix of another key") << "XUSER=a\nUSER=b\n" << "USER=" << true << "b";
    QTest::newRow("only inside a value") << "COMPANY=STATE=x\n" << "STATE=" << false << "";
    QTest::newRow("empty value") << "USER=\nCOM=3\n" << "USER=" << true << "";
    QTest::newRow("missing") << "A=1\n" << "USER=" << false << "";
}

void tst_ConfigFiles::keyLookup()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // The flag starts with the opposite of the expected result, so the comparison fails if
    // keyValue leaves it unset.
    bool wasFound = !found;
    QCOMPARE(ConfigFiles::keyValue(text, key, &wasFound), value);
    QCOMPARE(wasFound, found);
}

void tst_ConfigFiles::startupConfig_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");  // language, style, user
    // A null byte array means that no file is written; language, style and user must then keep the
    // defaults given by the test.
    QTest::newRow("no file") << QByteArray() << QStringList{"en", "standard", ""};
    // The first line has no key, and other keys stand between the wanted ones; neither may disturb
    // the three values.
    QTest::newRow("LF") << QByteArray("Optrix v1.04.00 x\nLOCALHOST=:8080\nLANGUAGE=fr\nSTYLE=darkgray\nUSER=anna\nCOM=6\n")
                        << QStringList{"fr", "darkgray", "anna"};
    QTest::newRow("CRLF written elsewhere")
        << QByteArray("Optrix v1.04.00 x\r\nLANGUAGE=de\r\nSTYLE=lightgray\r\nUSER=bob\r\n")
        << QStringList{"de", "lightgray", "bob"};
    QTest::newRow("missing user key") << QByteArray("LANGUAGE=it\n") << QStringList{"it", "standard", ""};
    // The mark takes three bytes before the first key. If it stayed in the text, the line would
    // not start with "LANGUAGE=" and the default en would remain.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFLANGUAGE=es\n") << QStringList{"es", "standard", ""};
}

void tst_ConfigFiles::startupConfig()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = ProgramFolders::path("Settings/maincfg.cfg");
    // The test is for null, not for empty, so a row could still ask for a file of zero bytes.
    if (!content.isNull())
        writeFile(path, content);
    // These defaults are handed in by reference and overwritten where the file has a key: with
    // only LANGUAGE=it in the file, the style stays standard and the user stays empty.
    QString language = "en", style = "standard", user;
    static_cast<void>(readStartupConfig(path, language, style, user)); // the values are what counts
    QCOMPARE(QStringList({language, style, user}), expected);
}

void tst_ConfigFiles::discardList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two") << QByteArray("COMPONENTDISCARD=2\nDISCARD0=CamA.dll\nDISCARD1=CamB.so\n")
                         << QStringList{"CamA.dll", "CamB.so"};
    // A missing index is passed over and does not end the list: the count 3 covers the indexes 0
    // to 2, and DISCARD1 is simply left out of the result.
    QTest::newRow("gap in indexes") << QByteArray("COMPONENTDISCARD=3\nDISCARD0=a\nDISCARD2=c\n")
                                    << QStringList{"a", "c"};
    QTest::newRow("CRLF") << QByteArray("COMPONENTDISCARD=1\r\nDISCARD0=CamA.dll\r\n") << QStringList{"CamA.dll"};
    QTest::newRow("count not numeric") << QByteArray("COMPONENTDISCARD=x\nDISCARD0=a\n") << QStringList{};
    // Blanks before the number and text after it are allowed, so this count is read as 1; a count
    // with no number in front gives no entries.
    QTest::newRow("count with blanks and trailing text") << QByteArray("COMPONENTDISCARD=  1 entries\nDISCARD0=a\n")
                                                         << QStringList{"a"};
    QTest::newRow("negative count") << QByteArray("COMPONENTDISCARD=-4\nDISCARD0=a\n") << QStringList{};
    // The count is an upper limit, not a promise: just the one entry present comes back, with no
    // empty strings for the others.
    QTest::newRow("huge count") << QByteArray("COMPONENTDISCARD=2000000000\nDISCARD0=a\n") << QStringList{"a"};
    QTest::newRow("no count") << QByteArray("DISCARD0=a\n") << QStringList{};
    QTest::newRow("no file") << QByteArray() << QStringList{};
}

void tst_ConfigFiles::discardList()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = settings + "/anna.cfg";
    if (!content.isNull())
        writeFile(path, content);
    QCOMPARE(readDiscardList(path), expected);
}

void tst_ConfigFiles::reportHeader_data()
{
    // The header is a list of five texts whose place matters: the first is the company, the second
    // the first address line, the fourth the state.
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("five") << QStringList{"ACME", "1 Road", "Town", "France", "note"}
                          << QStringList{"ACME", "1 Road", "Town", "France", "note"};
    QTest::newRow("company holding a key") << QStringList{"STATE=x COMMENT=y", "", "", "Spain", "c"}
                                           << QStringList{"STATE=x COMMENT=y", "", "", "Spain", "c"};
    // Reading gives five texts in any case, so a caller can index the list even when fewer were
    // written.
    QTest::newRow("short list padded") << QStringList{"ACME", "1 Road"}
                                       << QStringList{"ACME", "1 Road", "", "", ""};
    QTest::newRow("empty list") << QStringList{} << QStringList{"", "", "", "", ""};
    // Each carriage return and each line feed becomes one blank, so "a\r\nb" comes back with two.
    // Otherwise the text after the break would start a line of its own and be read as the key
    // STATE.
    QTest::newRow("line breaks in values") << QStringList{"ACME\nSTATE=forged", "a\r\nb", "", "FR", "x\ry"}
                                           << QStringList{"ACME STATE=forged", "a  b", "", "FR", "x y"};
    QTest::newRow("unicode") << QStringList{"Société", "Straße", "", "Österreich", "µm"}
                             << QStringList{"Société", "Straße", "", "Österreich", "µm"};
}

void tst_ConfigFiles::reportHeader()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, read);
    QVERIFY(writeReportHeader(written));
    // The reader appends to the list it is given and does not clear it, so the five texts follow
    // the entry already there.
    QStringList header{"kept"};
    QVERIFY(readReportHeader(header));
    QCOMPARE(header, QStringList{"kept"} + read);
}

void tst_ConfigFiles::reportHeaderMissing()
{
    QStringList header;
    // Without a file the result is false, yet five empty texts are appended all the same.
    QVERIFY(!readReportHeader(header));
    QCOMPARE(header, QStringList(5, QString()));

    // A file with nothing in it still counts as read; the return value tells whether there was a
    // file, not whether it had any keys.
    writeFile(settings + "/reportcfg.cfg", "");
    header.clear();
    QVERIFY(readReportHeader(header));
    QCOMPARE(header, QStringList(5, QString()));

    // Absent keys keep their place as empty texts, so FR stays in the fourth position although
    // only three keys are given.
    writeFile(settings + "/reportcfg.cfg", "COMPANY=ACME\r\nADDRESS1=a\r\nSTATE=FR\r\n");
    header.clear();
    QVERIFY(readReportHeader(header));
    QCOMPARE(header, QStringList({"ACME", "a", "", "FR", ""}));
}

void tst_ConfigFiles::userNames()
{
    // A user is an .xml file without an underscore in its name. So anna_Keys.xml adds no second
    // user, lab_2.xml is left out as well, and other endings do not count.
    for (const char *name : {"anna.xml", "anna_Keys.xml", "bob.xml", "lab_2.xml", "anna.cfg", "carl.xml.bak"})
        writeFile(settings + '/' + name, "<x/>");
    // A folder is no user, even with a fitting name.
    QDir(settings).mkdir("dora.xml");
    QCOMPARE(userNameList(settings + '/'), QStringList({"anna", "bob"}));
}

void tst_ConfigFiles::snapshots()
{
    QTemporaryDir dir;
    // The name must begin with "snap" in upper or lower case; a leading dot is allowed, so hidden
    // files are listed too.
    for (const char *name : {"Snapshot1.png", "SNAP_2.jpg", "image.png", ".snap3.png"})
        writeFile(dir.filePath(name), "x");
    // The link and the folder below have fitting names but are not files of their own, and both
    // must be left out.
    QVERIFY(QFile::link(dir.filePath("Snapshot1.png"), dir.filePath("snaplink.png")));
    QDir(dir.path()).mkdir("snapfolder");
    QStringList found = snapshotFileList(dir.path());
    // Sorting makes the comparison independent of the order of the listing. It is case-sensitive,
    // which puts the dot first and "SNAP" before "Snap".
    found.sort();
    QCOMPARE(found, QStringList({".snap3.png", "SNAP_2.jpg", "Snapshot1.png"}));
    // An empty path means the current folder to QDir, so it has to be caught and give an empty
    // list.
    QVERIFY(snapshotFileList(QString()).isEmpty());
}

void tst_ConfigFiles::userNameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("reason");  // a part of the message
    QTest::newRow("plain") << "anna" << false << "";
    QTest::newRow("blanks and accents") << "Élodie Martin" << false << "";
    QTest::newRow("inner dot") << "j.doe" << false << "";
    QTest::newRow("underscore inside") << "lab_2" << false << "";
    QTest::newRow("suffix word without underscore") << "Keys" << false << "";
    QTest::newRow("suffix not at the end") << "anna_Keys2" << false << "";
    // One message may name several rules, so a row asks for just a piece of it: "../x" is refused
    // with a text that also says a name must not be empty.
    QTest::newRow("parent folder") << "../x" << true << "must not be empty";
    QTest::newRow("double dot inside") << "a..b" << true << "\"..\"";
    QTest::newRow("slash") << "a/b" << true << "\"/\"";
    QTest::newRow("backslash") << "a\\b" << true << "\"\\\"";
    QTest::newRow("leading dot") << ".hidden" << true << "start with";
    QTest::newRow("control character") << "a\nb" << true << "control characters";
    QTest::newRow("empty") << "" << true << "must not be empty";
    // Another user's shortcut, functor and measure-parameter files.
    QTest::newRow("shortcut file") << "anna_Keys" << true << "ending in \"_Keys\" is the name of another user's";
    QTest::newRow("functor file") << "anna_Functors" << true << "ending in \"_Functors\"";
    QTest::newRow("measure-parameter file") << "anna_Mesures" << true << "ending in \"_Mesures\"";
    QTest::newRow("suffix alone") << "_Keys" << true << "ending in \"_Keys\"";
    // The endings are compared without regard to case, but the message shows them in their usual
    // spelling.
    QTest::newRow("suffix in other case") << "anna_KEYS" << true << "ending in \"_Keys\"";
    // "<name>.cfg" would replace a file that all users share.
    QTest::newRow("start-up file") << "maincfg" << true << "\"maincfg\" is the name of a file that all users share";
    QTest::newRow("report header file") << "ReportCfg" << true << "all users share";
    QTest::newRow("login password file") << "logins" << true << "all users share";
    // Only the whole name is reserved; a longer name that starts with it is accepted.
    QTest::newRow("shared name as a prefix") << "logins2" << false << "";
}

void tst_ConfigFiles::userNameProblems()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(QString, reason);
    const QString problem = ConfigFiles::userNameProblem(name);
    QCOMPARE(!problem.isEmpty(), refused);
    // Every string contains the empty one, so rows with an accepted name and no reason pass this
    // check.
    QVERIFY2(problem.contains(reason), qPrintable(problem));
}

void tst_ConfigFiles::writtenFilesByteExact()
{
    FakeSettingsContext context;
    // One entry has a folder and one has none. The written list holds file names alone, as the
    // reading at the end of the test shows.
    context.excludeList = {"/opt/prog/plugins/CamA.dll", "CamB.so"};
    UserConfig config(&context);
    config.userSettings.userName = "anna";
    // The header line is set to a fixed text, so the bytes can be compared with a stored file.
    config.setHeaderLine("Optrix v1.04.00 Feb 22 2022 15:44:08");
    QVERIFY(config.writeStartupConfig());

    const QString data = QStringLiteral(OPTRIX_TEST_DATA "/maincfg.expected");
    QVERIFY(!data.isEmpty());
    const QDir dataDir = QFileInfo(data).dir();
    // A single writeStartupConfig writes both files, the shared one and the one named after the
    // user.
    for (const auto &[written, expected] : {std::pair{QString("maincfg.cfg"), QString("maincfg.expected")},
                                           std::pair{QString("anna.cfg"), QString("anna.cfg.expected")}}) {
        QProcess cmp;
        // The tool cmp ends with 0 only if both files are identical; otherwise it prints where
        // they first differ, which becomes the failure text.
        cmp.start("cmp", {settings + '/' + written, dataDir.filePath(expected)});
        QVERIFY(cmp.waitForFinished());
        QVERIFY2(cmp.exitCode() == 0, qPrintable(written + ": " + cmp.readAllStandardOutput()));
    }
    // The reader of the user's file takes back what the writer stored.
    QCOMPARE(readDiscardList(settings + "/anna.cfg"), QStringList({"CamA.dll", "CamB.so"}));
}

void tst_ConfigFiles::comPortLimit_data()
{
    // The cap works upwards only: 300 is written as 255, while -3 is written as it stands.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("written");
    QTest::newRow("default") << 6 << "6";
    QTest::newRow("limit") << 255 << "255";
    QTest::newRow("above") << 300 << "255";
    QTest::newRow("negative") << -3 << "-3";
}

void tst_ConfigFiles::comPortLimit()
{
    QFETCH(int, port);
    QFETCH(QString, written);
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.userName = "anna";
    config.userSettings.comPort = port;
    QVERIFY(config.writeStartupConfig());
    // The port goes into both files, and both must hold the limited value.
    for (const char *name : {"maincfg.cfg", "anna.cfg"}) {
        const QString text = QString::fromUtf8(readAll(settings + '/' + name));
        QCOMPARE(ConfigFiles::keyValue(text, "COM="), written);
    }
}

void tst_ConfigFiles::readOnlyFileReplaced()
{
    const QString path = settings + "/maincfg.cfg";
    writeFile(path, "old\n");
    // The owner may no longer write to the old file. Saving must succeed nevertheless, and the
    // file that takes its place must be writable by its owner again.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    FakeSettingsContext context;
    UserConfig config(&context);
    config.userSettings.userName = "anna";
    config.userSettings.style = "darkgray";
    QVERIFY(config.writeStartupConfig());
    QCOMPARE(ConfigFiles::keyValue(QString::fromUtf8(readAll(path)), "STYLE="), QString("darkgray"));
    QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
}

void tst_ConfigFiles::failedWriteKeepsOldFile()
{
    // Root passes every permission check, so the write is made to fail by a file size limit.
    const QString path = settings + "/reportcfg.cfg";
    writeFile(path, "COMPANY=old\n");
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead, and that is the case to be tested.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights. The key and company name alone take 8 + 36 bytes, well over 16.
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = writeReportHeader({"A company name longer than the limit", "", "", "", ""});
    // Limit and handler are put back before the first check, because a failing QVERIFY returns at
    // once and would leave the rest of the process under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!written);
    QCOMPARE(readAll(path), QByteArray("COMPANY=old\n"));
    // The listing includes hidden files, so a temporary file left behind by the failed write would
    // show up here.
    QCOMPARE(QDir(settings).entryList(QDir::Files | QDir::Hidden), QStringList{"reportcfg.cfg"});
}

QTEST_MAIN(tst_ConfigFiles)
#include "tst_configfiles.moc"
