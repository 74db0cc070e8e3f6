/*
 * Checks the DXF overlay item from loading to saving, on small drawings that the test writes into
 * a temporary folder itself. A DXFSetupParams record gives the file, the size mode, the colour and
 * the calibration; DXFItem loads the file from it and derives its frame. The tests then work on
 * the item through its handgrips, its menu choices, its XML element and its flattened image.
 * Dialogs are answered by a handler that a test installs beforehand and cleanup() removes, so no
 * window waits for an operator.
 */
#include "annotations/dxfitem.h"
#include "dxfsetupparams.h"
#include "framework/hovereventitem.h"
#include "annotations/operatordialogs.h"

#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// A w x h rectangle on layer "Frame" (red) and a diagonal on layer "Diagonal" (blue), in the
// given $INSUNITS.
QByteArray rectangleDxf(double w, double h, int insunits)
{
    // A DXF file is a sequence of pairs, a group code on one line and its value on the next. A
    // missing line would shift all the pairs after it.
    QByteArray out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n"
                     + QByteArray::number(insunits) + "\n0\nENDSEC\n";
    // The layers are listed as Frame, then Diagonal, and carry their own colours 1 and 5.
    // recolouringOneDrawingLeavesAnother() relies on this order and on these colours.
    out += "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
           "0\nLAYER\n2\nFrame\n70\n0\n62\n1\n6\nCONTINUOUS\n"
           "0\nLAYER\n2\nDiagonal\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
    // Four vertices, (0, 0), (w, 0), (w, h) and (0, h). The flag 1 after code 70 closes the
    // outline, so the first point is not repeated.
    out += "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nFrame\n90\n4\n70\n1\n10\n0\n20\n0\n10\n"
           + QByteArray::number(w) + "\n20\n0\n10\n" + QByteArray::number(w) + "\n20\n" + QByteArray::number(h)
           + "\n10\n0\n20\n" + QByteArray::number(h) + "\n";
    out += "0\nLINE\n8\nDiagonal\n10\n0\n20\n0\n11\n" + QByteArray::number(w) + "\n21\n" + QByteArray::number(h) + "\n";
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

// Writes the item as the root of the given document. A document holds a single root element, so
// each call needs a fresh one.
QDomElement elementOf(const AbstractBaseItem& item, QDomDocument& doc)
{
    QDomElement e = doc.createElement(item.getType());
    doc.appendChild(e);
    item.toXml(e);
    return e;
}

// Searches by id and not by position in the list. Returns null when no handgrip has that id.
HoverEventItem* handgrip(const DXFItem& item, int id)
{
    for (HoverEventItem* h : item.handgripItems())
        if (h->getId() == id)
            return h;
    return nullptr;
}

// Counts the pixels of exactly this colour, ignoring alpha. Shades blended by smoothing do not
// count, so expected numbers should leave some room.
int inkOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

} // namespace

class TestDxfItem : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full paths of the two drawings, set once by initTestCase() and valid as long as m_dir
    // exists.
    QString m_mm, m_inch;

    // Returns the full path, or an empty string when the file could not be opened or was written
    // only in part. The file is closed when f goes out of scope, before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }
    // The factor is millimetres per pixel: the default of 0.1 means 10 pixels to the millimetre.
    // What width and height mean depends on the mode: an upper limit in mode 0, the size itself in
    // mode 1.
    static DXFSetupParams record(const QString& path, int mode, double w, double h, double factor = 0.1)
    {
        DXFSetupParams r;
        r.mode = mode;
        r.path = path;
        r.width = w;
        r.height = h;
        r.layerColor = Qt::red;
        r.calibUnit = factor;
        r.calibPixels = 10.0;
        return r;
    }

