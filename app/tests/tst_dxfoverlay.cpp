/*
 * Checks the scene's single DXF overlay: reading a drawing replaces the one before, a refused
 * drawing leaves none, and an export hides the overlay and then restores it. Small drawings are
 * written to a temporary folder and read with readDXF at 10 pixels per millimetre, a scale set
 * first because it fixes the overlay's size. Replaced overlays are counted only after pending
 * deletions have been delivered.
 */
#include "drawingharness.h"

#include "annotations/dxfitem.h"
#include "testfiles.h"

#include <QFile>
#include <QGraphicsItemGroup>
#include <QTemporaryDir>
#include <QTest>

namespace {

int overlaysIn(MesureScene& scene)
{
    int n = 0;
    // Plain graphics items give a null object, which the cast passes on as null, so they add 0.
    for (QGraphicsItem* item : scene.items())
        n += qobject_cast<DXFItem*>(item->toGraphicsObject()) != nullptr;
    return n;
}

} // namespace

class TestDxfOverlay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

private slots:
    void threeFilesLeaveOneOverlay()
    {
        DrawingHarness h;
        globalCalibration->pixelsPerMM = 10;
        QStringList files;
        for (int i = 1; i <= 3; ++i)
            files << write(QStringLiteral("s%1.dxf").arg(i), squareDxf(10 * i));
        for (const QString& file : files) {
            QVERIFY2(h.scene->readDXF(file), qPrintable(h.scene->dxfError()));
            // No event loop runs between the reads, so deletions put off with deleteLater are
            // carried out here; an old overlay could otherwise still be counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(overlaysIn(*h.scene), 1);
            auto* overlay = qobject_cast<DXFItem*>(h.scene->dxfOverlay());
            QVERIFY(overlay);
            QCOMPARE(overlay->fileName(), file);
            QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
        }
        // The third square is 30 mm: 300 pixels at 10 px/mm.
        QCOMPARE(static_cast<DXFItem*>(h.scene->dxfOverlay())->frameRect(), QRectF(0, 0, 299, 299));
    }

    void unreadableFileIsRefusedAndNotKept()
    {
        DrawingHarness h;
        globalCalibration->pixelsPerMM = 10;
        QVERIFY(h.scene->readDXF(write("good.dxf", squareDxf(5))));
        // The polyline announces -1 vertices in group 90, and the file stops without an end
        // marker.
        const QString damaged = write("damaged.dxf", "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n-1\n");
        QVERIFY(!h.scene->readDXF(damaged));
        QVERIFY(!h.scene->dxfError().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The good overlay read before is gone too: a refusal does not bring it back.
        QCOMPARE(overlaysIn(*h.scene), 0);
        QCOMPARE(h.scene->dxfOverlay(), nullptr);
    }

    void exportHidesAndRestoresEachItemsOwnVisibility()
    {
        DrawingHarness h;
        globalCalibration->pixelsPerMM = 10;
        QVERIFY(h.scene->readDXF(write("plan.dxf", squareDxf(5))));
        AbstractBaseItem* overlay = h.scene->dxfOverlay();
        QVERIFY(!h.scene->hasMesurableItems());
        QVERIFY(!h.scene->hasShapeItems());
        overlay->setVisible(false); // hidden by the operator before the export
        h.scene->SetGridCommand(true);
        QVERIFY(h.scene->gridGroup() && h.scene->gridGroup()->isVisible());
        h.scene->crossHairGroup()->setVisible(true);
        // The overlay is already hidden here while the grid and cross hair are visible, so showing
        // everything again afterwards would fail the check on the overlay.
        h.scene->hideForDxfExport(true);
        QVERIFY(!overlay->isVisible());
        QVERIFY(!h.scene->gridGroup()->isVisible());
        QVERIFY(!h.scene->crossHairGroup()->isVisible());
        h.scene->showAfterDxfExport(true);
        QVERIFY(h.scene->crossHairGroup()->isVisible());
        QVERIFY(!overlay->isVisible());
        QVERIFY(h.scene->gridGroup()->isVisible());
        overlay->setVisible(true);
        // Second pass with the other flag and a visible overlay, which must now come back.
        h.scene->hideForDxfExport(false);
        QVERIFY(!overlay->isVisible());
        h.scene->showAfterDxfExport(false);
        QVERIFY(overlay->isVisible());
    }
};

QTEST_MAIN(TestDxfOverlay)
#include "tst_dxfoverlay.moc"
