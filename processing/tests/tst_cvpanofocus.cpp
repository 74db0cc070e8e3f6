/*
 * Tests a panorama stitcher on overlapping tiles cut from one synthetic texture, so the right
 * result is known pixel by pixel. Tiles go in through setImage, and compute returns a status and
 * writes the panorama, cropped of black borders when its second argument is true. The counts of
 * used and joined images are read after compute. Helpers convert between OpenCV's blue-first
 * matrices and QImage, and blackBorderCut is also tested alone on small drawn images.
 */
#include "stacking/cvpanofocus.h"

#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A colour texture with structure at several scales, every channel within 16..240 so no pixel of
// it is black; channels differ so an exchange of red and blue shows.
cv::Mat scanTexture()
{
    cv::RNG rng(2024);
    cv::Mat texture(1200, 3000, CV_32FC3, cv::Scalar::all(0));
    for (int cell : {150, 40, 12}) {
        // The grid has two cells more than the texture needs each way: for cell 150 it is 22 x 10
        // and grows to 3300 x 1500, exactly 150 pixels per cell. The cut half a cell in then stays
        // within it.
        cv::Mat coarse(1200 / cell + 2, 3000 / cell + 2, CV_32FC3);
        rng.fill(coarse, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat up;
        cv::resize(coarse, up, cv::Size(3000 + 2 * cell, 1200 + 2 * cell), 0, 0, cv::INTER_CUBIC);
        texture += up(cv::Rect(cell / 2, cell / 2, 3000, 1200));
    }
    cv::Mat out;
    // Maps the sum around 0 to 40 * v + 128. Three layers of up to about 1 each can approach 8 or
    // 248, and cubic interpolation overshoots, hence the clamp that follows.
    texture.convertTo(out, CV_8UC3, 40.0, 128.0);
    cv::max(out, cv::Scalar::all(16), out);
    cv::min(out, cv::Scalar::all(240), out);
    return out; // blue, green, red
}

QImage toQImage(const cv::Mat& bgr, QImage::Format format)
{
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const QImage view(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888);
    return view.convertToFormat(format);
}

cv::Mat toBgr(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // QImage pads its rows to 4 bytes, so the real line length is passed on. The const_cast serves
    // Mat's constructor; the view is only read, and cvtColor writes to a matrix of its own.
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

double psnr(const cv::Mat& a, const cv::Mat& b)
{
    return cv::PSNR(a, b);
}

bool edgesFreeOfBlack(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // The mask drops the alpha byte, which is 255 in RGB32 and would make black compare unequal to
    // 0.
    auto black = [&](int x, int y) { return (rgb.pixel(x, y) & 0xffffff) == 0; };
    for (int x = 0; x < rgb.width(); ++x)
        if (black(x, 0) || black(x, rgb.height() - 1))
            return false;
    for (int y = 0; y < rgb.height(); ++y)
        if (black(0, y) || black(rgb.width() - 1, y))
            return false;
    // An image without pixels also ends up here, so callers have to rule out a null image
    // themselves.
    return true;
}

} // namespace

class TestCvPanoFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stitchesScans_data();
    void stitchesScans();
    void refusals_data();
    void refusals();
    void handsOverAtMost32();
    void borderCut_data();
    void borderCut();
    void croppedLShapeHasNoBlackEdge();

private:
    cv::Mat m_texture;
};

// QTest runs this once before the other slots; they cut their tiles from the shared texture and do
// not change it.
void TestCvPanoFocus::initTestCase()
{
    m_texture = scanTexture();
}

void TestCvPanoFocus::stitchesScans_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<int>("format");
    QTest::newRow("row of 3, 10 %, RGB32") << 3 << 1 << 10 << int(QImage::Format_RGB32);
    QTest::newRow("row of 3, 20 %, RGB888") << 3 << 1 << 20 << int(QImage::Format_RGB888);
    QTest::newRow("row of 3, 30 %, ARGB32") << 3 << 1 << 30 << int(QImage::Format_ARGB32);
    // At 30 % the steps are 700 and 490, so the tiles cover 2400 x 1190 and still fit the 3000 x
    // 1200 texture.
    QTest::newRow("3 x 2, 30 %, RGB888") << 3 << 2 << 30 << int(QImage::Format_RGB888);
}

