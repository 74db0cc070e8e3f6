#pragma once

#include "fakecamerarig.h"
#include "seriallink.h"

#include <QTest>

#include <memory>

// A scripted camera on a pty pair of its own for each test, with the link open on it. A test class
// derives from QObject and from this, calls openRigLink() from its init() (the test skips when the
// rig cannot start) and closeRigLink() from its cleanup().
class RigLinkFixture
{
protected:
    void openRigLink()
    {
        rig = std::make_unique<FakeCameraRig>();
        const QString why = rig->start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QCOMPARE(link.openLink(rig->hostPort()), SerialLink::Ok);
    }

    void closeRigLink()
    {
        link.closeLink();
        rig.reset();
    }

    std::unique_ptr<FakeCameraRig> rig;
    SerialLink link;
};
