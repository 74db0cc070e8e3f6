/*
 * Checks how CameraExchange reads a camera's whole state into a cameraInfos and how it sends the
 * default settings, with a scripted camera at the far end. Each test gives the rig a table that
 * maps a command word to a reply script, with "*" for commands that have no entry, and then calls
 * readState or sendSettings on the open link. The result is judged from two sides: the record and
 * the callbacks here, and the frames the camera logged. The table must be set before the call,
 * because the commands go out inside it.
 */
#include "cameraexchange.h"
#include "serialcamerainfos.h"
#include "riglinkfixture.h"
#include "seriallink.h"

#include <QTest>
#include <QThread>

class tst_CameraExchange : public QObject, public RigLinkFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readStateStoresEveryAnswer();
    void readStateWithNoAnswerKeepsRecord();
    void readStatePartlyAnswered();
    void resetSendsDefaultsInOrder();
    void resetStopsAtFirstFailedWrite();
};

static QJsonArray reply(const QString &text)
{
    return QJsonArray{QJsonObject{{"text", text}}};
}

void tst_CameraExchange::init()
{
    openRigLink();
}

void tst_CameraExchange::cleanup()
{
    closeRigLink();
}

void tst_CameraExchange::readStateStoresEveryAnswer()
{
    int n = 0;
    const CameraExchange::Query *qs = CameraExchange::queries(n);
    QCOMPARE(n, 13);
    // numbers alone: a reply holds at most 16 bytes, too few for most keywords and a number
    QJsonObject table{{"BEEP", reply(QStringLiteral("BEEP OK"))}};
    // The answers are 100, 101 and so on in query order, so a value stored in the wrong field
    // shows up as the wrong number.
    for (int i = 0; i < n; ++i)
        table.insert(QLatin1String(qs[i].keyword), reply(QString::number(100 + i)));
    rig->setAnswers(table);

    cameraInfos record;
    QStringList failed;
    QStringList stored;
    const int answered = CameraExchange::readState(
        link, record, [&](const char *k) { failed << QLatin1String(k); },
        [&](const CameraExchange::Query &q, qint32 v) { stored << QStringLiteral("%1=%2").arg(QLatin1String(q.keyword)).arg(v); });
    QCOMPARE(answered, 13);
    QVERIFY(failed.isEmpty());
    QCOMPARE(stored.size(), 13);
    QCOMPARE(record.count, 24);
    QCOMPARE(record.values[cameraInfos::FocusMode], 100);
    QCOMPARE(record.values[cameraInfos::ExposureMode], 101);
    QCOMPARE(record.values[cameraInfos::BrightLevel], 102);
    QCOMPARE(record.values[cameraInfos::GainLevel], 103);
    QCOMPARE(record.values[cameraInfos::IrisLevel], 104);
    QCOMPARE(record.values[cameraInfos::SCurveType], 105);
    QCOMPARE(record.values[cameraInfos::Overview], 106);
    QCOMPARE(record.focus, 107.0);
    QCOMPARE(record.zoom, 108.0);
    QCOMPARE(record.values[cameraInfos::CrossOn], 109);
    QCOMPARE(record.values[cameraInfos::ZoomSpeed], 110);
    QCOMPARE(record.values[cameraInfos::LightOn], 111);
    QCOMPARE(record.values[cameraInfos::LightLevel], 112);
    // No query supplies this value: the answers run only from 100 to 112.
    QCOMPARE(record.values[cameraInfos::FixedNumber], 10549);

    // One BEEP goes out ahead of the queries, hence 1 + 13 = 14 frames.
    QStringList expected{QStringLiteral("BEEP")};
    for (int i = 0; i < n; ++i)
        expected << QLatin1String(qs[i].keyword);
    QCOMPARE(rig->waitFrames(14), expected);
}

