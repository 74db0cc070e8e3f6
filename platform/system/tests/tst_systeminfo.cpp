/*
 * Compares the user name, host name, local address and user folders with what the system's own
 * tools or a prepared home folder say. The address test skips on a machine with only a loopback
 * interface.
 */
#include "system/systeminfo.h"
#include "tooloutput.h"

#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_SystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void namesMatchTheSystemTools();
    void localAddressIsIPv4NotLoopback();
    void userFoldersMadeBelowHome();
};

void tst_SystemInfo::namesMatchTheSystemTools()
{
    QCOMPARE(SystemInfo::userName(),
             QString::fromLocal8Bit(toolOutput(QStringLiteral("id"), {QStringLiteral("-un")})));
    QCOMPARE(SystemInfo::computerName(), QString::fromLocal8Bit(toolOutput(QStringLiteral("hostname"), {})));
}

void tst_SystemInfo::localAddressIsIPv4NotLoopback()
{
    const QString text = SystemInfo::localIPv4();
    if (text.isEmpty())
        QSKIP("no interface up besides the loopback");
    QHostAddress address;
    QVERIFY(address.setAddress(text));
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY(!address.isLoopback());
}

void tst_SystemInfo::userFoldersMadeBelowHome()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Points the lookup at an empty temporary home, so no folders are made in the real one and no
    // settings there can name other places.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    const QString docs = SystemInfo::documentsFolder(QStringLiteral("Optrix"));
    const QString pics = SystemInfo::picturesFolder(QStringLiteral("Optrix"));
    // Put back before the checks, because a failing QCOMPARE leaves the function at once and would
    // otherwise leave the temporary home set for whatever runs next.
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(docs, home.path() + QStringLiteral("/Documents/Optrix"));
    QCOMPARE(pics, home.path() + QStringLiteral("/Pictures/Optrix"));
    QVERIFY(QDir(docs).exists());
    QVERIFY(QDir(pics).exists());
}

QTEST_GUILESS_MAIN(tst_SystemInfo)
#include "tst_systeminfo.moc"
