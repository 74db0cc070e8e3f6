/*
 * Checks an automatic gain and exposure controller by driving it through its public setters and
 * comparing the values it ends up with. Most of the coverage is a table: each row gives a starting
 * state and one measured level, a shared helper puts a fresh controller into that state, and a
 * single Calculate call must give the tabled gain and exposure. The other tests cover what one
 * step cannot show: untouched defaults, limit setters that move the current value, a threshold
 * setter that recalculates, change flags that outlast a call, and results that stay finite under
 * random settings.
 */
#include "automaticlevelcontrol.h"

#include <QTest>

#include <cmath>
#include <random>

// Expected rows come from alc_reference.py, which works the law out on its own.
class tst_AutomaticLevelControl : public QObject {
  Q_OBJECT
private slots:
  // Qt Test pairs the two by name: it runs oneStep_data first to fill the table, then calls
  // oneStep once for each row. Renaming one without the other breaks that link.
  void oneStep_data();
  void oneStep();
  void defaultObjectStaysPut();
  void limitSettersPullTheValueIn();
  void unchangedThresholdRecalculates();
  void currentSettersClearTheChange();
  void randomSettingsStayFinite();
};

// The rows follow from the relative error e = (setPoint - level) / setPoint. With set point 128,
// level 64 gives e = 0.5 (dark), 192 gives -0.5 (bright) and 128 gives 0 (band). A plain gain step
// is KGain * e, and a plain exposure step is KExposure * log2(exposure) * e, using the exposure
// before the step. The type decides which of the two moves and by what share of e.
void tst_AutomaticLevelControl::oneStep_data()
{
  // The column order here is the order of the << values in every row, and each streamed value must
  // have its column's exact type. That is why the rows write 0.1 for the double threshold but
  // 64.0f for the float columns.
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("setPoint");
  QTest::addColumn<double>("threshold");
  QTest::addColumn<float>("level");
  QTest::addColumn<float>("minGain");
  QTest::addColumn<float>("maxGain");
  QTest::addColumn<float>("gain");
  QTest::addColumn<float>("minExposure");
  QTest::addColumn<float>("maxExposure");
  QTest::addColumn<float>("exposure");
  QTest::addColumn<bool>("changed");
  QTest::addColumn<float>("newGain");
  QTest::addColumn<float>("newExposure");

  // Type 0 lowers gain while it lengthens exposure. In the dark, exposure gets twice the error and
  // gain gives back half of it: 5000 + 100 * 12.2877 * 1.0 = 6228.77, and 4 - 0.5 * 0.25 = 3.875.
  QTest::newRow("type 0 dark free") << 0 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.875f << 6228.77099609375f;
  // With gain already at its minimum there is nothing to give back, so exposure takes just the
  // plain step: 5000 + 100 * 12.2877 * 0.5 = 5614.39.
  QTest::newRow("type 0 dark gain at min") << 0 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 5614.3857421875f;
  QTest::newRow("type 0 dark gain at max") << 0 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 15.875f << 6228.77099609375f;
  QTest::newRow("type 0 dark expo at min") << 0 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.875f << 764.3856201171875f;
  // Exposure cannot grow past its maximum, so gain takes the plain step upwards instead: 4 + 0.5 *
  // 0.5 = 4.25.
  QTest::newRow("type 0 dark expo at max") << 0 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.25f << 50000.0f;
  // The crossed rows have each minimum above its maximum, so a value can count as being at both
  // limits at once. Gain 6 is below its minimum 8, which sends the step to exposure, and the
  // result lands on 6000, the minimum. A value that moves therefore ends at the minimum when the
  // limits contradict each other.
  QTest::newRow("type 0 dark crossed") << 0 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  // When too bright, type 0 cuts gain first, 4 - 0.25 = 3.75, and leaves exposure alone. Only when
  // gain is at its minimum, as in the next row, does exposure shrink, by 614.39.
  QTest::newRow("type 0 bright free") << 0 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.75f << 5000.0f;
  QTest::newRow("type 0 bright gain at min") << 0 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 4385.6142578125f;
  QTest::newRow("type 0 bright gain at max") << 0 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 15.75f << 5000.0f;
  QTest::newRow("type 0 bright expo at min") << 0 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.75f << 100.0f;
  QTest::newRow("type 0 bright expo at max") << 0 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 3.75f << 50000.0f;
  QTest::newRow("type 0 bright crossed") << 0 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  // Even inside the band type 0 keeps trading gain for exposure, with a fixed share of 0.1 in
  // place of e: gain 4 - 0.5 * 0.1 = 3.95 and exposure 5000 + 100 * 12.2877 * 0.1 = 5122.88.
  QTest::newRow("type 0 band free") << 0 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.950000047683716f << 5122.876953125f;
  // The trade needs room on both sides. With gain at its minimum, or exposure at its maximum three
  // rows below, neither value moves and Calculate returns false.
  QTest::newRow("type 0 band gain at min") << 0 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 0 band gain at max") << 0 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 15.949999809265137f << 5122.876953125f;
  QTest::newRow("type 0 band expo at min") << 0 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.950000047683716f << 166.43856811523438f;
  QTest::newRow("type 0 band expo at max") << 0 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  // Nothing moves here, so gain 6 and exposure 5000 stay outside their crossed limits. Calculate
  // clamps what it steps; it does not repair a value it leaves alone.
  QTest::newRow("type 0 band crossed") << 0 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // Type 1 mirrors type 0 and favours short exposure. In the dark, gain gets twice the error, 4 +
  // 0.5 * 1.0 = 4.5, and exposure gives back half, 5000 - 100 * 12.2877 * 0.25 = 4692.81.
  QTest::newRow("type 1 dark free") << 1 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.5f << 4692.80712890625f;
  QTest::newRow("type 1 dark gain at min") << 1 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.5f << 4692.80712890625f;
  // At maximum gain the plain step goes to exposure. With exposure at its minimum, in the next
  // row, gain takes the plain step instead and reaches 4.25, not 4.5.
  QTest::newRow("type 1 dark gain at max") << 1 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 5614.3857421875f;
  QTest::newRow("type 1 dark expo at min") << 1 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 4.25f << 100.0f;
  QTest::newRow("type 1 dark expo at max") << 1 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.5f << 49609.7578125f;
  // Both fallbacks would apply here, since gain 6 is above its maximum 4 and exposure 5000 is
  // below its minimum 6000. The exposure check comes first: gain moves and is clamped to 8, while
  // exposure stays at 5000.
  QTest::newRow("type 1 dark crossed") << 1 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  // When too bright, type 1 shortens exposure first, to 5000 - 614.39 = 4385.61, and cuts gain
  // only once exposure is at its minimum.
  QTest::newRow("type 1 bright free") << 1 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 4385.6142578125f;
  QTest::newRow("type 1 bright gain at min") << 1 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 4385.6142578125f;
  QTest::newRow("type 1 bright gain at max") << 1 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 4385.6142578125f;
  QTest::newRow("type 1 bright expo at min") << 1 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.75f << 100.0f;
  QTest::newRow("type 1 bright expo at max") << 1 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.0f << 49219.51953125f;
  QTest::newRow("type 1 bright crossed") << 1 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  // The band trade of type 1 runs the other way: gain rises by 0.05 and exposure falls by 122.88.
  // It stops when gain is at its maximum or exposure at its minimum.
  QTest::newRow("type 1 band free") << 1 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.050000190734863f << 4877.123046875f;
  QTest::newRow("type 1 band gain at min") << 1 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0499999523162842f << 4877.123046875f;
  QTest::newRow("type 1 band gain at max") << 1 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 1 band expo at min") << 1 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 1 band expo at max") << 1 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.050000190734863f << 49843.90234375f;
  QTest::newRow("type 1 band crossed") << 1 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // Type 2 moves gain first in both directions and turns to exposure only when gain is at the
  // limit it would have to cross. Inside the band it does nothing, unlike types 0 and 1.
  QTest::newRow("type 2 dark free") << 2 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.25f << 5000.0f;
  QTest::newRow("type 2 dark gain at min") << 2 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.25f << 5000.0f;
  QTest::newRow("type 2 dark gain at max") << 2 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 5614.3857421875f;
  QTest::newRow("type 2 dark expo at min") << 2 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 4.25f << 100.0f;
  QTest::newRow("type 2 dark expo at max") << 2 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.25f << 50000.0f;
  QTest::newRow("type 2 dark crossed") << 2 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  QTest::newRow("type 2 bright free") << 2 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.75f << 5000.0f;
  QTest::newRow("type 2 bright gain at min") << 2 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 4385.6142578125f;
  QTest::newRow("type 2 bright gain at max") << 2 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 15.75f << 5000.0f;
  QTest::newRow("type 2 bright expo at min") << 2 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.75f << 100.0f;
  QTest::newRow("type 2 bright expo at max") << 2 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 3.75f << 50000.0f;
  QTest::newRow("type 2 bright crossed") << 2 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  QTest::newRow("type 2 band free") << 2 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  QTest::newRow("type 2 band gain at min") << 2 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 2 band gain at max") << 2 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 2 band expo at min") << 2 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 2 band expo at max") << 2 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  QTest::newRow("type 2 band crossed") << 2 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // Type 3 is type 2 with the roles swapped: exposure moves first, and gain steps in when exposure
  // has reached the limit in that direction. Exposure 50000 in the dark gives gain 4.25, and
  // exposure 100 in the light gives 3.75.
  QTest::newRow("type 3 dark free") << 3 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 5614.3857421875f;
  QTest::newRow("type 3 dark gain at min") << 3 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 5614.3857421875f;
  QTest::newRow("type 3 dark gain at max") << 3 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 5614.3857421875f;
  QTest::newRow("type 3 dark expo at min") << 3 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 4.0f << 432.19281005859375f;
  QTest::newRow("type 3 dark expo at max") << 3 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.25f << 50000.0f;
  QTest::newRow("type 3 dark crossed") << 3 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  QTest::newRow("type 3 bright free") << 3 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 4385.6142578125f;
  QTest::newRow("type 3 bright gain at min") << 3 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 4385.6142578125f;
  QTest::newRow("type 3 bright gain at max") << 3 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 4385.6142578125f;
  QTest::newRow("type 3 bright expo at min") << 3 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.75f << 100.0f;
  QTest::newRow("type 3 bright expo at max") << 3 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.0f << 49219.51953125f;
  QTest::newRow("type 3 bright crossed") << 3 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  QTest::newRow("type 3 band free") << 3 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  QTest::newRow("type 3 band gain at min") << 3 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 3 band gain at max") << 3 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 3 band expo at min") << 3 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 3 band expo at max") << 3 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  QTest::newRow("type 3 band crossed") << 3 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // Type 4 moves gain alone. Two rows below, gain is at its maximum in the dark, so the step is
  // lost and Calculate returns false instead of falling back on exposure as type 2 does.
  QTest::newRow("type 4 dark free") << 4 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.25f << 5000.0f;
  QTest::newRow("type 4 dark gain at min") << 4 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.25f << 5000.0f;
  QTest::newRow("type 4 dark gain at max") << 4 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 4 dark expo at min") << 4 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 4.25f << 100.0f;
  QTest::newRow("type 4 dark expo at max") << 4 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.25f << 50000.0f;
  QTest::newRow("type 4 dark crossed") << 4 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  QTest::newRow("type 4 bright free") << 4 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.75f << 5000.0f;
  QTest::newRow("type 4 bright gain at min") << 4 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 4 bright gain at max") << 4 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 15.75f << 5000.0f;
  QTest::newRow("type 4 bright expo at min") << 4 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 3.75f << 100.0f;
  QTest::newRow("type 4 bright expo at max") << 4 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 3.75f << 50000.0f;
  QTest::newRow("type 4 bright crossed") << 4 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 8.0f << 5000.0f;
  QTest::newRow("type 4 band free") << 4 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  QTest::newRow("type 4 band gain at min") << 4 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 4 band gain at max") << 4 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 4 band expo at min") << 4 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 4 band expo at max") << 4 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  QTest::newRow("type 4 band crossed") << 4 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // Type 5 moves exposure alone. At maximum exposure in the dark, or minimum exposure in the
  // light, nothing changes and gain stays at 4.
  QTest::newRow("type 5 dark free") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 5614.3857421875f;
  QTest::newRow("type 5 dark gain at min") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 5614.3857421875f;
  QTest::newRow("type 5 dark gain at max") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 5614.3857421875f;
  QTest::newRow("type 5 dark expo at min") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << true << 4.0f << 432.19281005859375f;
  QTest::newRow("type 5 dark expo at max") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  QTest::newRow("type 5 dark crossed") << 5 << 128 << 0.1 << 64.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  QTest::newRow("type 5 bright free") << 5 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 4385.6142578125f;
  QTest::newRow("type 5 bright gain at min") << 5 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << true << 1.0f << 4385.6142578125f;
  QTest::newRow("type 5 bright gain at max") << 5 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << true << 16.0f << 4385.6142578125f;
  QTest::newRow("type 5 bright expo at min") << 5 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 5 bright expo at max") << 5 << 128 << 0.1 << 192.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << true << 4.0f << 49219.51953125f;
  QTest::newRow("type 5 bright crossed") << 5 << 128 << 0.1 << 192.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << true << 6.0f << 6000.0f;
  QTest::newRow("type 5 band free") << 5 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  QTest::newRow("type 5 band gain at min") << 5 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 1.0f << 100.0f << 50000.0f << 5000.0f << false << 1.0f << 5000.0f;
  QTest::newRow("type 5 band gain at max") << 5 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 16.0f << 100.0f << 50000.0f << 5000.0f << false << 16.0f << 5000.0f;
  QTest::newRow("type 5 band expo at min") << 5 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 100.0f << false << 4.0f << 100.0f;
  QTest::newRow("type 5 band expo at max") << 5 << 128 << 0.1 << 128.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 50000.0f << false << 4.0f << 50000.0f;
  QTest::newRow("type 5 band crossed") << 5 << 128 << 0.1 << 128.0f << 8.0f << 4.0f << 6.0f << 6000.0f << 3000.0f << 5000.0f << false << 6.0f << 5000.0f;
  // The band includes its edges: (100 - 75) / 100 is exactly the threshold 0.25 and no step
  // follows. Both numbers are exact in binary, so rounding cannot tip the comparison. The next row
  // checks the negative edge.
  QTest::newRow("e = +T is in the band") << 2 << 100 << 0.25 << 75.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  QTest::newRow("e = -T is in the band") << 3 << 100 << 0.25 << 125.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
  // The threshold is 0.25 here, yet the trade is the same 0.05 of gain and 122.88 of exposure as
  // at threshold 0.1. The threshold sets the width of the band, not the size of the trade.
  QTest::newRow("type 0 e = T trades") << 0 << 100 << 0.25 << 75.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 3.950000047683716f << 5122.876953125f;
  // Dividing by a set point of 0 would be undefined. Counted as 1, with level 0, it gives e = 1
  // and a step of 100 * 12.2877 * 1 = 1228.77.
  QTest::newRow("set point 0 counts as 1") << 5 << 0 << 0.1 << 0.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << true << 4.0f << 6228.77099609375f;
  // In these four rows the log2 factor counts as 1, so each step is 100 * 1 * 0.5 = 50. Without
  // that floor, log2 would be minus infinity at 0, zero at 1 (exposure would never leave it),
  // negative at 0.5 (a dark image would get darker) and undefined at -3.
  QTest::newRow("exposure 0 steps from base 1") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 0.0f << 50000.0f << 0.0f << true << 4.0f << 50.0f;
  QTest::newRow("exposure 1 moves") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 0.0f << 50000.0f << 1.0f << true << 4.0f << 51.0f;
  QTest::newRow("exposure 0.5 brightens") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 0.0f << 50000.0f << 0.5f << true << 4.0f << 50.5f;
  // The minimum is lowered to -10 so that -3 lies within the limits and the result shows the step
  // alone: -3 + 50 = 47.
  QTest::newRow("exposure -3 brightens") << 5 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << -10.0f << 50000.0f << -3.0f << true << 4.0f << 47.0f;
  // A type outside 0 to 5 must leave both values alone, even with a clear error of 0.5.
  QTest::newRow("unknown type") << 6 << 128 << 0.1 << 64.0f << 1.0f << 16.0f << 4.0f << 100.0f << 50000.0f << 5000.0f << false << 4.0f << 5000.0f;
}

