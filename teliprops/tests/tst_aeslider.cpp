/*
 * Checks how an AESLider maps values to pixels, limits its markers and reports changes. The widget
 * is never shown: slots are called directly and mouse events are sent straight to it, while signal
 * spies count what comes back. The drag table runs a press, some moves and a release on a slider
 * scaled to one unit per pixel, so its numbers serve both as positions and as signalled values.
 */
#include "aeslider.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Markers at 22 px height: the hot band runs from y 11 to y 20.
class tst_AESLider : public QObject {
  Q_OBJECT
private slots:
  void valuesMapToPixels();
  void slotsWaitForARange();
  void refusedBlackStillReports();
  void drags_data();
  void drags();
  void spanDragAtBothEndsDoesNothing();
};

// The fixed y of 16 lies inside the hot band, so x alone decides what is hit. sendEvent delivers
// at once, so the outcome can be read on return.
static void mouse(QWidget *w, QEvent::Type type, int x)
{
  const QPointF p(x, 16);
  QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

static std::unique_ptr<AESLider> slider(int black, int white, int current)
{
  auto s = std::make_unique<AESLider>();
  s->resize(242, 22);
  s->setRangeValues(242, float(black), float(white), current); // one unit per pixel
  return s;
}

void tst_AESLider::valuesMapToPixels()
{
  AESLider s;
  s.resize(242, 22);
  QSignalSpy black(&s, &AESLider::black_changed);
  QSignalSpy white(&s, &AESLider::white_changed);
  // On a scale of 96,000 over 242 pixels, 24,000 falls on 60.5 and must come out as 60. The spies
  // are connected first because this call itself emits both signals.
  s.setRangeValues(96000, 48000, 72000, 24000);
  QCOMPARE(s.blackPosition(), 121);
  QCOMPARE(s.currentPosition(), 60);
  QCOMPARE(black.count(), 1);
  QCOMPARE(black.at(0).at(0).toInt(), 48000); // 121 back to 48000
  QCOMPARE(white.count(), 1);
  QCOMPARE(s.minimumSizeHint(), QSize(242, 22));
}

void tst_AESLider::slotsWaitForARange()
{
  AESLider s;
  s.resize(242, 22);
  QSignalSpy black(&s, &AESLider::black_changed);
  // Without a range there is no scale to place a value on, so these calls must leave black and
  // grey at 0 and emit no black signal.
  s.changeBlack(10);
  s.changeWhite(100);
  s.changeCurpos(50);
  QCOMPARE(black.count(), 0);
  QCOMPARE(s.blackPosition(), 0);
  QCOMPARE(s.currentPosition(), 0);
}

void tst_AESLider::refusedBlackStillReports()
{
  auto s = slider(10, 100, 50);
  QSignalSpy black(s.get(), &AESLider::black_changed);
  // 150 lies beyond grey at 50 and white at 100, so black stays at 10, yet the signal carries the
  // requested 150, not the kept position.
  s->changeBlack(150);
  QCOMPARE(s->blackPosition(), 10);
  QCOMPARE(black.count(), 1);
  QCOMPARE(black.at(0).at(0).toInt(), 150);
  s->changeCurpos(200); // no order check against the span
  QCOMPARE(s->currentPosition(), 200);
}

void tst_AESLider::drags_data()
{
  QTest::addColumn<int>("black");
  QTest::addColumn<int>("white");
  QTest::addColumn<int>("current");
  QTest::addColumn<bool>("locked");
  QTest::addColumn<int>("pressAt");
  QTest::addColumn<QList<int>>("moves");
  QTest::addColumn<int>("newBlack");
  QTest::addColumn<int>("newWhite");
  QTest::addColumn<int>("blackSignals");
  QTest::addColumn<int>("whiteSignals");

  // Black must stay below grey: with grey at 100, it ends one pixel short, at 99.
  QTest::newRow("black stops at grey") << 10 << 200 << 100 << false << 10 << QList<int>{50, 99, 100, 150} << 99 << 200 << 1 << 0;
  QTest::newRow("white stops at grey") << 10 << 200 << 100 << false << 200 << QList<int>{150, 101, 100, 20} << 10 << 101 << 0 << 1;
  QTest::newRow("white stops at the end") << 10 << 200 << 100 << false << 200 << QList<int>{242, 243} << 10 << 242 << 0 << 1;
  // A press at 1 is near both markers. Black at 0 has no room to its left, so white is taken; grey
  // at 150 lies outside the span and does not stop white.
  QTest::newRow("overlap at 0 grabs white") << 0 << 2 << 150 << false << 1 << QList<int>{180} << 0 << 180 << 0 << 1;
  QTest::newRow("overlap inside grabs black") << 60 << 62 << 150 << false << 61 << QList<int>{30} << 30 << 62 << 1 << 0;
  QTest::newRow("span right") << 10 << 100 << 50 << false << 50 << QList<int>{60, 70} << 30 << 120 << 1 << 1;
  // A move's length is measured from the previous point, its direction from the side of the press
  // point: 100 to 90 is 10 left, and 90 to 95 is another 5 left, so black goes from 40 to 25.
  QTest::newRow("span left by side") << 40 << 200 << 100 << false << 100 << QList<int>{90, 95} << 25 << 185 << 1 << 1;
  // The first move brings the span to 90 and 130. A further 20 would put black at 110, past grey
  // at 100, so the lock refuses it.
  QTest::newRow("locked span keeps grey inside") << 80 << 120 << 100 << true << 100 << QList<int>{110, 130} << 90 << 130 << 1 << 1;
  // 150 lies within the span but away from grey, so the press starts no drag.
  QTest::newRow("press beside every marker") << 10 << 200 << 100 << false << 150 << QList<int>{160, 170} << 10 << 200 << 0 << 0;
}

void tst_AESLider::drags()
{
  QFETCH(int, black);
  QFETCH(int, white);
  QFETCH(int, current);
  QFETCH(bool, locked);
  QFETCH(int, pressAt);
  QFETCH(QList<int>, moves);
  auto s = slider(black, white, current);
  s->setLocked(locked);
  QSignalSpy blackSpy(s.get(), &AESLider::black_changed);
  QSignalSpy whiteSpy(s.get(), &AESLider::white_changed);
  mouse(s.get(), QEvent::MouseButtonPress, pressAt);
  for (int x : moves)
    mouse(s.get(), QEvent::MouseMove, x);
  QCOMPARE(blackSpy.count() + whiteSpy.count(), 0); // nothing while dragging
  // Releasing at the last move's x adds no further shift; the signals are due here.
  mouse(s.get(), QEvent::MouseButtonRelease, moves.last());
  QTEST(s->blackPosition(), "newBlack");
  QTEST(s->whitePosition(), "newWhite");
  QCOMPARE(s->currentPosition(), current);
  QTEST(int(blackSpy.count()), "blackSignals");
  QTEST(int(whiteSpy.count()), "whiteSignals");
  if (blackSpy.count())
    QCOMPARE(blackSpy.last().at(0).toInt(), s->blackPosition());
}

void tst_AESLider::spanDragAtBothEndsDoesNothing()
{
  // The span fills the scale: a shift right would push white past 242, a shift left would push
  // black below 0.
  auto s = slider(0, 242, 121);
  mouse(s.get(), QEvent::MouseButtonPress, 121);
  for (int x : {140, 100, 60})
    mouse(s.get(), QEvent::MouseMove, x);
  mouse(s.get(), QEvent::MouseButtonRelease, 60);
  QCOMPARE(s->blackPosition(), 0);
  QCOMPARE(s->whitePosition(), 242);
}

QTEST_MAIN(tst_AESLider)
#include "tst_aeslider.moc"