// Tiles of 1000 x 700 cut from the texture: the panorama covers their area, every tile sits where
// it was cut, and the pixels are the texture's.
void TestCvPanoFocus::stitchesScans()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, overlap);
    QFETCH(int, format);
    const int stepX = 1000 * (100 - overlap) / 100;
    const int stepY = 700 * (100 - overlap) / 100;
    const cv::Rect covered(0, 0, 1000 + (columns - 1) * stepX, 700 + (rows - 1) * stepY);

    cvPanoFocus engine;
    QList<cv::Rect> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            tiles << cv::Rect(c * stepX, r * stepY, 1000, 700);
            QCOMPARE(engine.setImage(toQImage(m_texture(tiles.last()), QImage::Format(format)), nullptr), 0);
        }
    QImage result;
    QCOMPARE(engine.compute(result, false, nullptr), 0);
    QCOMPARE(engine.usedImages(), int(tiles.size()));
    QCOMPARE(engine.joinedImages(), int(tiles.size()));
    QVERIFY2(std::abs(result.width() - covered.width) <= 2 && std::abs(result.height() - covered.height) <= 2,
             qPrintable(QStringLiteral("%1 x %2").arg(result.width()).arg(result.height())));

    const cv::Mat pano = toBgr(result);
    for (const cv::Rect& tile : tiles) {
        cv::Mat score;
        // The patch lies 100 pixels inside its tile. TM_SQDIFF_NORMED is smallest at the best
        // match, hence the minimum's position is taken.
        const cv::Rect inner(tile.x + 100, tile.y + 100, 300, 200);
        cv::matchTemplate(pano, m_texture(inner), score, cv::TM_SQDIFF_NORMED);
        cv::Point best;
        cv::minMaxLoc(score, nullptr, nullptr, &best);
        QVERIFY2(std::abs(best.x - inner.x) <= 1 && std::abs(best.y - inner.y) <= 1,
                 qPrintable(QStringLiteral("tile at %1,%2 found at %3,%4").arg(inner.x).arg(inner.y).arg(best.x).arg(best.y)));
    }
    // The panorama may be off by up to 2 pixels in size, while PSNR needs equal sizes, so just the
    // shared area is compared.
    const cv::Rect common(0, 0, std::min(pano.cols, covered.width), std::min(pano.rows, covered.height));
    const double quality = psnr(pano(common), m_texture(common));
    // 30 dB corresponds to a root mean square error of about 8 grey levels out of 255.
    QVERIFY2(quality >= 30.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
}

void TestCvPanoFocus::refusals_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("expected");
    QTest::newRow("no image") << 0 << 0 << int(cvPanoFocus::NoImages);
    QTest::newRow("one tile") << 1 << 0 << int(cvPanoFocus::StitchFailed);
    QTest::newRow("two without overlap") << 2 << 1200 << int(cvPanoFocus::StitchFailed);
    // Negative tile counts select a special set of images in the test body; the ordinary tile loop
    // then runs zero times.
    QTest::newRow("null image") << -1 << 0 << int(cvPanoFocus::StitchFailed);
    QTest::newRow("tiny images") << -2 << 0 << int(cvPanoFocus::StitchFailed);
}

void TestCvPanoFocus::refusals()
{
    QFETCH(int, tiles);
    QFETCH(int, gap);
    QFETCH(int, expected);
    cvPanoFocus engine;
    if (tiles == -1) {
        engine.setImage(QImage(), nullptr);
        engine.setImage(toQImage(m_texture(cv::Rect(0, 0, 400, 300)), QImage::Format_RGB32), nullptr);
    } else if (tiles == -2) {
        engine.setImage(toQImage(m_texture(cv::Rect(0, 0, 2, 2)), QImage::Format_RGB32), nullptr);
        engine.setImage(toQImage(m_texture(cv::Rect(1, 0, 2, 2)), QImage::Format_RGB32), nullptr);
    }
    // The second tile starts at (1000 + gap) / 2: a gap of 1200 puts it at 1100, which leaves 100
    // pixels between it and the first.
    for (int k = 0; k < tiles; ++k)
        engine.setImage(toQImage(m_texture(cv::Rect(k * (1000 + gap) / 2, 0, 1000, 700)), QImage::Format_RGB888), nullptr);
    // A small magenta image serves as a marker: a refused compute must leave both its size and its
    // pixels as they were.
    QImage result(3, 3, QImage::Format_RGB32);
    result.fill(Qt::magenta);
    QCOMPARE(engine.compute(result, false, nullptr), expected);
    QCOMPARE(result.size(), QSize(3, 3));
    QCOMPARE(result.pixel(1, 1), QColor(Qt::magenta).rgb());
}

