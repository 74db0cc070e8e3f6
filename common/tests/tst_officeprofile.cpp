#include "officeprofile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The profile the read-back tests start LibreOffice with: conversions read the file as before,
// and no start runs the graphics self-test, which took most of those tests' time. A profile
// soffice makes itself shows that the self-test leaves its log there when it runs.
class tst_OfficeProfile : public QObject
{
    Q_OBJECT
private slots:
    void selfTestOnlyWithoutRelease_data();
    void selfTestOnlyWithoutRelease();
};

void tst_OfficeProfile::selfTestOnlyWithoutRelease_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("prepared profile") << true;
    QTest::newRow("profile soffice makes") << false;
}

void tst_OfficeProfile::selfTestOnlyWithoutRelease()
{
    QFETCH(bool, prepared);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL("soffice is not installed (scripts/setup.sh installs it)");
        QSKIP("soffice is not installed (scripts/setup.sh installs it)");
    }
    QVERIFY(!officeRelease().isEmpty());
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString argument = prepared ? prepareOfficeProfile(profile)
                                      : QStringLiteral("-env:UserInstallation=file://") + profile;
    QFile csv(dir.filePath(QStringLiteral("values.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("name,12.5\n");
    csv.close();
    // Twice: the second start finds the profile as the first one left it.
    for (int start = 0; start < (prepared ? 2 : 1); ++start) {
        QFile::remove(dir.filePath(QStringLiteral("out/values.fods")));
        QProcess p;
        p.start(soffice,
                {argument, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                 QStringLiteral("fods"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")),
                 csv.fileName()});
        QVERIFY(p.waitForFinished(180000));
        QFile fods(dir.filePath(QStringLiteral("out/values.fods")));
        QVERIFY2(fods.open(QIODevice::ReadOnly), p.readAllStandardError().constData());
        const QByteArray converted = fods.readAll();
        QVERIFY(converted.contains("office:value-type=\"float\" office:value=\"12.5\""));
        QVERIFY(converted.contains("<text:p>name</text:p>"));
        QCOMPARE(QFile::exists(profile + QStringLiteral("/user/GraphicsRenderTests.log")), !prepared);
    }
}

QTEST_GUILESS_MAIN(tst_OfficeProfile)
#include "tst_officeprofile.moc"
