/*
 * Builds small adapter set-ups with the ip tool and checks the adapter and hardware address
 * listings against them. Expected values come both as constants and as what ip reports for the
 * same adapter, so a shared misreading would show. The cases share one network namespace: each
 * deletes the adapters it made as its last step, because the others expect a listing without them.
 */
#include "netsysteminfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Makes adapters, so it runs only inside the namespace that scripts/netns-run.sh makes.
class tst_Adapters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loopbackAloneListsNothing();
    void vethAdapter();
    void downAndSharedMacs();
};

namespace {
// A command that fails or takes over ten seconds only logs a warning; the checks that follow are
// what fail the test.
QByteArray ip(const QStringList& args)
{
    QProcess p;
    p.start("ip", args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning() << "ip" << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

quint32 dotted(const QString& s)
{
    return QHostAddress(s).toIPv4Address();
}
} // namespace

void tst_Adapters::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the other functions, so no adapter is made
    // outside the namespace.
    if (qgetenv("OPTRIX_NETNS") != "1")
        QFAIL("run through scripts/netns-run.sh: this test makes network adapters");
}

void tst_Adapters::loopbackAloneListsNothing()
{
    QVERIFY(detectNetworkInterfaces().isEmpty());
    QVERIFY(detectNetworkMacAddress().isEmpty());
}

void tst_Adapters::vethAdapter()
{
    ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"});
    ip({"-6", "addr", "add", "fe80::1/64", "dev", "v0"});
    ip({"addr", "add", "192.168.1.10/24", "brd", "+", "dev", "v0"});
    ip({"link", "set", "v0", "up"});
    ip({"link", "set", "v1", "up"});
    QTRY_VERIFY(ip({"-br", "link", "show", "v0"}).contains("UP"));

    // What ip reports, read by a program we did not write.
    const QJsonArray j = QJsonDocument::fromJson(ip({"-j", "-4", "addr", "show", "dev", "v0"})).array();
    QCOMPARE(j.size(), 1);
    const QJsonObject a = j.at(0)["addr_info"].toArray().at(0).toObject();
    const quint32 addr = dotted(a["local"].toString());
    const int prefix = a["prefixlen"].toInt();
    const quint32 brd = dotted(a["broadcast"].toString());

    const QList<_adapterInterface> list = detectNetworkInterfaces();
    QCOMPARE(list.size(), 1); // v1 has no IPv4 address
    const _adapterInterface& r = list.first();
    QCOMPARE(r.name, QStringLiteral("v0"));
    QCOMPARE(r.address, 0xC0A8010Au);
    QCOMPARE(r.address, addr);
    QCOMPARE(r.netmask, 0xFFFFFF00u);
    // Prefix 24 gives ~0u << 8, 0xFFFFFF00. Prefix 0 is taken apart because shifting 32 bits by 32
    // is undefined.
    QCOMPARE(r.netmask, prefix == 0 ? 0u : ~0u << (32 - prefix));
    QCOMPARE(r.broadcast, 0xC0A801FFu);
    QCOMPARE(r.broadcast, brd);
    QCOMPARE(r.hardwareAddress.toLower(), QString::fromLatin1(
        QJsonDocument::fromJson(ip({"-j", "link", "show", "v0"})).array().at(0)["address"].toString().toLatin1()));
    // Deleting one end of a veth pair removes v1 with it.
    ip({"link", "del", "v0"});
}

void tst_Adapters::downAndSharedMacs()
{
    ip({"tuntap", "add", "mode", "tap", "tp0"});
    ip({"tuntap", "add", "mode", "tap", "tp1"});
    ip({"link", "set", "tp0", "address", "02:00:00:00:00:01"});
    ip({"link", "set", "tp1", "address", "02:00:00:00:00:01"});
    // Both down, one hardware address: listed once.
    QCOMPARE(detectNetworkMacAddress(), QStringList{"02:00:00:00:00:01"});
    QVERIFY(detectNetworkInterfaces().isEmpty());
    ip({"link", "del", "tp0"});
    ip({"link", "del", "tp1"});
}

QTEST_GUILESS_MAIN(tst_Adapters)
#include "tst_adapters.moc"