// Every reply begins with a NUL: each query fails at once (a silent camera fails the same way,
// after each read's time-out).
void tst_CameraExchange::readStateWithNoAnswerKeepsRecord()
{
    rig->setAnswers(QJsonObject{{"*", QJsonArray{QJsonObject{{"hex", "00"}}}}});
    cameraInfos record;
    const cameraInfos before;
    QStringList failed;
    QCOMPARE(CameraExchange::readState(link, record, [&](const char *k) { failed << QLatin1String(k); }, {}), 0);
    QCOMPARE(failed.size(), 13);
    QCOMPARE(failed.first(), QStringLiteral("RFOCUS_MODE"));
    QCOMPARE(failed.last(), QStringLiteral("RLIGHT_LEVEL"));
    // Without a single answer the count stays 0, whereas one answer is enough to make it 24.
    QCOMPARE(record.count, 0);
    QCOMPARE(record.values, before.values);
    QCOMPARE(record.focus, before.focus);
    QCOMPARE(record.zoom, before.zoom);
}

void tst_CameraExchange::readStatePartlyAnswered()
{
    // A command's own entry wins over "*": RZOOM_POS gets a number while BEEP and the other
    // queries get the NUL.
    rig->setAnswers(QJsonObject{{"*", QJsonArray{QJsonObject{{"hex", "00"}}}},
                                {"RZOOM_POS", reply(QStringLiteral("RZOOM_POS 30000"))}});
    cameraInfos record;
    QStringList failed;
    // The second callback may be empty even when a value is stored, as happens here once.
    QCOMPARE(CameraExchange::readState(link, record, [&](const char *k) { failed << QLatin1String(k); }, {}), 1);
    QCOMPARE(failed.size(), 12);
    QVERIFY(!failed.contains(QStringLiteral("RZOOM_POS")));
    QCOMPARE(record.zoom, 30000.0); // not capped here
    QCOMPARE(record.count, 24);
    // RLIGHT_LEVEL failed, so this 70 did not come from the camera. It equals the level a reset
    // sends as LIGHT_SET 70.
    QCOMPARE(record.values[cameraInfos::LightLevel], 70);
}

void tst_CameraExchange::resetSendsDefaultsInOrder()
{
    rig->setAnswers(QJsonObject{{"*", reply(QStringLiteral("OK"))}});
    cameraInfos record;
    record.setDefaults();
    QVERIFY(CameraExchange::sendSettings(link, record));
    const QStringList expected{"FOCUS_M",      "FOCUS_A",    "ZOOM_SPEED 7",  "FOCUS 53248", "ZOOM_DIRECT 0",
                               "BRIGHT_SET 7", "GAIN_SET 3", "IRIS_SET 9",    "CROSS_ON",    "CROSS_LONG",
                               "CROSS_COLOR 0", "LIGHT_ON",  "LIGHT_SET 70",  "SCURVE_TYPE 6"};
    QCOMPARE(rig->waitFrames(14), expected);
    // Sending raises these two flags, not setDefaults(): when the sending stops before CROSS_ON,
    // CrossOn is still 0.
    QCOMPARE(record.values[cameraInfos::CrossOn], 1);
    QCOMPARE(record.values[cameraInfos::LightOn], 1);
}

// The port goes away after the fourth command: the fifth cannot be written and nothing follows.
void tst_CameraExchange::resetStopsAtFirstFailedWrite()
{
    // Entries match the command's first word: "FOCUS 53248" triggers the kill, while FOCUS_M and
    // FOCUS_A fall to "*" and are answered OK.
    rig->setAnswers(QJsonObject{{"*", reply(QStringLiteral("OK"))},
                                {"FOCUS", QJsonArray{QJsonObject{{"kill", rig->socatPid()}}}}});
    cameraInfos record;
    record.setDefaults();
    QVERIFY(!CameraExchange::sendSettings(link, record));
    QVERIFY(link.portLost());
    QVERIFY(!link.errorText().isEmpty());
    const QStringList sent{"FOCUS_M", "FOCUS_A", "ZOOM_SPEED 7", "FOCUS 53248"};
    // Only waits for the frames that must come. The exact list is compared after the pause, when a
    // fifth frame would have had time to be logged.
    rig->waitFrames(int(sent.size()));
    QThread::msleep(200); // and nothing follows
    QCOMPARE(rig->frames(), sent);
    QCOMPARE(record.values[cameraInfos::CrossOn], 0);
}

QTEST_GUILESS_MAIN(tst_CameraExchange)
#include "tst_cameraexchange.moc"
