#include "fakevisca.h"
#include "visca.h"

#include <QTest>

#include <cstring>

class tst_Visca : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void packetBytes_data();
    void packetBytes();

private:
    bool openLink();
    FakeVisca cam;
    _VISCA_interface iface{};
    _VISCA_camera camera{};
};

void tst_Visca::init()
{
    if (const QString why = cam.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    std::memset(&iface, 0, sizeof iface);
    iface.port_fd = -1;
    std::memset(&camera, 0, sizeof camera);
    camera.address = 1;
}

void tst_Visca::cleanup()
{
    VISCA_close_serial(&iface);
    cam.stop();
}

bool tst_Visca::openLink()
{
    return VISCA_open_serial(&iface, cam.hostPortUtf16()) == viscaOk;
}

using Call = std::function<uint32_t(_VISCA_interface *, _VISCA_camera *)>;
Q_DECLARE_METATYPE(Call)

void tst_Visca::packetBytes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("tele speed 6") << Call([](auto i, auto c) { return VISCA_set_zoom_tele_speed(i, c, 6); })
                                  << "81 01 04 07 26 FF";
}

void tst_Visca::packetBytes()
{
    QFETCH(Call, call);
    QFETCH(QString, bytes);
    QVERIFY(openLink());
    QCOMPARE(call(&iface, &camera), viscaOk);
    QCOMPARE(cam.waitPackets(1).value(0), bytes);
}

QTEST_MAIN(tst_Visca)
#include "tst_visca.moc"
