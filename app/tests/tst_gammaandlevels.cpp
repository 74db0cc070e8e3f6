/*
 * Tests a black, white and gamma adjustment at three depths: the function that fills a table of
 * 256 entries, a bar with draggable handles, and the dialog joining spin boxes, bars, histogram
 * and target tables. Dialog tests change a box and read the outcome from the getters, the emitted
 * signals and the caller's tables. The histogram may be null, and both it and the tables are
 * declared before the dialog, which receives only their addresses. In threshold mode the start
 * levels arrive some time after construction, so tests that depend on them wait for the signal.
 */
#include "dockpages/gammaandlevels.h"
#include "dockpages/graybar.h"
#include "dockpages/histogramldr.h"
#include "histogram/imagehistogram.h"
#include "histogram/lookuptables.h"

#include <QImage>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A histogram counted at once over a picture of two greys, half and half.
struct CountedHistogram
{
    // The histogram is given a raw pointer to these pixels, so the picture is kept beside it;
    // declared first, it is also destroyed last.
    QImage picture;
    ImageHistogram histogram;
    CountedHistogram(int low, int high)
        : picture(64, 64, QImage::Format_RGB32)
    {
        // 32 columns of each grey, so 2048 pixels on either side of the threshold.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, x < 32 ? qRgb(low, low, low) : qRgb(high, high, high));
        histogram.setup(picture.constBits(), 64, 64, uint(picture.bytesPerLine()), true, false);
        histogram.calculate();
    }
};

// A hidden widget gets its resize event only when shown: the reset runs here instead.
void sizeBar(GrayBar& bar)
{
    // The size comes first because the reset places the handles by the width: white then stands at
    // 400.
    bar.resize(400, 22);
    bar.resetvalues();
}

// Presses without releasing, so that a test can read which handle was caught while the drag is
// still on.
void press(GrayBar& bar, int x, int y)
{
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, y));
}

} // namespace

// The levels dialog's curve, its handle bars and the loop box -> bar -> dialog -> box.
class tst_GammaAndLevels : public QObject
{
    Q_OBJECT
private slots:
    void curve_data();
    void curve();
    void dialogWritesTheThreeTables();
    void blackStaysBelowWhite();
    void gammaBoxAfterReset();
    void thresholdStart_data();
    void thresholdStart();
    void typedLevelsStick_data();
    void typedLevelsStick();
    void barPositions();
    void handleOverlap_data();
    void handleOverlap();
    void gammaRelease_data();
    void gammaRelease();
    void channelsAndClosing();
    void escapeSaysClosing();
};

void tst_GammaAndLevels::curve_data()
{
    QTest::addColumn<int>("blackIn");
    QTest::addColumn<int>("whiteIn");
    QTest::addColumn<double>("gamma");
    QTest::addColumn<int>("blackOut");
    QTest::addColumn<int>("whiteOut");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("entry");
    // Identity at the initial values.
    for (int level : {0, 1, 77, 128, 254, 255})
        QTest::addRow("identity %d", level) << 0 << 255 << 1.0 << 0 << 255 << level << level;
    // Gamma 2: trunc(255 * sqrt(i / 255)) in single precision.
    const int sqrtRows[][2] = {{1, 15}, {64, 127}, {127, 179}, {128, 180}, {200, 225}, {255, 255}};
    // The exponent is 1 / gamma. Level 64: 64 / 255 is 0.251, its root 0.501, times 255 is 127.75,
    // cut to 127.
    for (const auto& row : sqrtRows)
        QTest::addRow("gamma 2 level %d", row[0]) << 0 << 255 << 2.0 << 0 << 255 << row[0] << row[1];
    QTest::newRow("black 10 gamma 1.5 below") << 10 << 255 << 1.5 << 0 << 255 << 9 << 0;
    // Clipped below the black input: black output, not the line continued (41).
    QTest::newRow("black 10 gamma 1 out 50") << 10 << 255 << 1.0 << 50 << 255 << 0 << 50;
    // The negative quotient with a whole exponent no longer comes back above 0.
    QTest::newRow("black 100 gamma 0.5 level 0") << 100 << 255 << 0.5 << 0 << 255 << 0 << 0;
    // Unclipped, -100 / 155 squared and multiplied by 255 would be about 106 at level 0. Level 99
    // lies right beside the black input and has to give 0 as well.
    QTest::newRow("black 100 gamma 0.5 level 99") << 100 << 255 << 0.5 << 0 << 255 << 99 << 0;
    // Above the white input the curve stops at the white output.
    QTest::newRow("white 200 out 180 level 250") << 0 << 200 << 1.0 << 0 << 180 << 250 << 180;
    // 128 / 255 to the power 0.1 is about 0.933, so the middle rises to about 238.
    QTest::newRow("gamma 10 middle") << 0 << 255 << 10.0 << 0 << 255 << 128
                                     << int(std::pow(128.0f / 255.0f, 0.1f) * 255.0f);
    // The opposite end: the power 10 leaves about 0.001, and times 255 that is cut to 0.
    QTest::newRow("gamma 0.1 middle") << 0 << 255 << 0.1 << 0 << 255 << 128
                                      << int(std::pow(128.0f / 255.0f, 10.0f) * 255.0f);
}