// What the engine hands to the stitcher, without a stitch of 40 images: flat tiles refuse fast.
void TestCvPanoFocus::handsOverAtMost32()
{
    cvPanoFocus engine;
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(Qt::gray);
    for (int k = 0; k < 40; ++k)
        engine.setImage(flat, nullptr);
    QCOMPARE(engine.getImageNum(), 40);
    QCOMPARE(engine.getMaxImageNum(), 32);
    QImage result;
    // The stitch fails, but the number of images handed over is still recorded and can be read
    // afterwards.
    QCOMPARE(engine.compute(result, false, nullptr), int(cvPanoFocus::StitchFailed));
    QCOMPARE(engine.usedImages(), 32);
    QCOMPARE(engine.resetImages(), 0);
    QCOMPARE(engine.getImageNum(), 0);
}

void TestCvPanoFocus::borderCut_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("expected");
    const QRect whole(0, 0, 20, 12);
    // Content drawn on black. Every side whose line still shows black moves in, so a side next
    // to a wider margin on another side moves past the content.
    QTest::newRow("even margins, RGB32") << int(QImage::Format_RGB32) << QRect(2, 2, 16, 8) << QRect(2, 2, 16, 8);
    // After two rounds all margins are 2. Column 2 is then clean and the left side stops, but
    // column 17 is still black, so top, right and bottom move once more. That leaves margins 2, 3,
    // 3, 3, the rectangle 15 x 6 at (2,3).
    QTest::newRow("margins 2 1 3 2, RGB888") << int(QImage::Format_RGB888) << QRect(2, 1, 15, 9) << QRect(2, 3, 15, 6);
    // The right margin of 7 keeps black in the top and bottom lines, so both go on moving until
    // the 12 rows are used up.
    QTest::newRow("margins 3 4 7 3 leave nothing") << int(QImage::Format_RGB32) << QRect(3, 4, 10, 5) << QRect();
    QTest::newRow("no black edge keeps all") << int(QImage::Format_RGB32) << whole << whole;
    QTest::newRow("all black") << int(QImage::Format_RGB888) << QRect() << QRect();
    QTest::newRow("other formats count as black") << int(QImage::Format_Grayscale8) << whole << QRect();
}

void TestCvPanoFocus::borderCut()
{
    QFETCH(int, format);
    QFETCH(QRect, content);
    QFETCH(QRect, expected);
    QImage image(20, 12, QImage::Format(format));
    image.fill(Qt::black);
    if (!content.isNull()) {
        QImage inner(content.size(), QImage::Format_RGB32);
        // Dark but not black: only pure black counts.
        inner.fill(qRgb(0, 0, 1));
        // Puts a faint red into every other pixel of the top line, so both red and blue alone must
        // count as not black.
        for (int x = 0; x < inner.width(); x += 2)
            inner.setPixel(x, 0, qRgb(1, 0, 0));
        for (int y = 0; y < content.height(); ++y)
            for (int x = 0; x < content.width(); ++x)
                image.setPixel(content.x() + x, content.y() + y, inner.pixel(x, y));
    }
    QCOMPARE(blackBorderCut(image), expected);
}

void TestCvPanoFocus::croppedLShapeHasNoBlackEdge()
{
    cvPanoFocus engine;
    // The tiles span 1700 x 1190 and leave the lower right 700 x 490 uncovered, which is the black
    // corner the crop has to remove.
    for (const cv::Rect& tile : {cv::Rect(0, 0, 1000, 700), cv::Rect(700, 0, 1000, 700), cv::Rect(0, 490, 1000, 700)})
        engine.setImage(toQImage(m_texture(tile), QImage::Format_RGB32), nullptr);
    QImage uncropped, cropped;
    QCOMPARE(engine.compute(uncropped, false, nullptr), 0);
    QVERIFY(!edgesFreeOfBlack(uncropped)); // the missing corner is black
    // Runs again on the same engine without handing the tiles over a second time, so compute must
    // keep its images.
    QCOMPARE(engine.compute(cropped, true, nullptr), 0);
    QCOMPARE(engine.joinedImages(), 3);
    // Has to come before the edge check, which a null image would pass.
    QVERIFY(!cropped.isNull());
    QVERIFY(cropped.width() < uncropped.width() || cropped.height() < uncropped.height());
    QVERIFY(edgesFreeOfBlack(cropped));
}

QTEST_APPLESS_MAIN(TestCvPanoFocus)
#include "tst_cvpanofocus.moc"