// Limits first, then the values: the limit setters pull the current value in.
static void configure(AutomaticLevelControl &alc, int type, int setPoint, double threshold, float minGain,
                      float maxGain, float gain, float minExposure, float maxExposure, float exposure)
{
  // The expected values in the table are computed for exactly these two factors, so changing
  // either one means recomputing the rows.
  alc.SetKGain(0.5);
  alc.SetKExposure(100);
  alc.SetMaxGain(maxGain);
  alc.SetMinGain(minGain);
  alc.SetMaxExposure(maxExposure);
  alc.SetMinExposure(minExposure);
  alc.SetCurrentGain(gain);
  alc.SetCurrentExposure(exposure);
  alc.SetThreshold(threshold);
  alc.SetSetpoint(setPoint);
  alc.SetALCType(EALCType(type));
  // Set a second time because a setter above may already have taken a step; SetThreshold, for one,
  // recalculates. This restores the row's starting values and clears any change left over from the
  // setup, so that the flags read later belong to the one Calculate call.
  alc.SetCurrentGain(gain);
  alc.SetCurrentExposure(exposure);
}

void tst_AutomaticLevelControl::oneStep()
{
  // Each name and type must match a column declared in oneStep_data, since QFETCH looks the value
  // up by variable name.
  QFETCH(int, type);
  QFETCH(int, setPoint);
  QFETCH(double, threshold);
  QFETCH(float, level);
  QFETCH(float, minGain);
  QFETCH(float, maxGain);
  QFETCH(float, gain);
  QFETCH(float, minExposure);
  QFETCH(float, maxExposure);
  QFETCH(float, exposure);
  QFETCH(bool, changed);
  QFETCH(float, newGain);
  QFETCH(float, newExposure);

  AutomaticLevelControl alc;
  configure(alc, type, setPoint, threshold, minGain, maxGain, gain, minExposure, maxExposure, exposure);
  // Calculate comes before the getters because it makes the step they report. Its result says
  // whether this call moved gain or exposure, so rows with false repeat their starting values.
  QCOMPARE(alc.Calculate(level), changed);
  // Exact: the law's arithmetic is fixed, so any difference is a fault.
  QCOMPARE(alc.GetCurrentGain(), newGain);
  QCOMPARE(alc.GetCurrentExposure(), newExposure);
  // The two flags are separate: a row that moves only gain must leave the exposure flag clear, and
  // the other way round.
  QCOMPARE(alc.IsGainChanged(), newGain != gain);
  QCOMPARE(alc.IsExposureChanged(), newExposure != exposure);
  // The previous gain is checked only when gain moved, because without a move the row says nothing
  // about what it should hold.
  if (newGain != gain)
    QCOMPARE(alc.GetPrevGain(), gain);
}