void tst_GammaAndLevels::curve()
{
    QFETCH(int, blackIn);
    QFETCH(int, whiteIn);
    QFETCH(double, gamma);
    QFETCH(int, blackOut);
    QFETCH(int, whiteOut);
    QFETCH(int, level);
    QFETCH(int, entry);
    qint32 table[256];
    // The cast puts gamma into the single precision for which the expected entries were worked
    // out.
    GammaAndLevels::transferCurve(blackIn, whiteIn, float(gamma), blackOut, whiteOut, table);
    QCOMPARE(table[level], entry);
    // Each row also checks the whole table, so an entry beyond the output levels shows up even
    // where no row names its level. qMin and qMax let the check hold for swapped outputs too.
    for (int i = 0; i < 256; ++i)
        QVERIFY(table[i] >= qMin(blackOut, whiteOut) && table[i] <= qMax(blackOut, whiteOut));
}

void tst_GammaAndLevels::dialogWritesTheThreeTables()
{
    IPPLUTS target;
    LUTreset(&target);
    GammaAndLevels dialog(nullptr, nullptr, 0, 2, 0, &target);
    QSignalSpy refreshed(&dialog, &GammaAndLevels::LUTrefreshed);
    dialog.gamma_spinbox->setValue(2.0);
    // One change in the box gives one refresh: the value coming back to the box must not set off a
    // second.
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(refreshed.first().first().value<int*>(), reinterpret_cast<int*>(target.tables[2]));
    // Tables 0, 2 and 4 receive the same curve; 127 at level 64 is the gamma 2 value from the
    // curve rows.
    for (int table : {0, 2, 4})
        QCOMPARE(target.tables[table][64], 127);
    QCOMPARE(dialog.gamma(), 2.0f);
    // Output levels through their bar.
    dialog.white_out_spinbox->setValue(180);
    QCOMPARE(dialog.whiteOut(), 180);
    // Gamma is still 2, but at level 255 the quotient is 1 and any power of it stays 1, so the
    // entry equals the white output.
    QCOMPARE(target.tables[0][255], 180);
}

