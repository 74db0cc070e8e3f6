/*
 * Checks that the global calibration is a single object, made on the first request, returned again
 * on the second and gone after deletion, and that its operator is the user name that id -un
 * prints, trimmed of its line end.
 */
#include <QTest>
#include <QProcess>

#include "calibration.h"
#include "scene/globalcalibration.h"

class tst_GlobalCalibration : public QObject
{
    Q_OBJECT
private slots:
    void operatorIsTheSystemUser();
};

void tst_GlobalCalibration::operatorIsTheSystemUser()
{
    QCOMPARE(globalCalibration, nullptr);
    Calibration *c = createGlobalCalibration();
    QVERIFY(c);
    QCOMPARE(globalCalibration, c);
    QCOMPARE(createGlobalCalibration(), c);

    QProcess id;
    id.start("id", {"-un"});
    QVERIFY(id.waitForFinished());
    QCOMPARE(c->operatorName, QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
    QCOMPARE(c->operationName, QString("Monitor"));

    deleteGlobalCalibration();
    QCOMPARE(globalCalibration, nullptr);
}

QTEST_MAIN(tst_GlobalCalibration)
#include "tst_globalcalibration.moc"