// A controller with nothing configured must not react, even to level 0. Its exposure starts at 0,
// where a bare log2 would give minus infinity, so this also guards the first call on a fresh
// object.
void tst_AutomaticLevelControl::defaultObjectStaysPut()
{
  AutomaticLevelControl alc;
  QVERIFY(!alc.Calculate(0));
  QCOMPARE(alc.GetCurrentGain(), 0.f);
  QCOMPARE(alc.GetCurrentExposure(), 0.f);
  QVERIFY(std::isfinite(alc.GetCurrentExposure()));
}

void tst_AutomaticLevelControl::limitSettersPullTheValueIn()
{
  AutomaticLevelControl alc;
  alc.SetCurrentExposure(5000);
  // A limit setter returns true when it had to move the current value. It records that as a
  // change, with the old value 5000 kept as the previous one.
  QVERIFY(alc.SetMaxExposure(3000));
  QCOMPARE(alc.GetCurrentExposure(), 3000.f);
  QVERIFY(alc.IsExposureChanged());
  QCOMPARE(alc.GetPrevExposure(), 5000.f);
  // 3000 already lies above the new minimum, so nothing moves and the setter returns false.
  QVERIFY(!alc.SetMinExposure(100));
  QCOMPARE(alc.GetCurrentExposure(), 3000.f);
  // Gain is still at its default 0, so a minimum of 2 lifts it to 2. The maximum of 8 below then
  // has nothing to pull in.
  QVERIFY(alc.SetMinGain(2));
  QCOMPARE(alc.GetCurrentGain(), 2.f);
  QVERIFY(!alc.SetMaxGain(8));
}