void tst_GammaAndLevels::blackStaysBelowWhite()
{
    IPPLUTS target;
    GammaAndLevels dialog(nullptr, nullptr, 0, 2, 0, &target);
    QSignalSpy band(&dialog, &GammaAndLevels::TRESHChanged);
    dialog.white_in_spinbox->setValue(120);
    // White is at 120, so 200 is cut to 120 - 1 = 119. Setting black before white would leave
    // nothing to cut.
    dialog.black_in_spinbox->setValue(200);
    QCOMPARE(dialog.blackIn(), 119);
    // The box has to show the level in force, not the 200 put into it.
    QCOMPARE(dialog.black_in_spinbox->value(), 119);
    // The signal carries black and white together, after the limit has been applied.
    QCOMPARE(band.last(), (QList<QVariant>{119, 120}));
    // The same rule from the other side: black holds 119, so white can go no lower than 120.
    dialog.white_in_spinbox->setValue(50);
    QCOMPARE(dialog.whiteIn(), 120);
    QCOMPARE(dialog.white_in_spinbox->value(), 120);
    // A real picture, not black.
    QCOMPARE(target.tables[0][255], 255);
    // Even with the inputs only one level apart the table still runs from 0 to 255.
    QCOMPARE(target.tables[0][0], 0);
}

void tst_GammaAndLevels::gammaBoxAfterReset()
{
    // Reset with the gamma box already at 1: no echo, so the operator's next gamma counts.
    IPPLUTS target;
    GammaAndLevels dialog(nullptr, nullptr, 0, 2, 0, &target);
    dialog.resetValues();
    // Were this flag still set, the next gamma from the bar would be swallowed and the value below
    // would not arrive.
    QVERIFY(!dialog.inputBar()->suppressGamma());
    dialog.gamma_spinbox->setValue(2.5);
    QCOMPARE(dialog.gamma(), 2.5f);
    // The same after FitIn, which sets no gamma.
    CountedHistogram counted(40, 200);
    GammaAndLevels fitted(nullptr, &counted.histogram, 0, 2, 0, &target);
    // A histogram is needed here, which is why this second dialog gets one while the first has
    // null.
    fitted.setValuesFromHistogram();
    QVERIFY(!fitted.inputBar()->suppressGamma());
    fitted.gamma_spinbox->setValue(0.5);
    QCOMPARE(fitted.gamma(), 0.5f);
}

void tst_GammaAndLevels::thresholdStart_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("last threshold above 80") << 120 << 220;
    QTest::newRow("last threshold below 80") << 10 << 60;
}

void tst_GammaAndLevels::thresholdStart()
{
    QFETCH(int, low);
    QFETCH(int, high);
    CountedHistogram counted(low, high);
    // The expectation comes from the same counted histogram over the full range, not from a number
    // written into the test.
    const int last = counted.histogram.getThresholdOTSU(0, 255);
    IPPLUTS target;
    // The fifth argument selects the mode: 1 is the threshold, 0 the levels.
    GammaAndLevels dialog(nullptr, &counted.histogram, 0, 2, 1, &target);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("tresh_Levels"));
    // A threshold uses only the input levels, so the output bar and its box are switched off.
    QVERIFY(!dialog.outputBar()->isEnabled());
    QVERIFY(!dialog.black_out_spinbox->isEnabled());
    QSignalSpy band(&dialog, &GammaAndLevels::TRESHChanged);
    // The start levels come after the constructor has returned, so a spy connected only now still
    // sees them; up to 30 seconds are allowed.
    QVERIFY(band.wait(30000));
    // Black starts at the found threshold but no higher than 80: greys 120 and 220 give 80, greys
    // 10 and 60 give the threshold itself. White starts at 255.
    QCOMPARE(band.last(), (QList<QVariant>{qMin(80, last), 255}));
}

void tst_GammaAndLevels::typedLevelsStick_data()
{
    QTest::addColumn<int>("mode");
    // Holds the object name by which the test finds the box in the dialog.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("black");
    QTest::addColumn<int>("white");
    // The threshold starts with black at 80: "1" and "14" alone would be clamped to 81.
    QTest::newRow("threshold clip white 140") << 1 << "white_in_spinbox" << "140" << 80 << 140;
    // Black is at 0 here, so a level as low as 9 is within reach of white.
    QTest::newRow("levels clip white 9") << 0 << "white_in_spinbox" << "9" << 0 << 9;
    QTest::newRow("levels clip black 200") << 0 << "black_in_spinbox" << "200" << 200 << 255;
}

