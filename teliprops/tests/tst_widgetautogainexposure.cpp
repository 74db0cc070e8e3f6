/*
 * Runs widgetAutoGainExposure over a real AutoGainExposure and checks the traffic both ways: a
 * control moved by hand changes the driver and calls the host, while adjustValues() shows the
 * driver's values and calls nobody. init() prepares the driver first, since the dialog takes its
 * starting values from it, then hooks a counter to each host callback. Tests that need a preparing
 * move set the counter back to zero before the step they measure.
 */
#include "aeslider.h"
#include "autogainexposure.h"
#include "clippedtexts.h"
#include "ui_widgetautogainexposure.h" // generated for this target too
#include "widgetautogainexposure.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The dialog over a driver set up as a host would: limits from the camera's node ranges.
class tst_WidgetAutoGainExposure : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void formAsDesigned();
  void manualExposureReachesTheHost();
  void typedGainReachesTheHost();
  void typingSurvivesTheFrameRefresh_data();
  void typingSurvivesTheFrameRefresh();
  void limitsTitleShowsItsAmpersand();
  void textsShowWhole();
  void gainSliderMovesTheSpinBox();
  void adjustValuesOnlyShows();
  void automaticModeCallsNothing();
  void peakKeepsTheHostsDepth();
  void resetValuesLeavesManualMode();
  void blackMarkerSetsMinimum();
  void pointSetsTheSetPoint();

private:
  // Both objects belong to the fixture: init() creates them for every test and cleanup() deletes
  // them, the dialog first because it was given the driver's pointer.
  AutoGainExposure *m_driver = nullptr;
  widgetAutoGainExposure *m_dialog = nullptr;
  int m_exposureCalls = 0;
  int m_gainCalls = 0;
};

// The user pointer is the counter itself, so one function serves both callbacks.
static void countCall(void *data)
{
  ++*static_cast<int *>(data);
}

void tst_WidgetAutoGainExposure::init()
{
  m_driver = new AutoGainExposure;
  m_driver->SetDefaultComputeFunc(8);
  m_driver->SetMaxGain(16);
  m_driver->SetMinGain(1);
  m_driver->SetMinAbsExposure(100);
  m_driver->SetMaxAbsExposure(50000);
  // Both limits end in .5, which a float holds exactly, so a dialog that wrote its whole-number
  // values back to the driver would be noticed.
  m_driver->SetMaxExposure(40000.5f);
  m_driver->SetMinExposure(200.5f);
  m_driver->SetKGain(0.5);
  m_driver->SetKExposure(100);
  m_driver->SetThreshold(0.1);
  m_driver->SetSetpoint(128);
  m_driver->SetCurrentGain(2.7f);
  m_driver->SetCurrentExposure(3000);
  m_dialog = new widgetAutoGainExposure(nullptr, m_driver);
  // The callbacks are set after construction, so calls caused by show() are counted but those from
  // building the dialog are not.
  m_exposureCalls = m_gainCalls = 0;
  m_dialog->setExposureCallback(countCall, &m_exposureCalls);
  m_dialog->setGainCallback(countCall, &m_gainCalls);
  m_dialog->show();
}

void tst_WidgetAutoGainExposure::cleanup()
{
  delete m_dialog;
  delete m_driver;
}