// SetThreshold is not a plain setter: it runs a step with the last measured level, even when the
// threshold is the same as before. Adding an early return for an equal value would break this
// test.
void tst_AutomaticLevelControl::unchangedThresholdRecalculates()
{
  AutomaticLevelControl alc;
  configure(alc, ALC_GainOnly, 128, 0.1, 1, 16, 4, 100, 50000, 5000);
  alc.SetCurrentGain(4);
  QVERIFY(alc.Calculate(64)); // 4 + 0.5 * 0.5
  QCOMPARE(alc.GetCurrentGain(), 4.25f);
  QVERIFY(alc.SetThreshold(0.1)); // same value, same level: one more step
  QCOMPARE(alc.GetCurrentGain(), 4.5f);
  // The remembered level 64 still gives e = 0.5, which is within 0.6, so the recalculation makes
  // no step and returns false.
  QVERIFY(!alc.SetThreshold(0.6)); // now inside the band
  QCOMPARE(alc.GetCurrentGain(), 4.5f);
}

void tst_AutomaticLevelControl::currentSettersClearTheChange()
{
  AutomaticLevelControl alc;
  configure(alc, ALC_ExposureOnly, 128, 0.1, 1, 16, 4, 100, 50000, 5000);
  // e = (128 - 200) / 128 = -0.5625, well outside the band, so exposure falls by 100 * 12.2877 *
  // 0.5625, about 691.
  QVERIFY(alc.Calculate(200));
  QVERIFY(alc.IsExposureChanged());
  // The return value covers this call only, while the flag keeps reporting the last step until it
  // is cleared. Code that polls the flag must clear it itself.
  QVERIFY(!alc.Calculate(128)); // no step: the change stays reported
  QVERIFY(alc.IsExposureChanged());
  // Writing the current value back leaves the exposure as it is but clears the flag, which is how
  // a caller acknowledges a change.
  alc.SetCurrentExposure(alc.GetCurrentExposure());
  QVERIFY(!alc.IsExposureChanged());

  // Copying must carry over both the running state and the settings; one of each is checked.
  AutomaticLevelControl copy(alc);
  QCOMPARE(copy.GetCurrentExposure(), alc.GetCurrentExposure());
  QCOMPARE(copy.GetSetPoint(), 128);
}