// Typed into the real dialog as an operator does: the finished number is the one that counts.
void tst_GammaAndLevels::typedLevelsStick()
{
    QFETCH(int, mode);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, black);
    QFETCH(int, white);
    // A counted picture, so that FitIn, pressed by mistake, would set other levels.
    CountedHistogram counted(120, 220);
    // A condition for the threshold row: with a lower result black would not start at the 80
    // expected below.
    QVERIFY(counted.histogram.getThresholdOTSU(0, 255) > 80);
    IPPLUTS target;
    GammaAndLevels dialog(nullptr, &counted.histogram, 0, 2, mode, &target);
    QSignalSpy band(&dialog, &GammaAndLevels::TRESHChanged);
    dialog.show();
    dialog.activateWindow();
    // Key events need an active window; being visible is not enough for the box to take the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (mode == 1)
        QTRY_VERIFY_WITH_TIMEOUT(!band.isEmpty(), 30000);  // the threshold's own start values first
    QCOMPARE(dialog.blackIn(), mode == 1 ? 80 : 0);
    auto* spin = dialog.findChild<QSpinBox*>(box);
    QVERIFY(spin);
    // A third of the way across hits the text field and not the arrow buttons, which would step
    // the value.
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 3, spin->height() / 2));
    QTRY_VERIFY(spin->hasFocus());
    // Selects the old number, so that the typed digits replace it instead of joining it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, typed);
    // While typing, nothing may rewrite the text: a limit applied after each digit would change
    // 140 on the way.
    QCOMPARE(spin->text(), typed);
    // Return finishes the entry, but in a QDialog it can also press a default button; the levels
    // are therefore checked after it.
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->value(), typed.toInt());
    QCOMPARE(dialog.blackIn(), black);
    QCOMPARE(dialog.whiteIn(), white);
    QCOMPARE(band.last(), (QList<QVariant>{black, white}));
}

void tst_GammaAndLevels::barPositions()
{
    GrayBar bar(nullptr, false);
    sizeBar(bar);
    QCOMPARE(bar.whitePosition(), 400);
    QSignalSpy black(&bar, &GrayBar::black_changed);
    bar.changeBlack(128);
    // 128 * 400 / 255 is 200.78, cut to pixel 200.
    QCOMPARE(bar.blackPosition(), 200);
    QCOMPARE(black.last().first().toInt(), 128);
    // A release of the black handle at 200 reads back as 127.
    press(bar, 200, 15);
    QCOMPARE(bar.dragState(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(200, 15));
    // The way back is cut too: 200 * 255 / 400 is 127.5, giving 127. Pressing and releasing
    // without a move can thus lower a level by one.
    QCOMPARE(black.last().first().toInt(), 127);
    QCOMPARE(bar.dragState(), 0);
}

void tst_GammaAndLevels::handleOverlap_data()
{
    // Levels on a bar 400 px wide: 64 sits at 100, 65 at 101, 2 at 3.
    QTest::addColumn<int>("blackLevel");
    QTest::addColumn<int>("whiteLevel");
    QTest::addColumn<bool>("gammaHidden");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("drag");
    // Both handles are within reach of x = 100, and black wins.
    QTest::newRow("overlap, black moved: black") << 64 << 65 << false << 100 << 1;
    // Black at 0 gives way, so that white can still be pulled out from under it.
    QTest::newRow("overlap, black at 0: white") << 0 << 2 << false << 1 << 3;
    // With black at 0 and white at 400 the gamma handle stands midway, at 200.
    QTest::newRow("gamma zone") << 0 << 255 << false << 200 << 2;
    // The same press as in the row above, but without a gamma handle it must catch nothing.
    QTest::newRow("output bar gamma zone: nothing") << 0 << 255 << true << 200 << 0;
    QTest::newRow("empty place") << 0 << 255 << false << 100 << 0;
}

void tst_GammaAndLevels::handleOverlap()
{
    QFETCH(int, blackLevel);
    QFETCH(int, whiteLevel);
    QFETCH(bool, gammaHidden);
    QFETCH(int, x);
    QFETCH(int, drag);
    GrayBar bar(nullptr, gammaHidden);
    sizeBar(bar);
    // White is set first, so black is the handle moved last.
    bar.changeWhite(whiteLevel);
    bar.changeBlack(blackLevel);
    // Guards the table itself: a row with black above 0 must place the handles at most 9 pixels
    // apart, or it would not test an overlap.
    QVERIFY(qAbs(bar.whitePosition() - bar.blackPosition()) <= 9 || blackLevel == 0);
    press(bar, x, 15);
    QCOMPARE(bar.dragState(), drag);
}

void tst_GammaAndLevels::gammaRelease_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<double>("gamma");
    // Between handles at 0 and 400 the middle is neutral; towards black gamma grows to 10, towards
    // white it falls to 0.1.
    QTest::newRow("middle") << 200 << 1.0;
    QTest::newRow("at black") << 0 << 10.0;
    QTest::newRow("at white") << 400 << 0.1;
}