void tst_WidgetAutoGainExposure::formAsDesigned()
{
  QCOMPARE(m_dialog->windowTitle(), QString("autoGainExposure"));
  QCOMPARE(m_dialog->groupBox->title(), QString("Auto Gain Exposure Levels"));
  // The doubled ampersand is Qt's way to show a single one; a lone one would make the next
  // character a shortcut.
  QCOMPARE(m_dialog->groupBox_2->title(), QString("Gain && Exposure Limits"));
  QCOMPARE(m_dialog->GainSpinBox->parentWidget(), m_dialog->groupBox);
  QCOMPARE(m_dialog->kTesholddoubleSpinBox->geometry(), QRect(190, 20, 62, 22));
  QCOMPARE(m_dialog->rangeSlider()->geometry(), QRect(22, 342, 242, 22));
  QCOMPARE(m_dialog->MethosBox->count(), 6);
  QCOMPARE(m_dialog->MethosBox->itemText(1), QString("Min Exposure Time Priority"));
  QVERIFY(!m_dialog->SyncCheckBox->isEnabled());
  QVERIFY(m_dialog->textEditHELP->toPlainText().endsWith("Use GRAY anchor to move SpanRange over FullRange"));
  const QMetaObject *mo = m_dialog->metaObject();
  QCOMPARE(mo->className(), "widgetAutoGainExposure");
  // Counts the methods the class declares itself, without inherited ones. The checks below also
  // fix two positions, so a signal or slot added or moved in the class can break them.
  QCOMPARE(mo->methodCount() - mo->methodOffset(), 21);
  QCOMPARE(mo->method(mo->methodOffset() + 12).name(), QByteArray("toCameraExpo"));
  QCOMPARE(mo->method(mo->methodOffset() + 20).name(), QByteArray("onLock"));
  // Shown as the host gave them: nothing cut to whole numbers and written back.
  QCOMPARE(m_dialog->GainSlider->value(), 2700);
  QCOMPARE(m_driver->GetCurrentGain(), 2.7f);
  QCOMPARE(m_driver->GetMinExposure(), 200.5f);
  QCOMPARE(m_driver->GetMaxExposure(), 40000.5f);
  // The label drops the fraction of 200.5, while the driver keeps it.
  QCOMPARE(m_dialog->MinExpoLabel->text(), QString("200"));
  QCOMPARE(m_gainCalls + m_exposureCalls, 0);
}

void tst_WidgetAutoGainExposure::manualExposureReachesTheHost()
{
  QSignalSpy spy(m_dialog, &widgetAutoGainExposure::CameraAEExposure);
  const int greyBefore = m_dialog->rangeSlider()->currentPosition();
  m_dialog->ExpoSlider->setValue(5000);
  QCOMPARE(m_driver->GetCurrentExposure(), 5000.f);
  QCOMPARE(m_dialog->ExpospinBox->value(), 5000);
  // The slider maps 96000 onto 242 pixels: 242 * 5000 / 96000 = 12.6, cut to 12. The 3000 from
  // init() stands at 7, so the marker must move.
  QCOMPARE(m_dialog->rangeSlider()->currentPosition(), int(242 * (5000.f / 96000)));
  QVERIFY(m_dialog->rangeSlider()->currentPosition() != greyBefore);
  QCOMPARE(m_exposureCalls, 1);
  QCOMPARE(spy.count(), 1);
  QCOMPARE(m_gainCalls, 0);
}

void tst_WidgetAutoGainExposure::typedGainReachesTheHost()
{
  // Moves away from the 2.7 set in init(); otherwise typing 2.7 would change nothing and the host
  // would have no reason to be called.
  m_dialog->GainSpinBox->setValue(4);
  m_gainCalls = 0;
  QSignalSpy spy(m_dialog, &widgetAutoGainExposure::CameraAEGain);
  m_dialog->GainSpinBox->selectAll();
  QTest::keyClicks(m_dialog->GainSpinBox, "2.7");
  QTest::keyClick(m_dialog->GainSpinBox, Qt::Key_Enter);
  QCOMPARE(m_dialog->GainSlider->value(), 2700);
  QCOMPARE(m_driver->GetCurrentGain(), 2.7f);
  // One call for the whole entry: the keystrokes on the way to 2.7 must not each send a value.
  QCOMPARE(m_gainCalls, 1);
  QCOMPARE(spy.count(), 1);
}

void tst_WidgetAutoGainExposure::typingSurvivesTheFrameRefresh_data()
{
  QTest::addColumn<bool>("gain");
  QTest::addColumn<QString>("typed");
  QTest::newRow("gain") << true << "2.5";
  QTest::newRow("exposure") << false << "4500";
}

