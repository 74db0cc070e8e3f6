/*
 * Drives the update query and the connection test against servers on the loopback interface, so
 * that no outside host decides a result. A test starts a Responder with a status and a body, makes
 * sure it has a port, calls the function under test with the responder's address and then compares
 * both the return code and the caller's string. For a refused connection the address comes from
 * closedPort instead. Qt Test calls each slot ending in _data before its namesake and runs the
 * namesake once per row.
 */
#include "guardedxml.h"
#include "netclient.h"
#include "updatecheck.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port that nothing listens on.
int closedPort()
{
    // The socket is bound but never put into listening state, and it is closed before the port is
    // handed out, so a connection to that port is refused at once instead of running into the
    // wait.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port stays 0 from the initialisation, which makes bind choose a free one; getsockname
    // then reads back which.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

} // namespace

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void replyLongerThanADescription_data();
    void replyLongerThanADescription();
    void silentServerTimesOut();
    void refusedConnection();
    void internetTest_data();
    void internetTest();
};

void tst_UpdateCheck::initTestCase()
{
    REQUIRE_PROGRAM(python, "python3");
}

void tst_UpdateCheck::answers_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    const QString untouched = QStringLiteral("caller's text");
    // The literal is split before the last e because a hex escape takes every hex digit that
    // follows: \x9fe would be read as one value.
    QTest::newRow("200 UTF-8 text") << "200" << QByteArray("<u lastVersion=\"r10401\">Gr\xc3\xbc\xc3\x9f" "e</u>") << 0
                                    << QStringLiteral("<u lastVersion=\"r10401\">Grüße</u>");
    QTest::newRow("200 empty") << "200" << QByteArray() << -3 << QString();
    // The explicit length keeps the bytes from the zero onwards, which a plain C string would
    // lose. The body is cut at index 0, so the text is empty: -3, and the caller's text is
    // overwritten with nothing.
    QTest::newRow("200 zero first") << "200" << QByteArray("\0abc", 4) << -3 << QString();
    QTest::newRow("200 zero in the middle") << "200" << QByteArray("abc\0def", 7) << 0 << QStringLiteral("abc");
    // An HTTP error returns before the reply is assigned, so the caller's text has to survive.
    QTest::newRow("404") << "404" << QByteArray("not here") << -2 << untouched;
    QTest::newRow("500") << "500" << QByteArray("broken") << -2 << untouched;
    // With redirections left alone, a 301 finishes without a network error and its own body is
    // handed over like that of a 200.
    QTest::newRow("301 not followed") << "301" << QByteArray("moved page") << 0 << QStringLiteral("moved page");
    QTest::newRow("302 not followed") << "302" << QByteArray("found page") << 0 << QStringLiteral("found page");
}

void tst_UpdateCheck::answers()
{
    QFETCH(QString, status);
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, reply);
    Responder responder(status, body);
    QVERIFY(responder.port() > 0);
    QString text = QStringLiteral("caller's text");
    QCOMPARE(checkForUpdates(responder.url(), text), result);
    QCOMPARE(text, reply);
}

// A reply is taken up to the size a description may have; a longer one is aborted as it comes.
void tst_UpdateCheck::replyLongerThanADescription_data()
{
    QTest::addColumn<int>("kibibytes");
    QTest::addColumn<int>("result");
    // The limit is expressed in KiB because the responder's body below is a block of 1024 bytes.
    const int limit = int(GuardedXml::updateDescriptionBytes / 1024);
    // The limit itself is still accepted: fetch aborts, and checkForUpdates refuses, only when the
    // size is greater.
    QTest::newRow("as long as it may be") << limit << 0;
    QTest::newRow("1 KiB longer") << limit + 1 << -2;
    QTest::newRow("64 times as long") << 64 * limit << -2;
}

void tst_UpdateCheck::replyLongerThanADescription()
{
    QFETCH(int, kibibytes);
    QFETCH(int, result);
    Responder responder(QStringLiteral("200"), QByteArray(1024, 'x'), kibibytes);
    QVERIFY(responder.port() > 0);
    QString text = QStringLiteral("kept");
    QCOMPARE(checkForUpdates(responder.url(), text), result);
    // The body is plain ASCII, so UTF-8 decoding gives one character per byte and the text length
    // equals the byte count.
    if (result == 0)
        QCOMPARE(text.size(), qsizetype(kibibytes) * 1024);
    else
        QCOMPARE(text, QStringLiteral("kept"));
}

void tst_UpdateCheck::silentServerTimesOut()
{
    Responder responder(QStringLiteral("silent"));
    QVERIFY(responder.port() > 0);
    QString text = QStringLiteral("kept");
    QElapsedTimer clock;
    clock.start();
    // Here the timer ends the event loop, not the reply. The unfinished reply is aborted and gives
    // -2 with the text untouched.
    QCOMPARE(checkForUpdates(responder.url(), text), -2);
    const qint64 waited = clock.elapsed();
    QCOMPARE(text, QStringLiteral("kept"));
    // With a wait of 4000 ms this accepts 3950 up to just under 7000 ms: a little slack for an
    // early timer, much more for a busy machine.
    QVERIFY2(waited >= checkWaitMs - 50 && waited < checkWaitMs + 3000, QByteArray::number(waited));
}

void tst_UpdateCheck::refusedConnection()
{
    QString text = QStringLiteral("kept");
    // A refused connection still yields a reply object, one that finished with an error, hence -2
    // and not the -1 for a missing reply.
    QCOMPARE(checkForUpdates(QStringLiteral("http://127.0.0.1:%1/updates.xml").arg(closedPort()), text), -2);
    QCOMPARE(text, QStringLiteral("kept"));
}

void tst_UpdateCheck::internetTest_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("connected");
    QTest::newRow("200 page") << "200" << true;
    // Something answered, even if with an error page.
    QTest::newRow("404 page") << "404" << true;
    QTest::newRow("silent") << "silent" << false;
    QTest::newRow("refused") << "" << false;
}

void tst_UpdateCheck::internetTest()
{
    QFETCH(QString, status);
    QFETCH(bool, connected);
    // Declared outside the branch so that the responder lives until connectedToInternet has
    // returned.
    std::unique_ptr<Responder> responder;
    // The row with an empty status keeps this address; the other rows replace it with the
    // responder's.
    QString url = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    if (!status.isEmpty()) {
        responder = std::make_unique<Responder>(status, QByteArray("<html>page</html>"));
        QVERIFY(responder->port() > 0);
        url = responder->url(QStringLiteral("/"));
    }
    qputenv("OPTRIX_INTERNET_TEST_URL", url.toLatin1());
    QCOMPARE(internetTestAddress(), url);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(connectedToInternet(), connected);
    // The silent row uses up the whole wait, so the bound is the wait plus slack; the other rows
    // end sooner.
    QVERIFY(clock.elapsed() < checkWaitMs + 3000);
    qunsetenv("OPTRIX_INTERNET_TEST_URL");
}

QTEST_GUILESS_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
