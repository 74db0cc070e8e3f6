// The SDK and the properties window over a GigE Vision camera: Aravis's fake camera answering on
// loopback, in a network namespace of the test's own. Aravis's command-line tool is the second
// program that reads and writes the same camera.
// GLib first: its headers name a member "signals", which Qt's keyword macro would replace.
#include <arv.h>

#include "cpropertiesdlg.h"
#include "proplex/qtpropertybrowser.h"
#include "proplex/qtpropertymanager.h"
#include "ui_cpropertiesdlg.h"
#include "vuvo/vuvo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

namespace {

// "Width = 640 min:1 max:2048" from arv-tool, the value only; empty when the tool failed.
QString tool(const QStringList &settings)
{
    QProcess p;
    p.start(QStringLiteral("arv-tool-0.8"), QStringList{"-a", "127.0.0.1", "control"} + settings);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Width = (\\S+)"), QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() && !out.contains(QStringLiteral("error")) ? m.captured(1) : QString();
}

} // namespace

class TestAravisGige : public QObject
{
    Q_OBJECT

    ArvGvFakeCamera *m_camera = nullptr;
    CameraRecord m_record{};

    VuvoNode width()
    {
        VuvoNode n = 0;
        return vuvoNodeByName(m_record.handle, 0, "Width", &n) == VUVO_OK ? n : 0;
    }

private slots:
    void initTestCase()
    {
        m_camera = arv_gv_fake_camera_new("lo", "SERIAL");
        QVERIFY(m_camera && arv_gv_fake_camera_is_running(m_camera));
    }
    void cleanupTestCase()
    {
        if (m_camera)
            g_object_unref(m_camera);
    }
    void init()
    {
        QCOMPARE(vuvoOpen("arv:127.0.0.1", &m_record), VUVO_OK);
        QVERIFY(width());
    }
    void cleanup() { vuvoClose(m_record.handle); }

    void theRecordNamesTheCamera()
    {
        QCOMPARE(QByteArray(m_record.manufacturer), QByteArray("Aravis"));
        QVERIFY(m_record.adapterMaxPacketSize > 0);
        VuvoSystemInfo info;
        QCOMPARE(vuvoSystemInfo(&info), VUVO_OK);
        QVERIFY2(QByteArray(info.driver).endsWith(" (GigEVision)"), info.driver);
    }

    void valuesCrossBothWays()
    {
        // Ours, then the tool: the window does not keep the camera to itself.
        QCOMPARE(vuvoIntWrite(m_record.handle, width(), 640, 1), VUVO_OK);
        QCOMPARE(tool({"Width"}), QString("640"));
        QCOMPARE(tool({"Width=320"}), QString("320"));
        int64_t value = 0;
        QCOMPARE(vuvoIntRead(m_record.handle, width(), &value, 0, 0), VUVO_OK);
        QCOMPARE(value, int64_t(320));
        // Refused by range before it reaches the camera: the camera keeps its value.
        QCOMPARE(vuvoIntWrite(m_record.handle, width(), 0, 1), int32_t(VUVO_ERR_RANGE));
        QCOMPARE(tool({"Width"}), QString("320"));
    }

    void theWindowEditsAndRefreshes()
    {
        CPropertiesDlg dlg(2, 0);
        dlg.connectCamera(&m_record, 0);
        QtProperty *w = dlg.findProperty(QStringLiteral("Width"));
        QVERIFY(w);
        dlg.intManager()->setValue(w, 800);
        QCOMPARE(tool({"Width"}), QString("800"));
        QCOMPARE(tool({"Width=336"}), QString("336"));
        QCOMPARE(dlg.intManager()->value(w), qint64(800));
        dlg.form()->m_refreshButton->click();
        QCOMPARE(dlg.intManager()->value(w), qint64(336));
        // Device Info names the driver.
        const QList<QTreeWidgetItem *> driver = dlg.form()->m_statTree->findItems(QStringLiteral("Driver"), Qt::MatchExactly, 0);
        QCOMPARE(driver.size(), 1);
        QVERIFY(driver.first()->text(1).startsWith(QStringLiteral("Aravis ")));
    }
};

QTEST_MAIN(TestAravisGige)
#include "tst_aravisgige.moc"
