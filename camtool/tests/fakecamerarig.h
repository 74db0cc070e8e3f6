#pragma once

// A socat pty pair with the scripted camera (fakecamera.py) on one end; the program's side is
// hostPort(). socat's own hex dump (-x) is the independent record of what went over the wire.

#include "scriptedserialpeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <signal.h>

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

    // Waits until the camera's side has passed `text` to the program's side of the link (or `ms`
    // passed): then it waits in the program's input.
    bool waitWireFromCamera(const QByteArray &text, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!wire(false).contains(text)) {
            if (clock.elapsed() > ms)
                return false;
        }
        return true;
    }

private:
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