// The host refreshes the boxes on every frame; a value being typed stays until Return sends it.
void tst_WidgetAutoGainExposure::typingSurvivesTheFrameRefresh()
{
  QFETCH(bool, gain);
  QFETCH(QString, typed);
  // The common base class lets the same typing steps run on the double box and the integer box.
  QAbstractSpinBox *box = gain ? static_cast<QAbstractSpinBox *>(m_dialog->GainSpinBox)
                               : static_cast<QAbstractSpinBox *>(m_dialog->ExpospinBox);
  m_dialog->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dialog));
  // A third of the way in lies on the text, clear of the arrows at the side, which would step the
  // value.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 3, box->height() / 2));
  QTRY_VERIFY(box->hasFocus());
  // Selects the old text so that the typed characters replace it instead of being added to it.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, typed);
  // Frames come while the operator types.
  for (int frame = 0; frame < 3; ++frame) {
    m_dialog->adjustValues();
    // Compares the raw text, since the box's value may differ from it until the entry is finished.
    QCOMPARE(box->text(), typed);
  }
  QTest::keyClick(box, Qt::Key_Return);
  if (gain) {
    QCOMPARE(m_driver->GetCurrentGain(), 2.5f);
    QCOMPARE(m_gainCalls, 1);
  } else {
    QCOMPARE(m_driver->GetCurrentExposure(), 4500.f);
    QCOMPARE(m_exposureCalls, 1);
  }
  // Once the box lets go, frames show the host's values again.
  m_dialog->GainSlider->setFocus();
  // The focus has just moved to the slider, so the box no longer holds back a refresh. 3.25 is
  // exact as a float and compares equal as a double.
  m_driver->SetCurrentGain(3.25f);
  m_driver->SetCurrentExposure(1234);
  m_dialog->adjustValues();
  QCOMPARE(m_dialog->GainSpinBox->value(), 3.25);
  QCOMPARE(m_dialog->ExpospinBox->value(), 1234);
}

// "&" is no mnemonic here: Alt+Space reaches nothing of the group, and the title reads as written.
void tst_WidgetAutoGainExposure::limitsTitleShowsItsAmpersand()
{
  m_dialog->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dialog));
  // Focus starts outside the limits group, so finding it inside afterwards could only come from
  // the key press.
  m_dialog->AEcheckBox->setFocus();
  QTest::keyClick(m_dialog, Qt::Key_Space, Qt::AltModifier);
  QVERIFY(!m_dialog->groupBox_2->isAncestorOf(QApplication::focusWidget()));
  QString shown = m_dialog->groupBox_2->title();
  // Turns each ampersand pair into the one character the user sees, so the result is the title as
  // drawn.
  shown.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
  QCOMPARE(shown, QString("Gain & Exposure Limits"));
}

// "Enable Auto Gain Exposure", "MinGain", "LockPoint", "Treshold" and the rest show whole at the
// default font.
void tst_WidgetAutoGainExposure::textsShowWhole()
{
  QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
  QVERIFY2(clippedTexts(m_dialog).isEmpty(), qPrintable(clippedTexts(m_dialog).join(QStringLiteral("; "))));
}

void tst_WidgetAutoGainExposure::gainSliderMovesTheSpinBox()
{
  // The slider counts thousandths, so 3500 is a gain of 3.5. The spin box follows, but its own
  // change must not call the host a second time.
  m_dialog->GainSlider->setValue(3500);
  QCOMPARE(m_dialog->GainSpinBox->value(), 3.5);
  QCOMPARE(m_driver->GetCurrentGain(), 3.5f);
  QCOMPARE(m_gainCalls, 1);
}

void tst_WidgetAutoGainExposure::adjustValuesOnlyShows()
{
  m_driver->SetCurrentGain(2.7f);
  m_driver->SetCurrentExposure(7000.75f);
  m_dialog->GainSpinBox->setValue(5);
  m_gainCalls = 0;
  // The move to 5 also reached the driver, so 2.7 is put back behind the dialog's back. The
  // controls now show a stale value for adjustValues() to correct.
  m_driver->SetCurrentGain(2.7f);
  m_dialog->adjustValues();
  QCOMPARE(m_dialog->GainSlider->value(), 2700);
  QCOMPARE(m_dialog->GainSpinBox->value(), 2.7);
  // A whole-number slider shows 7000 for 7000.75; the check on the driver below makes sure the
  // lost fraction isn't written back.
  QCOMPARE(m_dialog->ExpoSlider->value(), 7000);
  QCOMPARE(m_driver->GetCurrentGain(), 2.7f);
  QCOMPARE(m_driver->GetCurrentExposure(), 7000.75f);
  QCOMPARE(m_gainCalls + m_exposureCalls, 0);
  // The next change by hand reaches the host.
  m_dialog->ExpoSlider->setValue(6000);
  // Whatever keeps adjustValues() quiet must end with it, or later moves by hand would be lost.
  QCOMPARE(m_exposureCalls, 1);
  m_dialog->GainSpinBox->setValue(3);
  QCOMPARE(m_gainCalls, 1);
}

