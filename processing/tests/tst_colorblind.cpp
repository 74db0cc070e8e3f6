/*
 * Checks the colour blindness conversion against a slower projection in doubles and against fixed
 * properties: greys move by at most one level, and alpha and row padding stay untouched. Reference
 * computes the expected colour, Picture supplies patterned pixels, and the slots run them through
 * DisplayColorblind_convert. The chosen deficiency is library state that outlives a slot, so each
 * converting slot sets it first. Qt Test runs the slots in declaration order, and selection()
 * relies on that: it expects the start value, so it must run before any other slot that sets one.
 */
#include "filters/colorblind.h"

#include <QTest>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The dichromat projection in double precision, written apart from the library.
struct Reference
{
    double gamma[256];

    Reference()
    {
        for (int i = 0; i < 256; ++i)
            gamma[i] = std::pow(i, 1 / 2.1);
    }

    // Finds the largest index whose gamma value does not exceed v, so results round down: a value
    // a hair under gamma[100] gives 99. Comparisons with it therefore need a margin of 1. Anything
    // below gamma[1] = 1, negatives included, gives 0, and anything past gamma[255] gives 255.
    int inverse(double v) const
    {
        int i = 0;
        while (i < 255 && gamma[i + 1] <= v)
            ++i;
        return i;
    }

    // (red, green, blue) in and out.
    std::array<int, 3> convert(int deficiency, int red, int green, int blue) const
    {
        static const double p[3][7] = {
            {-0.06150040, 0.08277001, -0.0132001489, 0.05858939, -0.07934518, 0.0132894125, 0.6903217},
            {-0.06150040, 0.08277001, -0.0132001489, 0.05858939, -0.07934518, 0.0132894125, 0.5763834},
            {-0.000589731149, 0.00769031653, -0.0101170354, 0.02549508, -0.0422740281, 0.0170053132, 0.8349491}};
        const double R = gamma[red], G = gamma[green], B = gamma[blue];
        double L = 0.05059983 * R + 0.08585369 * G + 0.00952420 * B;
        double M = 0.01893033 * R + 0.08925308 * G + 0.01370054 * B;
        double S = 0.00292202 * R + 0.00975732 * G + 0.07145979 * B;
        // Any other number, such as 3, skips the projection, and the colour only passes through
        // the two matrices, which nearly cancel out.
        if (deficiency >= 0 && deficiency <= 2) {
            const double* k = p[deficiency];
            const double ratio = deficiency == 0 ? S / M : deficiency == 1 ? S / L : M / L;
            // Greys sit right at the threshold: for red = green = blue, S / M is 0.08413913 /
            // 0.12188395, about 0.69032. Both coefficient sets bring a * L + b * M + c * S close
            // to 0 for a grey, so either choice keeps it. For black the ratio is 0 / 0, the
            // comparison with NaN is false, and the second set yields 0.
            const bool first = ratio < k[6];
            const double a = first ? k[0] : k[3], b = first ? k[1] : k[4], c = first ? k[2] : k[5];
            if (deficiency == 0)
                L = -(b * M + c * S) / a;
            else if (deficiency == 1)
                M = -(a * L + c * S) / b;
            else
                S = -(a * L + b * M) / c;
        }
        return {inverse(30.830854 * L - 29.832659 * M + 1.610474 * S),
                inverse(-6.481468 * L + 17.715578 * M - 2.532642 * S),
                inverse(-0.375690 * L - 1.199062 * M + 14.273846 * S)};
    }
};

// Rows of `width` pixels 4 bytes each, padded by 3 pixels that must stay as they are.
struct Picture
{
    static constexpr int Pad = 3;
    int width, height;
    std::vector<uchar> bytes;