// Searches for combinations of settings that push the arithmetic to infinity or NaN. It checks
// only that results are finite, not that they are right, which is the job of the table.
void tst_AutomaticLevelControl::randomSettingsStayFinite()
{
  // The fixed seed makes a failure repeatable. The distributions may give other numbers with
  // another standard library, so a failing index is only comparable within the same one.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> any(-1000.f, 60000.f);
  std::uniform_real_distribution<double> factor(-10.0, 200.0);
  std::uniform_int_distribution<int> type(0, 5);
  // Reaches to 0 and below on purpose, since the error is divided by the set point.
  std::uniform_int_distribution<int> setPoint(-5, 300);
  for (int i = 0; i < 20000; ++i) {
    AutomaticLevelControl alc;
    alc.SetKGain(factor(rng));
    alc.SetKExposure(factor(rng));
    // Minimum and maximum are drawn independently, so crossed and negative limits turn up as well.
    alc.SetMinGain(any(rng));
    alc.SetMaxGain(any(rng));
    alc.SetMinExposure(any(rng));
    alc.SetMaxExposure(any(rng));
    alc.SetCurrentGain(any(rng));
    // A random draw would hardly ever hit exactly 0, the point where log2 is infinite, so every
    // seventh object gets it explicitly. It is set after the limits, which would otherwise pull it
    // in.
    alc.SetCurrentExposure(i % 7 == 0 ? 0.f : any(rng));
    alc.SetSetpoint(setPoint(rng));
    // Scales the draw to a threshold between -0.1 and 2, which includes negative ones.
    alc.SetThreshold(factor(rng) / 100);
    alc.SetALCType(EALCType(type(rng)));
    // Each call starts from the result of the one before, so a value that grows step by step has a
    // chance to show up.
    for (int k = 0; k < 5; ++k) {
      alc.Calculate(std::uniform_real_distribution<float>(0.f, 255.f)(rng));
      // The message is the index of the object, which identifies the failing settings when the run
      // is repeated.
      QVERIFY2(std::isfinite(alc.GetCurrentGain()), qPrintable(QString::number(i)));
      QVERIFY2(std::isfinite(alc.GetCurrentExposure()), qPrintable(QString::number(i)));
    }
  }
}

// Supplies a main without an application object, which is enough because no test needs an event
// loop. The moc file has to be included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_APPLESS_MAIN(tst_AutomaticLevelControl)
#include "tst_automaticlevelcontrol.moc"