void tst_WidgetAutoGainExposure::automaticModeCallsNothing()
{
  QSignalSpy gain(m_dialog, &widgetAutoGainExposure::CameraAEGain);
  m_dialog->AEcheckBox->setChecked(true);
  QVERIFY(m_driver->Get_AutoExposure());
  QVERIFY(!m_dialog->GainSpinBox->isEnabled());
  QVERIFY(m_dialog->DefferedCheckBox->isEnabled());
  // A disabled box still accepts a value set from code, so this shows that automatic mode itself
  // keeps the callbacks silent, not just the greyed controls.
  m_dialog->GainSpinBox->setValue(6);
  m_dialog->ExpoSlider->setValue(9000);
  m_dialog->adjustValues();
  QCOMPARE(m_gainCalls + m_exposureCalls, 0);
  QCOMPARE(gain.count(), 0);
}

void tst_WidgetAutoGainExposure::peakKeepsTheHostsDepth()
{
  m_dialog->AlgoBox->setCurrentIndex(1);
  // init() chose the 8-bit function, and switching between average and peak must stay with 8 bits
  // in both directions.
  QVERIFY(m_driver->Get_CurrentFunc() == &peak_ComputeFunc_Y8);
  m_dialog->AlgoBox->setCurrentIndex(0);
  QVERIFY(m_driver->Get_CurrentFunc() == &average_ComputeFunc_Y8);
}

void tst_WidgetAutoGainExposure::resetValuesLeavesManualMode()
{
  // Automatic mode goes on first, so that resetValues() has something to leave.
  m_dialog->AEcheckBox->setChecked(true);
  m_dialog->resetValues();
  QVERIFY(!m_driver->Get_AutoExposure());
  // The box has to follow the driver: if it stayed checked, checking it again would be no change
  // and automatic mode would not come back.
  QVERIFY(!m_dialog->AEcheckBox->isChecked());
  QVERIFY(m_dialog->ExpoSlider->isEnabled());
  QVERIFY(!m_dialog->DefferedCheckBox->isEnabled());
  m_dialog->AEcheckBox->setChecked(true); // one click turns it back on
  QVERIFY(m_driver->Get_AutoExposure());
}

void tst_WidgetAutoGainExposure::blackMarkerSetsMinimum()
{
  AESLider *range = m_dialog->rangeSlider();
  const int from = range->blackPosition();
  // Sends one left-button mouse event straight to the slider. A release reports no button as held,
  // because Qt lists the state after the event.
  const auto send = [range](QEvent::Type type, int x) {
    const QPointF p(x, 16);
    QMouseEvent e(type, p, range->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(range, &e);
  };
  // The press must land on the marker's present position to take hold of it; the move then drags
  // it to pixel 3.
  send(QEvent::MouseButtonPress, from);
  send(QEvent::MouseMove, 3);
  send(QEvent::MouseButtonRelease, 3);
  // The same scale read backwards: 3 / 242 * 96000 = 1190.08, cut to 1190, for both the driver and
  // the label.
  const int value = int(3.f / 242 * 96000);
  QCOMPARE(m_driver->GetMinExposure(), float(value));
  QCOMPARE(m_dialog->MinExpoLabel->text(), QString::number(value));
}

void tst_WidgetAutoGainExposure::pointSetsTheSetPoint()
{
  // A single slider move has to reach both the spin box beside it and the driver's set point.
  m_dialog->PointSlider->setValue(90);
  QCOMPARE(m_dialog->PointspinBox->value(), 90);
  QCOMPARE(m_driver->GetSetPoint(), 90);
}

QTEST_MAIN(tst_WidgetAutoGainExposure)
#include "tst_widgetautogainexposure.moc"
