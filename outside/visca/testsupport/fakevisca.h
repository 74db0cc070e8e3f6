#pragma once

// A socat pty pair with the scripted block camera (fakevisca.py) on one end; the program opens
// hostPort(). The camera logs every packet it receives, one hex line each ("81 01 04 07 26 FF"),
// and answers as its settings say (see fakevisca.py; they are re-read for every packet, so a test
// can change the camera's behaviour between calls).
//
//   FakeVisca cam;
//   if (const QString why = cam.start(); !why.isEmpty())
//       QSKIP(qPrintable(why));
//   cam.setSettings({{"model", 1127}, {"mode", "normal"}});
//   ... VISCA_open_serial(&iface, reinterpret_cast<const char16_t *>(cam.hostPort().utf16())) ...
//   QCOMPARE(cam.packets().last(), "81 01 04 07 26 FF");

#include "scriptedserialpeer.h"

#include <QJsonObject>
#include <QStringList>

class FakeVisca : public ScriptedSerialPeer
{
public:
    FakeVisca()
        : ScriptedSerialPeer(QStringLiteral(FAKEVISCA_SCRIPT), QStringLiteral("settings.json"),
                             QStringLiteral("packets.log"), false)
    {
    }

    // The program's end of the pair as the UTF-16 text the open call takes.
    const char16_t *hostPortUtf16()
    {
        hostText = hostPort();
        return reinterpret_cast<const char16_t *>(hostText.utf16());
    }

    // See fakevisca.py: mode, model, refuse, values, delay.
    void setSettings(const QJsonObject &settings) { writeInstructions(settings); }
    void setMode(const QString &mode)
    {
        QJsonObject s = settings();
        s.insert(QStringLiteral("mode"), mode);
        setSettings(s);
    }
    QJsonObject settings() const { return instructions(); }

    // Packets the camera received, in order, as hex lines.
    QStringList packets() const { return logged(); }

    // Waits (without an event loop) until the camera logged `n` packets or `ms` passed.
    QStringList waitPackets(int n, int ms = 30000) const { return waitLogged(n, ms); }

private:
    QString hostText;
};
