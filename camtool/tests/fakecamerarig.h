#pragma once

// A socat pty pair with the scripted camera (fakecamera.py) on one end; the program's side is
// hostPort(). socat's own hex dump (-x) is the independent record of what went over the wire.

#include "scriptedserialpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/ioctl.h>

class FakeCameraRig : public ScriptedSerialPeer
{
public:
    FakeCameraRig()
        : ScriptedSerialPeer(QStringLiteral(FAKECAMERA_SCRIPT), QStringLiteral("answers.json"),
                             QStringLiteral("frames.log"), true)
    {
    }

    // keyword -> steps, as fakecamera.py reads them.
    void setAnswers(const QJsonObject &table) { writeInstructions(table); }

    static QJsonObject answer(const QString &keyword, const QJsonArray &steps)
    {
        return QJsonObject{{keyword, steps}};
    }

    // Frames the camera received, in order.
    QStringList frames() const { return logged(); }

    // Waits until the camera logged `n` frames (or `ms` passed: a bound for a failing run only,
    // which a loaded machine stretches).
    QStringList waitFrames(int n, int ms = 30000) { return waitLogged(n, ms); }

    // Every byte the program side wrote, from socat's dump.
    QByteArray wireFromHost() { return wire(true); }

    // Waits until `text` has come through to the program's side of the link (or `ms` passed): then
    // it waits in the program's input. socat records a transfer in its dump before it writes it
    // to the other end, so the dump alone does not say that; the program's end of the pty must
    // also hold at least that many unread bytes. Only for bytes the program has not read yet.
    bool waitWireFromCamera(const QByteArray &text, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!wire(false).contains(text)) {
            if (clock.elapsed() > ms)
                return false;
        }
        while (unreadAtHost() < text.size()) {
            if (clock.elapsed() > ms)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

private:
    // Bytes waiting unread at the program's end of the pty (the test process holds it open), -1
    // when that end is not open here.
    qsizetype unreadAtHost() const
    {
        const QString device = QFileInfo(hostPort()).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(name)).symLinkTarget() != device)
                continue;
            int count = 0;
            if (::ioctl(name.toInt(), FIONREAD, &count) == 0)
                return count;
        }
        return -1;
    }

    QByteArray wire(bool fromHost)
    {
        QByteArray bytes;
        bool wanted = false;
        for (const QByteArray &line : wireDump().split('\n')) {
            if (line.startsWith('>') || line.startsWith('<'))
                wanted = line.startsWith('<') == fromHost;
            else if (line.startsWith(' ') && wanted)
                bytes += QByteArray::fromHex(line.simplified().replace(' ', ""));
        }
        return bytes;
    }
};
