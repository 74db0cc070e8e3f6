#include "drawingharness.h"

#include "tools2dxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What ezdxf reads from the file, with its audit.
QJsonObject readBack(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READBACK_SCRIPT), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

bool ezdxfAvailable()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

AbstractBaseItem* drawn(DrawingHarness& h, const QString& mode, const QList<QPointF>& path)
{
    h.setMode(mode);
    h.drag(path);
    DrawingHarness::settle();
    const QList<AbstractBaseItem*> items = h.items();
    return items.isEmpty() ? nullptr : items.last();
}

QStringList types(const QJsonObject& file)
{
    QStringList out;
    for (const QJsonValue& v : file.value("entities").toArray())
        out << v.toObject().value("type").toString();
    return out;
}

} // namespace

class TestDxfExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (!ezdxfAvailable())
            QSKIP("python3-ezdxf is not installed (scripts/setup.sh installs it)");
    }

    void itemsBecomeEntitiesAtSceneCoordinates()
    {
        DrawingHarness h;
        AbstractBaseItem* line = drawn(h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
        AbstractBaseItem* circle = drawn(h, QStringLiteral("CircleItem"), {QPointF(400, 300), QPointF(450, 300)});
        QVERIFY(line && circle && line != circle);
        for (AbstractBaseItem* item : h.items())
            item->setTextUsage(false);
        const QString path = m_dir.filePath("items.dxf");
        h.scene->hideForDxfExport(true);
        QCOMPARE(tools2DXF(path, h.scene.get()), 0);
        h.scene->showAfterDxfExport(true);
        const QJsonObject file = readBack(path);
        QCOMPARE(file.value("errors").toInt(-1), 0);
        QCOMPARE(file.value("insunits").toInt(-1), 0);
        QStringList found = types(file);
        found.sort();
        QCOMPARE(found, (QStringList{"CIRCLE", "LINE"}));
        const double height = h.scene->sceneRect().height();
        for (const QJsonValue& v : file.value("entities").toArray()) {
            const QJsonObject e = v.toObject();
            if (e.value("type") == "LINE") {
                const QJsonArray p = e.value("points").toArray();
                QVERIFY(std::fabs(p[0][0].toDouble() - 100) < 0.01 && std::fabs(p[0][1].toDouble() - (height - 100)) < 0.01);
                QVERIFY(std::fabs(p[1][0].toDouble() - 300) < 0.01 && std::fabs(p[1][1].toDouble() - (height - 100)) < 0.01);
            } else {
                const QPointF c = circle->mapToScene(circle->centroid());
                QVERIFY2(std::fabs(e.value("center")[0].toDouble() - c.x()) < 0.01, qPrintable(QString::number(e.value("center")[0].toDouble())));
                QVERIFY(std::fabs(e.value("center")[1].toDouble() - (height - c.y())) < 0.01);
            }
        }
    }

    void extentIsTheRoundedSceneRect()
    {
        const QString path = m_dir.filePath("extent.dxf");
        DrawingHarness h;
        h.scene->setSceneRect(0, 0, 1023.6, 767.4);
        QCOMPARE(tools2DXF(path, h.scene.get()), 0);
        const QJsonObject file = readBack(path);
        QCOMPARE(file.value("extmax").toArray(), (QJsonArray{1024.0, 767.0}));
        QCOMPARE(file.value("extmin").toArray(), (QJsonArray{0.0, 0.0}));
    }

    void unwritableTargetKeepsTheOldFile()
    {
        DrawingHarness h;
        drawn(h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
        const QString path = m_dir.filePath("kept.dxf");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QCOMPARE(tools2DXF(m_dir.filePath("no/such/folder/x.dxf"), h.scene.get()), 3);
        QCOMPARE(tools2DXF(path, nullptr), 1);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
};

QTEST_MAIN(TestDxfExport)
#include "tst_dxfexport.moc"