private slots:
    void initTestCase()
    {
        m_mm = write("rect_mm.dxf", rectangleDxf(50, 20, 4));
        m_inch = write("rect_inch.dxf", rectangleDxf(2, 1, 1));
        QVERIFY(!m_mm.isEmpty() && !m_inch.isEmpty());
    }
    void cleanup()
    {
        // Runs after each test and each data row, after failed ones too. Some handlers refer to
        // local variables of their test, so they must not stay installed once it has returned.
        setExecOperatorDialogHandler({});
    }

    void frameFollowsCalibration_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("scene");
        QTest::addColumn<QPointF>("corner");
        // 50 mm / 0.1 = 500 pixels and 20 mm / 0.1 = 200. The corner is the last pixel counted
        // from 0, hence (499, 199).
        QTest::newRow("50 x 20 mm at 10 px/mm") << "rect_mm.dxf" << 0 << QSizeF(2000, 2000) << QPointF(499, 199);
        // Inches are converted first: 50.8 mm x 25.4 mm gives 508 x 254 pixels, so the corner is
        // (507, 253).
        QTest::newRow("2 x 1 inch at 10 px/mm") << "rect_inch.dxf" << 0 << QSizeF(2000, 2000) << QPointF(507, 253);
        // The drawing would need 500 x 200 pixels but the record allows 300 x 120, so the corner
        // stops at (299, 119).
        QTest::newRow("mode 0 capped by the scene") << "rect_mm.dxf" << 0 << QSizeF(300, 120) << QPointF(299, 119);
        QTest::newRow("mode 1 takes the record's size") << "rect_mm.dxf" << 1 << QSizeF(640, 480) << QPointF(639, 479);
    }
    void frameFollowsCalibration()
    {
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(QSizeF, scene);
        QFETCH(QPointF, corner);
        DXFSetupParams r = record(m_dir.filePath(file), mode, scene.width(), scene.height());
        DXFItem item(nullptr, 1, &r);
        QVERIFY2(item.isLoaded(), qPrintable(item.errorString()));
        QCOMPARE(item.mline(), (QList<QPointF>{QPointF(0, 0), corner}));
        QCOMPARE(item.frameRect(), QRectF(QPointF(0, 0), corner));
        QVERIFY(item.endEdition());
        // 1000 drawing units per millimetre
        const double mmWide = file.contains("inch") ? 50.8 : 50.0;
        // The width is kept in units of the drawing and does not depend on the mode or on the cap:
        // 50.8 mm gives 50800 even though the frame is 507 wide.
        QCOMPARE(item.getDXF_nWidth(), mmWide * 1000);
        QVERIFY(item.getDXF_Scale() > 0);
    }

    void missingFileGivesAnEmptyOverlay()
    {
        QCOMPARE(DXFItem().getDXF_nWidth(), 0.0);
        DXFSetupParams r = record(m_dir.filePath("missing.dxf"), 0, 320, 240);
        DXFItem item(nullptr, 1, &r);
        QVERIFY(!item.isLoaded());
        QVERIFY(!item.errorString().isEmpty());
        QVERIFY(!item.endEdition());
        // A failed load still leaves a frame of the record's size, 320 x 240 with its corner at
        // (319, 239), while the drawing's own width, height and scale stay 0.
        QCOMPARE(item.frameRect(), QRectF(0, 0, 319, 239));
        QCOMPARE(item.getDXF_nWidth(), 0.0);
        QCOMPARE(item.getDXF_nHeight(), 0.0);
        QCOMPARE(item.getDXF_Scale(), 0.0);
        const QImage flat = item.getFlattenQImage();
        // The flattened image can still be asked for and is plain white all over.
        QCOMPARE(inkOf(flat, qRgb(255, 255, 255)), flat.width() * flat.height());
    }

    // Stretching the frame moves its centre, around which the overlay was turned. The top-left
    // corner of a turned overlay therefore stays in place only if the item makes up for that
    // shift.
    void heightHandgripKeepsTheTopLeftOfATurnedOverlay()
    {
        QGraphicsScene scene(0, 0, 2000, 2000);
        DXFSetupParams r = record(m_mm, 0, 2000, 2000);
        auto* item = new DXFItem(nullptr, 1, &r);
        scene.addItem(item);
        item->setPos(300, 200);
        // Turn by 30 degrees with a corner handgrip.
        HoverEventItem* corner = handgrip(*item, 7);
        const QPointF centre = item->mapToScene(item->frameRect().center());
        const QPointF start = centre + QPointF(100, 0);
        // A point on the same circle around the centre, 30 degrees on. The sine is negated because
        // y grows downwards in a scene, and rotation() counts this direction as positive.
        const QPointF end = centre + QPointF(100 * std::cos(M_PI / 6), -100 * std::sin(M_PI / 6));
        // A full drag in its order: initPos() sets the starting point, moved() turns the overlay,
        // releasePos() ends the drag. The angle is checked after the release.
        emit corner->initPos(start);
        emit corner->moved(end);
        emit corner->releasePos(end);
        QVERIFY(std::fabs(item->rotation() - 30) < 1e-9);

        // Looks the rectangle up again at each call, so no pointer is held while the handgrip
        // changes the item. The cast on the last return is needed because both returns of the
        // lambda must have the same type.
        auto frame = [&] {
            for (QGraphicsItem* child : item->childItems())
                if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(child))
                    return rect;
            return static_cast<QGraphicsRectItem*>(nullptr);
        };
        QVERIFY(frame());
        QVERIFY(!frame()->transform().isIdentity());
        // Mapped through the frame child, because the turn is in that child's transform. Mapping
        // through the item itself would give the corner as if it were not turned.
        const QPointF topLeft = frame()->mapToScene(item->frameRect().topLeft());
        HoverEventItem* bottom = handgrip(*item, 6);
        emit bottom->moved(item->mapToScene(QPointF(250, 320)));
        const QPointF after = frame()->mapToScene(item->frameRect().topLeft());
        QVERIFY2(std::hypot(after.x() - topLeft.x(), after.y() - topLeft.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(topLeft.x()).arg(topLeft.y()).arg(after.x()).arg(after.y())));
        // Makes sure the drag did something, since a frame that never changed would also keep its
        // corner.
        QVERIFY(item->frameRect().height() != 199);
    }

    void autoAdjustUnitsWidensAndHeightensAlike()
    {
        DXFSetupParams r = record(m_mm, 0, 2000, 2000, 0.5);
        DXFItem item(nullptr, 1, &r);
        const QRectF before = item.frameRect();
        setExecOperatorDialogHandler([](QDialog& d) {
            // The cast rests on this choice opening a QInputDialog; another kind of dialog here
            // would make it invalid.
            auto& input = static_cast<QInputDialog&>(d);
            input.setDoubleValue(input.doubleValue() + 100);
            return int(QDialog::Accepted);
        });
        item.applyContextChoice(6);
        // 100 units at 0.5 units per pixel are 200 pixels. The height grows by the same 200 and
        // not in proportion, and the top-left corner stays.
        QCOMPARE(item.frameRect().width(), before.width() + 200);
        QCOMPARE(item.frameRect().height(), before.height() + 200);
        QCOMPARE(item.frameRect().topLeft(), before.topLeft());
    }

    void autoAdjustUnitsNeedsAFactor()
    {
        DXFSetupParams r = record(m_mm, 0, 2000, 2000, 0.0);
        DXFItem item(nullptr, 1, &r);
        QMenu menu;
        item.fillContextMenu(&menu);
        const QList<QAction*> actions = menu.actions();
        QStringList texts;
        for (QAction* a : actions)
            if (!a->isSeparator())
                texts << a->text();
        // The choice numbers used in these tests are positions in this list, counted from 0
        // without separators: 0 Adjust Color, 1 Reset Color, 3 Snapshot, 6 AutoAdjust Units.
        QCOMPARE(texts, (QStringList{"Adjust Color", "Reset Color", "Choose Color", "Snapshot", "AutoAdjust Scene",
                                     "AutoAdjust Reset", "AutoAdjust Units..."}));
        QVERIFY(!actions.constLast()->isEnabled());
        bool asked = false;
        setExecOperatorDialogHandler([&](QDialog&) { asked = true; return int(QDialog::Accepted); });
        const QRectF before = item.frameRect();
        // The greyed entry is not the only barrier: even when the choice is applied directly, a
        // factor of 0 must neither open the dialog nor change the frame.
        item.applyContextChoice(6);
        QVERIFY(!asked);
        QCOMPARE(item.frameRect(), before);
    }

    void layersToggle()
    {
        // Mode 1 makes the drawing fill the 400 x 200 image used below, so the diagonal passes
        // near (200, 100).
        DXFSetupParams r = record(m_mm, 1, 400, 200);
        DXFItem item(nullptr, 1, &r);
        QMenu menu;
        item.fillLayerMenu(&menu);
        QStringList names;
        for (QAction* a : menu.actions()) {
            names << a->text();
            QVERIFY(a->isChecked());
        }
        QVERIFY(names.contains("Frame") && names.contains("Diagonal"));
        // The position in the menu is also the layer number that applyLayerChoice() and layerOn()
        // take.
        const int diagonal = int(names.indexOf("Diagonal"));

        auto render = [&] {
            QImage image(400, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            item.paint(&p, nullptr, nullptr);
            return image;
        };
        // Every layer drawn in the record's colour; the diagonal crosses the middle.
        auto middleInked = [&](const QImage& image) {
            // Looks at a 20 x 20 field around the centre, which the outline of the frame does not
            // touch. Any pixel that is not white counts, so smoothed lines are found too.
            for (int y = 90; y < 110; ++y)
                for (int x = 190; x < 210; ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        QVERIFY(middleInked(render()));
        item.applyLayerChoice(diagonal);
        QVERIFY(!item.layerOn(diagonal));
        QVERIFY(!middleInked(render()));
        // The outline is roughly 1200 pixels long, so 500 leaves room for smoothed pixels while
        // still showing that the layer Frame was not switched off along with the other.
        QVERIFY(inkOf(render(), qRgb(255, 0, 0)) > 500); // the frame stays
        item.applyLayerChoice(diagonal);
        QVERIFY(item.layerOn(diagonal));
    }

    void recolouringOneDrawingLeavesAnother()
    {
        DXFSetupParams overlayRecord = record(m_mm, 0, 2000, 2000);
        overlayRecord.layerColor = Qt::green;
        DXFItem overlay(nullptr, 1, &overlayRecord);
        DXFSetupParams previewRecord = record(m_mm, 1, 400, 200);
        DXFItem preview(nullptr, 2, &previewRecord);
        // The colour in the record overrides the file's layer colours on loading. Both items read
        // the same file, so shared colours would show up as equal values here.
        QCOMPARE(preview.layerColor(0), QColor(Qt::red));
        QCOMPARE(overlay.layerColor(0), QColor(Qt::green));
        preview.setPen(QPen(Qt::blue));
        // Choice 0 gives the layers the colour of the item's pen, so the pen has to be set first.
        preview.applyContextChoice(0);
        QCOMPARE(preview.layerColor(0), QColor(Qt::blue));
        QCOMPARE(overlay.layerColor(0), QColor(Qt::green));
        overlay.applyContextChoice(1); // the file's own colours
        QCOMPARE(overlay.layerColor(0), QColor(Qt::red));
        QCOMPARE(overlay.layerColor(1), QColor(Qt::blue));
        QCOMPARE(preview.layerColor(0), QColor(Qt::blue));
    }

    void documentRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("loaded");
        // The path is available here because Qt Test calls initTestCase() before any data
        // function.
        QTest::newRow("a drawing") << m_mm << true << true;
        // An element without a file name is read successfully and gives an overlay without a
        // drawing. A name that cannot be loaded makes fromXml() return false.
        QTest::newRow("no DXFfilename") << QString() << true << false;
        QTest::newRow("a missing file") << m_dir.filePath("gone.dxf") << false << false;
    }
    void documentRoundTrip()
    {
        QFETCH(QString, file);
        QFETCH(bool, result);
        QFETCH(bool, loaded);
        // A factor other than the helper's default of 0.1, so that 0.25 in the copy must have come
        // from the element.
        DXFSetupParams r = record(m_mm, 0, 2000, 2000, 0.25);
        DXFItem item(nullptr, 1, &r);
        item.setPos(12.5, 30);
        QDomDocument doc;
        QDomElement e = elementOf(item, doc);
        QCOMPARE(e.attribute("DXFfilename"), m_mm);
        QCOMPARE(e.attribute("rotation"), QStringLiteral("0"));
        QVERIFY(e.hasAttribute("colorPixels"));
        if (file.isEmpty())
            e.removeAttribute("DXFfilename");
        else
            e.setAttribute("DXFfilename", file);
        DXFItem copy(nullptr, 2, nullptr);
        QCOMPARE(copy.fromXml(e), result);
        QCOMPARE(copy.isLoaded(), loaded);
        QCOMPARE(copy.pos(), QPointF(12.5, 30));
        QCOMPARE(copy.calibrationFactor(), 0.25);
        // Position, calibration and frame come back in all three rows, also when the drawing
        // itself could not be loaded.
        QCOMPARE(copy.frameRect(), item.frameRect());
        if (loaded) {
            QDomDocument again;
            // Writing the copy again must give as many attributes as before, so nothing is dropped
            // between reading and writing.
            QCOMPARE(elementOf(copy, again).attributes().count(), e.attributes().count());
            QCOMPARE(copy.layerColor(0), item.layerColor(0));
        }
    }

    void lockedOverlayClonedKeepsLockedHandgrips()
    {
        DXFSetupParams r = record(m_mm, 0, 2000, 2000);
        DXFItem item(nullptr, 1, &r);
        // Locked before cloning, so the clone has to carry the state over to its own handgrips and
        // not just to itself.
        item.setLockstate(true);
        std::unique_ptr<AbstractBaseItem> copy(item.clone(5));
        QVERIFY(copy->locked());
        QCOMPARE(copy->handgripItems().size(), 6);
        for (HoverEventItem* h : copy->handgripItems())
            QVERIFY(h->lockstate());
    }

    void snapshotNamesAPlainFileAndCountsSuccesses()
    {
        QTemporaryDir images;
        QVariant folder(images.path());
        DXFSetupParams r = record(m_mm, 0, 2000, 2000);
        DXFItem item(nullptr, 1, &r);
        item.setCommonParams(QStringLiteral("ImagePath"), folder);
        // A name with path parts in it. The snapshot must still end up as a single file directly
        // inside the image folder.
        item.setGUIDname(QStringLiteral("../../escape"));
        // An empty path together with true builds the file name from the item and the image
        // folder, without asking the operator.
        QVERIFY(item.saveFlattenQImage(QString(), true));
        const QStringList made = QDir(images.path()).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.constFirst().endsWith(".png") && !made.constFirst().contains('/'), qPrintable(made.constFirst()));
        QVERIFY(!QFileInfo::exists(images.path() + "/../../escape0.png"));
        // A failed save neither writes nor counts.
        QVERIFY(!item.saveFlattenQImage(images.filePath("no/such/folder/x.png")));
        // The counter in the file name has moved on after the first success, so this gives a
        // second file instead of replacing the first.
        QVERIFY(item.saveFlattenQImage(QString(), true));
        const QStringList twice = QDir(images.path()).entryList(QDir::Files);
        QCOMPARE(twice.size(), 2);
        // A cancelled dialog saves nothing.
        setExecOperatorDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
        QVERIFY(!item.saveFlattenQImage(QString()));
    }

    void snapshotMenuWarnsOnlyWhenTheChosenFileIsNotWritten_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to a temporary folder; empty: cancelled
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << "shot.png" << true;
        QTest::newRow("missing folder") << "no/such/folder/shot.png" << false;
        QTest::newRow("cancelled") << "" << false;
    }

    // The menu's snapshot says so when the file the operator named could not be written; a
    // cancelled choice and a written file pass without a word.
    void snapshotMenuWarnsOnlyWhenTheChosenFileIsNotWritten()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, written);
        QTemporaryDir images;
        const QString path = chosen.isEmpty() ? QString() : images.filePath(chosen);
        QStringList warnings;
        setExecOperatorDialogHandler([&](QDialog& d) {
            // The same handler sees both the file dialog and a possible warning. The message box
            // is recognised first, its text is kept and it is answered with Ok.
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                warnings << box->text();
                return int(QMessageBox::Ok);
            }
            auto* files = qobject_cast<QFileDialog*>(&d);
            if (!files || path.isEmpty())
                return int(QDialog::Rejected);
            files->selectFile(path);
            return int(QDialog::Accepted);
        });
        DXFSetupParams r = record(m_mm, 0, 2000, 2000);
        DXFItem item(nullptr, 1, &r);
        item.applyContextChoice(3);
        // For the cancelled row the path is empty, and QFileInfo::exists() gives false for it, as
        // the row expects.
        QCOMPARE(QFileInfo::exists(path), written);
        // A warning is due when a file was named but not written. Cancelling leaves the path empty
        // and so asks for none.
        const bool warned = !path.isEmpty() && !written;
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(warnings.first().contains(path), qPrintable(warnings.first()));
    }

    void snapshotTurnsByTheCommittedAngle()
    {
        DXFSetupParams r = record(m_mm, 0, 2000, 2000);
        DXFItem item(nullptr, 1, &r);
        QDomDocument doc;
        QDomElement e = elementOf(item, doc);
        // Changing the attribute in the element gives a turned overlay without any handgrip having
        // moved.
        e.setAttribute("rotation", "90.0");
        DXFItem turned(nullptr, 2, nullptr);
        QVERIFY(turned.fromXml(e));
        // No drag has happened: a read overlay must still be pictured turned.
        QCOMPARE(turned.currentRotation(), 0.0);
        const QImage straight = item.getFlattenQImage();
        const QImage flat = turned.getFlattenQImage();
        // The frame is 499 x 199, so a quarter turn cannot give the same picture by chance.
        QVERIFY(flat != straight);
    }
};

QTEST_MAIN(TestDxfItem)
#include "tst_dxfitem.moc"
