#include "aeslider.h"
#include "autogainexposure.h"
#include "ui_widgetautogainexposure.h" // generated for this target too
#include "widgetautogainexposure.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// A host thread measures frames at about 200 a second while the GUI thread moves every control
// of the dialog. Meant for the ThreadSanitizer build (OPTRIX_TSAN), where it runs with its own
// suppressions (tsan-threadedhost.supp): only what Qt's uninstrumented code does inside itself
// is passed over, so a race between the dialog's slots and the frame is reported. In the plain
// build it checks that the values stay usable.
class tst_ThreadedHost : public QObject {
  Q_OBJECT
private slots:
  void framesWhileTheControlsMove();
};

void tst_ThreadedHost::framesWhileTheControlsMove()
{
  AutoGainExposure age;
  age.SetMaxGain(16);
  age.SetMinGain(1);
  age.SetMinAbsExposure(100);
  age.SetMaxAbsExposure(50000);
  age.SetMaxExposure(50000);
  age.SetMinExposure(100);
  age.SetKGain(0.5);
  age.SetKExposure(100);
  age.SetThreshold(0.1);
  age.SetSetpoint(128);
  age.SetCurrentGain(2);
  age.SetCurrentExposure(5000);
  widgetAutoGainExposure dialog(nullptr, &age);
  dialog.show();
  age.Set_AutoExposure(true);

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::atomic<bool> finite{true};
  std::thread host([&] {
    std::vector<unsigned char> frame(64 * 48 * 4);
    unsigned char level = 0;
    while (!stop) {
      std::fill(frame.begin(), frame.end(), level += 7);
      _PIXELBGR24_ px{};
      age.RunProcessing(&px, frame.data(), 0, 0, 64 * 4, 0, 0, 64, 48, 1, 1);
      if (!std::isfinite(age.GetCurrentGain()) || !std::isfinite(age.GetCurrentExposure()))
        finite = false;
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  // A race shows only when a frame falls inside a setter: many short rounds give it the chance.
  for (int round = 0; round < 120; ++round) {
    dialog.MethosBox->setCurrentIndex(round % 6);
    dialog.AlgoBox->setCurrentIndex(round % 2);
    dialog.NumPoollSlider->setValue(2 + round % 20);
    dialog.DefferedSlider->setValue(2 + round % 5);
    dialog.DefferedCheckBox->setChecked(round % 3 == 0);
    dialog.PointSlider->setValue(100 + round);
    dialog.kGaindoubleSpinBox->setValue(0.1 + round * 0.05);
    dialog.kExpodoubleSpinBox->setValue(10 + round);
    dialog.kTesholddoubleSpinBox->setValue(0.05 + round * 0.01);
    dialog.LockCheckBox->setChecked(round % 2);
    dialog.rangeSlider()->changeBlack(200 + round * 10);
    dialog.rangeSlider()->changeWhite(40000 - round * 10);
    dialog.AEcheckBox->setChecked(round % 4 != 3); // manual now and then: gain and exposure by hand
    dialog.GainSpinBox->setValue(1 + round % 10);
    dialog.GainSlider->setValue(1500 + 10 * round);
    dialog.ExpoSlider->setValue(1000 + round * 100);
    dialog.ExpospinBox->setValue(2000 + round * 50);
    dialog.NumPoolspinBox->setValue(3 + round % 30);
    dialog.DefferedspinBox->setValue(3 + round % 7);
    dialog.PointspinBox->setValue(90 + round % 50);
    dialog.rangeSlider()->changeCurpos(3000 + round * 10);
    dialog.adjustValues();
    if (round % 10 == 9)
      dialog.resetValues();
    QTest::qWait(2);
  }
  // The rounds take a fixed time; a loaded machine may run the host's thread less often in it.
  QTRY_VERIFY_WITH_TIMEOUT(frames > 20, 30000);
  stop = true;
  host.join();
  QVERIFY(finite);
}

QTEST_MAIN(tst_ThreadedHost)
#include "tst_threadedhost.moc"
