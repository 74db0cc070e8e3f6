/*
 * Feeds DXF bytes built in memory to dxf::read() and checks what reaches the field. The damaged
 * rows must be refused with a matching reason and leave the field empty; the accepted rows must
 * give an exact number of entities. The remaining tests cover limits on block inserts, angles,
 * offsets and spline degree, and the files that dxf::open() turns away. QTest pairs each _data()
 * slot with the slot of the same name and runs that once per row. Every test function builds its
 * own field, so no state passes between rows.
 */
#include "fieldpicture.h"
#include "planora/drawingfield.h"
#include "planora/drawingimage.h"
#include "planora/dxf.h"
#include "planora/dxfcheck.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>

// Damaged files must be refused with a reason before dxflib sees them.
class TestDxfCheck : public QObject
{
    Q_OBJECT

    static QByteArray file(const QByteArray &entities, const QByteArray &blocks = QByteArray())
    {
        // DXF text is pairs of lines, a group code and then its value. Each fragment passed in
        // must therefore hold whole pairs and end with a newline, or all pairs after it shift.
        QByteArray out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";
        // The BLOCKS section is written only when there are blocks, and ahead of ENTITIES, whose
        // INSERTs refer to it by name.
        if (!blocks.isEmpty())
            out += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
        out += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
        return out;
    }
    static QByteArray lwpolyline(const QByteArray &count)
    {
        // Code 90 states the number of vertices, but two are always written, (0,0) and (5,5). Only
        // a count of 2 agrees with the data.
        return "0\nLWPOLYLINE\n8\n0\n90\n" + count + "\n70\n0\n10\n0\n20\n0\n10\n5\n20\n5\n";
    }
    static QByteArray line(const QByteArray &x1)
    {
        // The x of the start point is put in as raw text, so a row can supply padding, nan or
        // letters as well as numbers.
        return "0\nLINE\n8\n0\n10\n" + x1 + "\n20\n0\n11\n1\n21\n1\n";
    }

private slots:
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The reason is a part of the expected message, not all of it.
        QTest::addColumn<QString>("reason");
        // The largest 32-bit signed count: it must be refused from the two vertices present, not
        // reserved.
        QTest::newRow("vertex count 2^31-1") << file(lwpolyline("2147483647")) << "count 2147483647";
        QTest::newRow("vertex count -1") << file(lwpolyline("-1")) << "count -1";
        QTest::newRow("more vertices than counted") << file(lwpolyline("1")) << "more entries than its count";
        // Code 72 promises 100000 knots and the entity ends without one. The next two rows put
        // such a count outside any section and inside HEADER, so the check cannot be limited to
        // ENTITIES.
        QTest::newRow("spline knots beyond the entity")
            << file("0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n100000\n73\n0\n74\n0\n")
            << "count 100000 in SPLINE";
        QTest::newRow("spline control points beyond the entity, outside a section")
            << QByteArray("0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n100000\n74\n0\n10\n0\n20\n0\n0\nEOF\n")
            << "count 100000 in SPLINE";
        QTest::newRow("vertex count beyond the entity, in the header")
            << QByteArray("0\nSECTION\n2\nHEADER\n" + lwpolyline("100000") + "0\nENDSEC\n0\nEOF\n")
            << "count 100000 in LWPOLYLINE";
        QTest::newRow("hatch loops beyond the entity")
            << file("0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n65536\n") << "count 65536 in HATCH";
        QTest::newRow("code 99999999") << file("99999999\nx\n" + line("0")) << "not a group code";
        QTest::newRow("negative code") << file("-5\nx\n" + line("0")) << "not a group code";
        // The first 60 bytes end just after the line "2" that precedes ENTITIES, a code without
        // its value. One byte more, in the next row, gives the value "E": the pair is then
        // complete and the missing EOF is the reason instead.
        QTest::newRow("cut mid-pair") << file(line("0")).left(60) << "inside a code/value pair";
        QTest::newRow("cut after a pair") << file(line("0")).left(61) << "no EOF";
        QTest::newRow("5000-byte line") << file("999\n" + QByteArray(5000, 'x') + "\n" + line("0"))
                                        << "longer than 1,000 bytes";
        // The block LOOP holds an INSERT of LOOP, so expanding it would never end.
        QTest::newRow("self-inserting block")
            << file("0\nINSERT\n8\n0\n2\nLOOP\n10\n0\n20\n0\n",
                    "0\nBLOCK\n8\n0\n2\nLOOP\n70\n0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nLOOP\n10\n1\n20\n0\n0\nENDBLK\n8\n0\n")
            << "inserts itself";
        // Number parsers commonly accept nan and inf as doubles, so parsing alone does not refuse
        // them. 1e308 below is finite and needs the separate range check.
        QTest::newRow("NaN coordinate") << file(line("nan")) << "not a finite number";
        QTest::newRow("infinite coordinate") << file(line("inf")) << "not a finite number";
        QTest::newRow("1e308 coordinate") << file(line("1e308")) << "out of range";
        QTest::newRow("arc of 1e300 degrees")
            << file("0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n0\n51\n1e300\n") << "angle out of range";
        QTest::newRow("text in a number") << file(line("12abc")) << "not a finite number";
        // The length is given because the signature ends in a NUL byte, which a plain C string
        // would drop: 18 letters and spaces, CR, LF, 0x1A and NUL make 22.
        QTest::newRow("binary DXF") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) << "binary";
        QTest::newRow("data after EOF") << file(line("0")) + "0\nLINE\n" << "after EOF";
        QTest::newRow("empty") << QByteArray() << "no EOF";
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        drawingField_impl field;
        // The field must come out of a refusal with no entities and no layers, so a caller never
        // shows half a drawing.
        QVERIFY(!dxf::read(bytes, &field));
        QVERIFY2(field.errorString().contains(reason), qPrintable(field.errorString()));
        QCOMPARE(field.entities().size(), std::size_t(0));
        QCOMPARE(field.layerCount(), 0);
    }

    void accepted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entities");
        QTest::newRow("one line") << file(line("0")) << 1;
        QTest::newRow("CRLF line ends") << file(line("0")).replace("\n", "\r\n") << 1;
        // Spaces around codes and values and a trailing 0x1A byte after EOF are tolerated, unlike
        // the data after EOF among the damaged rows.
        QTest::newRow("padded codes and an end mark") << file(line(" 2.5 ")).replace("\n10\n", "\n 10\n") + "\x1a" << 1;
        QTest::newRow("exact vertex count") << file(lwpolyline("2")) << 1;
        // Inserts multiply: ENTITIES inserts B twice, B inserts A twice and A holds one line, so 2
        // x 2 x 1 = 4 entities. Using a block repeatedly must not be taken for a block that
        // inserts itself.
        QTest::newRow("a block inserted twice, nested")
            << file("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nB\n10\n9\n20\n0\n",
                    "0\nBLOCK\n8\n0\n2\nA\n70\n0\n10\n0\n20\n0\n" + line("0")
                        + "0\nENDBLK\n8\n0\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n"
                          "0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nA\n10\n3\n20\n0\n0\nENDBLK\n8\n0\n")
            << 4;
    }
    void accepted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entities);
        drawingField_impl field;
        QVERIFY2(dxf::read(bytes, &field), qPrintable(field.errorString()));
        QCOMPARE(int(field.entities().size()), entities);
    }

    void nestingDepthIsBounded()
    {
        // B0 inserts B1 ... B16 inserts B17, which holds a line: from B1 that is 17 levels.
        QByteArray blocks;
        // Blocks are written from the outermost in, so each INSERT names a block defined after it.
        for (int i = 0; i < 18; ++i) {
            blocks += "0\nBLOCK\n8\n0\n2\nB" + QByteArray::number(i) + "\n70\n0\n10\n0\n20\n0\n";
            if (i < 17)
                blocks += "0\nINSERT\n8\n0\n2\nB" + QByteArray::number(i + 1) + "\n10\n0\n20\n0\n";
            else
                blocks += line("0");
            blocks += "0\nENDBLK\n8\n0\n";
        }
        drawingField_impl field;
        QVERIFY(!dxf::read(file("0\nINSERT\n8\n0\n2\nB1\n10\n0\n20\n0\n", blocks), &field));
        QVERIFY(field.errorString().contains("deeper than 16"));
        // From B2 to B17 is 16 levels, the deepest chain allowed. B0 and B1 are still defined
        // here, so depth counts from what ENTITIES inserts. The field refused above is read into
        // again and must hold just the one line.
        QVERIFY(dxf::read(file("0\nINSERT\n8\n0\n2\nB2\n10\n0\n20\n0\n", blocks), &field));
        QCOMPARE(field.entities().size(), std::size_t(1));
    }

    void expansionIsBounded()
    {
        // A grid insert of 2000 x 2000 copies of a one-line block.
        const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nG\n70\n0\n10\n0\n20\n0\n" + line("0") + "0\nENDBLK\n8\n0\n";
        drawingField_impl field;
        // Codes 70 and 71 give the columns and rows, 44 and 45 their spacing. 2000 x 2000 x 1 line
        // is 4,000,000 entities, twice the limit named in the message, from a file of a few
        // hundred bytes.
        QVERIFY(!dxf::read(file("0\nINSERT\n8\n0\n2\nG\n10\n0\n20\n0\n70\n2000\n71\n2000\n44\n1\n45\n1\n", blocks), &field));
        QVERIFY(field.errorString().contains("2,000,000"));
    }

    // Angles the check lets through (angles outside a section are not checked, an ellipse's
    // parameters are bounded as coordinates) come within one turn, and the drawing paints.
    void hugeAnglesStayWithinATurn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A value of -1 means that the row fixes no exact sweep. At 1e18 neighbouring doubles lie
        // 128 apart, so the angle within a turn carries no meaning.
        QTest::addColumn<double>("sweep");   // radians
        const QByteArray arc = "0\nARC\n8\n0\n10\n5\n20\n5\n40\n5\n";
        QTest::newRow("arc from 1e18 degrees, outside a section") << arc + "50\n1e18\n51\n0\n0\nEOF\n" << -1.0;
        QTest::newRow("arc from 1e300 degrees, outside a section") << arc + "50\n1e300\n51\n0\n0\nEOF\n" << -1.0;
        QTest::newRow("arc to -1e300 degrees, outside a section") << arc + "50\n30\n51\n-1e300\n0\nEOF\n" << -1.0;
        QTest::newRow("arc from 1e300 to -1e300 degrees") << arc + "50\n1e300\n51\n-1e300\n0\nEOF\n" << -1.0;
        // From 10 to 1000 degrees is 990, more than a turn, and gives a full circle rather than
        // the remainder of 270.
        QTest::newRow("arc of 720 degrees and more") << file(arc + "50\n10\n51\n1000\n") << 2 * M_PI;
        // The end lies below the start, so the arc runs through 0: 30 + 360 - 300 = 90 degrees.
        QTest::newRow("arc from 300 to 30 degrees") << file(arc + "50\n300\n51\n30\n") << M_PI / 2;
        QTest::newRow("arc of equal angles") << file(arc + "50\n45\n51\n45\n") << 2 * M_PI;
        const QByteArray ellipse = "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n";
        QTest::newRow("ellipse to parameter 1e12") << file(ellipse + "41\n0\n42\n1e12\n") << 2 * M_PI;
        QTest::newRow("ellipse from parameter -1e12") << file(ellipse + "41\n-1e12\n42\n1\n") << 2 * M_PI;
        // The next double above 2 * M_PI: the sweep must be cut to a full turn, not wrapped to
        // almost nothing.
        QTest::newRow("ellipse of a full turn and an ulp") << file(ellipse + "41\n0\n42\n6.283185307179587\n") << 2 * M_PI;
    }
    void hugeAnglesStayWithinATurn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, sweep);
        drawingField_impl field;
        QVERIFY2(dxf::read(bytes, &field), qPrintable(field.errorString()));
        QCOMPARE(field.entities().size(), std::size_t(1));
        const drawingEntity &e = field.entities().front();
        QVERIFY2(std::fabs(e.t0) < 2 * M_PI, qPrintable(QString::number(e.t0)));
        // The end must lie strictly after the start, so equal angles come out as a full turn and
        // never as an empty arc.
        QVERIFY2(e.t1 > e.t0 && e.t1 - e.t0 <= 2 * M_PI, qPrintable(QString::number(e.t1 - e.t0)));
        if (sweep > 0)
            QVERIFY(std::fabs(e.t1 - e.t0 - sweep) < 1e-9);
        // No result is compared: painting only has to finish with these angles.
        drawField(field, 160, 120);
    }

    // The offsets that place a drawing on its image are whole pixels to the overlay.
    void offsetsAreWholePixels_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // dxflib gives the missing second point as no number.
        QTest::newRow("aligned text without its second point")
            << file("0\nTEXT\n8\n0\n10\n1\n20\n1\n40\n2\n1\nLabel\n72\n1\n");
        QTest::newRow("a point 1e12 metres away")
            << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                          "0\nPOINT\n8\n0\n10\n1e12\n20\n-1e12\n0\nENDSEC\n0\nEOF\n");
    }
    void offsetsAreWholePixels()
    {
        QFETCH(QByteArray, bytes);
        drawingField_impl field;
        QVERIFY2(dxf::read(bytes, &field), qPrintable(field.errorString()));
        double ox = 0, oy = 0, sw = 0, sh = 0;
        field.computeScale(ox, oy, sw, sh, 160, 120, 10.0);
        // Converting a double beyond the range of int is undefined in C++, so both offsets must be
        // finite and fit before they are used as pixels.
        for (double offset : {ox, oy})
            QVERIFY2(std::isfinite(offset) && std::fabs(offset) <= INT_MAX, qPrintable(QString::number(offset)));
    }

    // Each point of a spline costs the square of its degree: a degree near its number of control
    // points is drawn with a bounded one.
    void splineDegreeIsBounded()
    {
        // Degree 2000 with 3000 control points and no knots. Code 73 has to match the 3000 points
        // added below, since a count beyond the entity is refused.
        QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n2000\n72\n0\n73\n3000\n74\n0\n";
        for (int i = 0; i < 3000; ++i)
            spline += "10\n" + QByteArray::number(i) + "\n20\n" + QByteArray::number(i % 7) + "\n";
        drawingField_impl field;
        QVERIFY2(dxf::read(file(spline), &field), qPrintable(field.errorString()));
        QCOMPARE(field.entities().size(), std::size_t(1));
        QVERIFY(!field.entities().front().points.empty());
    }

    void openRefusesWhatIsNoFile()
    {
        QTemporaryDir dir;
        drawingField_impl field;
        QVERIFY(!dxf::open(dir.filePath("missing.dxf"), &field));
        QVERIFY(field.errorString().contains("does not exist"));
        // A directory exists but is no regular file, so it needs a reason of its own.
        QVERIFY(!dxf::open(dir.path(), &field));
        QVERIFY(field.errorString().contains("regular"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestDxfCheck)
#include "tst_dxfcheck.moc"
