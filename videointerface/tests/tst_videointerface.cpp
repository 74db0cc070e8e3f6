#include <QTest>

#include "videointerfacestub.h"

// A plug-in's root object is found through the interface id, as the plug-in loader finds it.
class PluginWindow : public VideoInterfaceStub
{
    Q_OBJECT
    Q_INTERFACES(VideoInterface)
};

class tst_VideoInterface : public QObject
{
    Q_OBJECT
private slots:
    void foundByItsId();
};

void tst_VideoInterface::foundByItsId()
{
    QCOMPARE(QByteArray(qobject_interface_iid<VideoInterface *>()), QByteArray("optrix.VideoHead/0.1"));
    PluginWindow plugin;
    QObject *root = &plugin;
    QCOMPARE(qobject_cast<VideoInterface *>(root), static_cast<VideoInterface *>(&plugin));
    QVERIFY(root->qt_metacast("optrix.VideoHead/0.1"));
    QMainWindow other;
    QCOMPARE(qobject_cast<VideoInterface *>(static_cast<QObject *>(&other)), nullptr);
}

QTEST_MAIN(tst_VideoInterface)
#include "tst_videointerface.moc"