void tst_GammaAndLevels::gammaRelease()
{
    QFETCH(int, x);
    QFETCH(double, gamma);
    GrayBar bar(nullptr, false);
    sizeBar(bar);
    QSignalSpy spy(&bar, &GrayBar::gamma_changed);
    // The press has to land on the gamma handle at its resting place, otherwise the move below
    // would drag nothing.
    press(bar, 200, 15);
    QCOMPARE(bar.dragState(), 2);
    QTest::mouseMove(&bar, QPoint(x, 15));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, 15));
    // Press, move and release together give a single signal.
    QCOMPARE(spy.size(), 1);
    // The tolerance grows with the expected value, because results run from 0.1 to 10.
    QVERIFY(qAbs(spy.first().first().toDouble() - gamma) < 1e-5 * gamma);
}

void tst_GammaAndLevels::channelsAndClosing()
{
    CountedHistogram counted(40, 200);
    IPPLUTS target;
    // Held by pointer so that the test can destroy the dialog while the spy on it is still alive.
    auto dialog = std::make_unique<GammaAndLevels>(nullptr, &counted.histogram, 0, 2, 0, &target);
    QCOMPARE(dialog->ChannelComboBox->count(), 5);
    dialog->ChannelComboBox->setCurrentIndex(1);
    // The position in the box is not the channel number: entry 1 selects channel 3, while entry 4
    // happens to select channel 4.
    QCOMPARE(dialog->histogramView()->channel(), 3);
    dialog->ChannelComboBox->setCurrentIndex(4);
    QCOMPARE(dialog->histogramView()->channel(), 4);
    QVERIFY(!dialog->FrequenceSpinBox->isEnabled());
    QSignalSpy closing(dialog.get(), &GammaAndLevels::closing);
    dialog->okButton->click();
    QCOMPARE(closing.size(), 1);
    dialog.reset();
    // Destroying the dialog emits closing again after OK already did, so a receiver has to cope
    // with hearing it twice.
    QCOMPARE(closing.size(), 2);
}

// Escape closes the dialog as OK does: the Tools page hears of it (it offers Cancel after a
// threshold and opens the dialog again next time), where before it kept a hidden dialog for good.
void tst_GammaAndLevels::escapeSaysClosing()
{
    IPPLUTS target;
    LUTreset(&target);
    GammaAndLevels dialog(nullptr, nullptr, 0, 2, 1, &target);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy closing(&dialog, &GammaAndLevels::closing);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Counted while the dialog still exists, since its destructor would add another signal.
    QCOMPARE(closing.size(), 1);
    QVERIFY(!dialog.isVisible());
}

// Widgets need the QApplication that this macro creates before the tests run.
QTEST_MAIN(tst_GammaAndLevels)
#include "tst_gammaandlevels.moc"