    Picture(int w, int h) : width(w), height(h), bytes(size_t(4 * (w + Pad) * h))
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uchar((i * 37 + i / 7) % 256);
    }
    int stride() const { return 4 * (width + Pad); }
    uchar* pixel(int x, int y) { return bytes.data() + y * stride() + 4 * x; }
    void convert() { DisplayColorblind_convert(bytes.data(), stride(), width, height); }
};

} // namespace

class TestColorblind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selection();
    void blackStaysBlackGreysStay_data();
    void blackStaysBlackGreysStay();
    void followsReferenceAndCache_data();
    void followsReferenceAndCache();
    void honoursStride();
};

void TestColorblind::initTestCase()
{
    QVERIFY(Init_DisplayColorblind());
}

void TestColorblind::selection()
{
    QCOMPARE(Get_DisplayColorblind(), deuteranopia);
    QVERIFY(Set_DisplayColorblind(tritanopia));
    QCOMPARE(Get_DisplayColorblind(), tritanopia);
}

void TestColorblind::blackStaysBlackGreysStay_data()
{
    QTest::addColumn<int>("deficiency");
    QTest::newRow("protanopia") << 0;
    QTest::newRow("deuteranopia") << 1;
    QTest::newRow("tritanopia") << 2;
    QTest::newRow("none (3)") << 3;
}

void TestColorblind::blackStaysBlackGreysStay()
{
    QFETCH(int, deficiency);
    Set_DisplayColorblind(deficiency);
    std::vector<uchar> greys(256 * 4);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            greys[size_t(4 * v + c)] = uchar(v);
    DisplayColorblind_convert(greys.data(), 256 * 4, 256, 1);
    QCOMPARE(greys[0] + greys[1] + greys[2], 0);
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(greys[size_t(4 * v + c)] - v) <= 1, qPrintable(QString::number(v)));
        QCOMPARE(int(greys[size_t(4 * v + 3)]), v); // alpha untouched
    }
}

void TestColorblind::followsReferenceAndCache_data()
{
    blackStaysBlackGreysStay_data();
}

void TestColorblind::followsReferenceAndCache()
{
    QFETCH(int, deficiency);
    static const Reference reference;
    // Selects a value that differs from the wanted one in every row, so the next call is a real
    // change too.
    Set_DisplayColorblind(deficiency == 0 ? 1 : 0); // a change empties the cache
    Set_DisplayColorblind(deficiency);
    Picture first(61, 40);
    const Picture source = first;
    first.convert();
    Picture second = source;
    second.convert(); // from the cache where the slot still holds the colour
    QVERIFY(first.bytes == second.bytes);
    int worst = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const uchar* in = source.bytes.data() + y * source.stride() + 4 * x;
            const uchar* out = first.pixel(x, y);
            // Pixels lie in memory as blue, green, red, alpha while Reference works red first,
            // hence in[2] here and out[2 - c] below.
            const auto expected = reference.convert(deficiency, in[2], in[1], in[0]);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(out[2 - c] - expected[size_t(c)]));
            if (deficiency == 3)
                for (int c = 0; c < 3; ++c)
                    QVERIFY(std::abs(out[c] - in[c]) <= 1);
        }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestColorblind::honoursStride()
{
    Set_DisplayColorblind(protanopia);
    // A row is 4 * (5 + 3) = 32 bytes, the last 12 of them padding. Pixel (4, 3) starts at byte 3
    // * 32 + 16 = 112, where the pattern gives blue 64, green 101 and red 138.
    Picture picture(5, 4);
    const Picture before = picture;
    picture.convert();
    for (int y = 0; y < picture.height; ++y)
        QVERIFY(memcmp(picture.pixel(picture.width, y), before.bytes.data() + y * before.stride() + 4 * before.width,
                       4 * Picture::Pad) == 0);
    // The last row was converted like the first: a red pixel there turns.
    QVERIFY(memcmp(picture.pixel(4, 3), before.bytes.data() + 3 * before.stride() + 16, 3) != 0);
}

QTEST_GUILESS_MAIN(TestColorblind)
#include "tst_colorblind.moc"
