/*
 * Ties each control of the dialog to a setting of the driver and hands manual gain and exposure on
 * to the host. The constructor loads the widgets before it connects them, so opening the dialog
 * does not replay their values as edits. After that an edit runs through a slot into the driver;
 * gain and exposure also go to the host's callback and signal, but only while automatic mode is
 * off. In the other direction adjustValues copies the driver's current values into the widgets
 * with signals blocked.
 */
#include "widgetautogainexposure.h"

#include "aeslider.h"
#include "autogainexposure.h"
#include "widgora/textfit.h"

#include <QCloseEvent>
#include <QSignalBlocker>

#include <cmath>

namespace {
// The slider carries the gain in thousandths.
int gainToSlider(double gain)
{
  // Rounding matters because toCameraGain passes the gain through float: 1.234 can come back as
  // about 1.23399997, which rounds to 1234 where a plain cast would give 1233.
  return int(std::lround(gain * 1000.0));
}
} // namespace

widgetAutoGainExposure::widgetAutoGainExposure(QWidget *parent, AutoGainExposure *driver)
    : QDialog(parent), m_driver(driver)
{
  setupUi(this);
  // CustomizeWindowHint turns off the default title-bar hints; without it the cleared button flags
  // need not take effect.
  setWindowFlags((windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                                    | Qt::WindowSystemMenuHint))
                 | Qt::CustomizeWindowHint);

  DefferedCheckBox->setChecked(m_driver->Get_UseNumPhotos());
  AEcheckBox->setChecked(m_driver->Get_AutoExposure());

  // The item index is cast straight to EALCType here and in setMethodValue, so the order of the
  // texts must match the enum's values. The connection comes last because filling an empty box
  // moves its index from -1 to 0, which would otherwise overwrite the driver's method.
  MethosBox->addItems({tr("Min Gain Priority"), tr("Min Exposure Time Priority"), tr("Gain Priority"),
                       tr("Exposure Time Priority"), tr("Gain Only"), tr("Exposure Time Only")});
  MethosBox->setCurrentIndex(int(m_driver->GetALCType()));
  connect(MethosBox, &QComboBox::currentIndexChanged, this, &widgetAutoGainExposure::setMethodValue);

  AlgoBox->addItems({tr("Average"), tr("Peak")});
  AlgoBox->setCurrentIndex(m_driver->Get_AlgoUsed());
  connect(AlgoBox, &QComboBox::currentIndexChanged, this, &widgetAutoGainExposure::setAlgoValue);

  // Links a slider and a box both ways. The range goes first because setValue clamps to it. The
  // loop ends by itself: moving the slider to 10 sets the box to 10, the box sets the slider to 10
  // again, and an unchanged value emits nothing.
  const auto pair = [](QSlider *slider, QSpinBox *box, int minimum, int maximum, int value) {
    slider->setRange(minimum, maximum);
    box->setRange(minimum, maximum);
    slider->setValue(value);
    box->setValue(value);
    connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
  };
  pair(NumPoollSlider, NumPoolspinBox, 2, 64, int(m_driver->Get_mAverageRef()->GetNumPoints()));
  // Only the slider is connected to the driver. A number entered in the box arrives through the
  // linked slider, so one edit makes one call; the pairs below work the same way.
  connect(NumPoollSlider, &QSlider::valueChanged, this, &widgetAutoGainExposure::setPoolValue);
  pair(DefferedSlider, DefferedspinBox, 2, 64, m_driver->Get_NumPhotosCount());
  connect(DefferedSlider, &QSlider::valueChanged, this, &widgetAutoGainExposure::setDefferedValue);
  pair(PointSlider, PointspinBox, 0, 255, m_driver->GetSetPoint());
  connect(PointSlider, &QSlider::valueChanged, this, [this](int value) { m_driver->SetSetpoint(value); });

  GainSlider->setRange(int(m_driver->GetMinGain() * 1000), int(m_driver->GetMaxGain() * 1000));
  GainSlider->setSingleStep(1);
  GainSlider->setValue(gainToSlider(m_driver->GetCurrentGain()));
  // Set before the range and value, since the box rounds both to its current precision: with the
  // default two decimals 1.234 would become 1.23.
  GainSpinBox->setDecimals(3); // the slider's resolution
  // A typed value reaches the camera once, when it is complete, not digit by digit.
  GainSpinBox->setKeyboardTracking(false);
  ExpospinBox->setKeyboardTracking(false);
  GainSpinBox->setRange(m_driver->GetMinGain(), m_driver->GetMaxGain());
  GainSpinBox->setSingleStep(m_driver->GetKGain());
  GainSpinBox->setValue(m_driver->GetCurrentGain());
  connect(GainSlider, &QSlider::valueChanged, this, &widgetAutoGainExposure::setSBValue);
  // Slots run in connection order, so the slider has already followed when toCameraGain notifies
  // the host.
  connect(GainSpinBox, &QDoubleSpinBox::valueChanged, this, &widgetAutoGainExposure::setSLValue);
  connect(GainSpinBox, &QDoubleSpinBox::valueChanged, this, &widgetAutoGainExposure::toCameraGain);

  pair(ExpoSlider, ExpospinBox, int(m_driver->GetMinAbsExposure()), int(m_driver->GetMaxAbsExposure()),
       int(m_driver->GetCurrentExposure()));
  connect(ExpoSlider, &QSlider::valueChanged, this, &widgetAutoGainExposure::toCameraExpo);

  // The limits are shown as they are, never written back cut to whole numbers.
  m_range = new AESLider(this);
  m_range->setGeometry(22, 342, 242, 22);
  m_range->setRangeValues(96000, float(int(m_driver->GetMinExposure())), float(int(m_driver->GetMaxExposure())),
                          int(m_driver->GetCurrentExposure()));
  // Connected after setRangeValues, so that loading the slider cannot reach the slots that write
  // the limits.
  connect(m_range, &AESLider::black_changed, this, &widgetAutoGainExposure::xlowerPositionChanged);
  connect(m_range, &AESLider::white_changed, this, &widgetAutoGainExposure::xupperPositionChanged);
  MinExpoLabel->setText(QString::number(int(m_driver->GetMinExposure())));
  MaxExpoLabel->setText(QString::number(int(m_driver->GetMaxExposure())));

  kGaindoubleSpinBox->setRange(0.01, 10);
  kGaindoubleSpinBox->setSingleStep(0.01);
  kGaindoubleSpinBox->setValue(m_driver->GetKGain());
  connect(kGaindoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &widgetAutoGainExposure::setkGain);
  kExpodoubleSpinBox->setRange(0.01, 100);
  kExpodoubleSpinBox->setSingleStep(0.01);
  kExpodoubleSpinBox->setValue(m_driver->GetKExposure());
  connect(kExpodoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &widgetAutoGainExposure::setkExpo);
  kTesholddoubleSpinBox->setRange(0.01, 10);
  kTesholddoubleSpinBox->setSingleStep(0.01);
  kTesholddoubleSpinBox->setValue(m_driver->GetThreshold());
  connect(kTesholddoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &widgetAutoGainExposure::setkTreshold);

  MinGainLabel->setText(QString::number(m_driver->GetMinGain(), 'g', 6));
  MaxGainLabel->setText(QString::number(m_driver->GetMaxGain(), 'g', 6));

  SyncCheckBox->setEnabled(false);
  connect(LockCheckBox, &QCheckBox::stateChanged, this, &widgetAutoGainExposure::onLock);
  connect(AEcheckBox, &QCheckBox::stateChanged, this, &widgetAutoGainExposure::AE_OnOff);
  connect(DefferedCheckBox, &QCheckBox::stateChanged, this, &widgetAutoGainExposure::setDefferedUsed);

  // The check box was set before its connection existed, so the matching enabled states have to be
  // applied by hand.
  AE_OnOff(m_driver->Get_AutoExposure() ? Qt::Checked : Qt::Unchecked);

  textEditHELP->setEnabled(false);
  textEditHELP->insertPlainText(QStringLiteral("With AE Gain & Exposure acts monitored ")
                                + QStringLiteral(" and are operated based on SelectionTool area.\n")
                                + QStringLiteral("Use GRAY anchor to move SpanRange over FullRange"));
  growToText(this);
}

widgetAutoGainExposure::~widgetAutoGainExposure()
{
  // closeEvent emits this signal too, so a receiver can get it twice for one dialog and must
  // tolerate that.
  emit closing();
}

void widgetAutoGainExposure::setExposureCallback(CameraAECallback callback, void *context)
{
  m_exposureCallback = {callback, context};
}

void widgetAutoGainExposure::setGainCallback(CameraAECallback callback, void *context)
{
  m_gainCallback = {callback, context};
}

void widgetAutoGainExposure::setManualControlsEnabled(bool enabled)
{
  // The list type is spelled out because the pointers have different widget classes and no common
  // type would be deduced. The set point, range and coefficient controls are not touched here.
  for (QWidget *w : std::initializer_list<QWidget *>{DefferedSlider, DefferedspinBox, NumPoollSlider,
                                                      NumPoolspinBox, GainSlider, GainSpinBox, ExpoSlider,
                                                      ExpospinBox})
    w->setEnabled(enabled);
}

// Reaches the same state as AE_OnOff(0). Blocking the box's signals keeps that slot from running a
// second time; the gain and exposure values stay as they are.
void widgetAutoGainExposure::resetValues()
{
  m_driver->Set_AutoExposure(false);
  DefferedCheckBox->setEnabled(false);
  setManualControlsEnabled(true);
  // The box follows the mode it has just been switched to.
  const QSignalBlocker blocker(AEcheckBox);
  AEcheckBox->setChecked(false);
}

void widgetAutoGainExposure::adjustValues()
{
  if (!isVisible())
    return;
  // Shown only: the host already applied these values, so nothing is written back or called.
  const int exposure = int(m_driver->GetCurrentExposure());
  const double gain = m_driver->GetCurrentGain();
  {
    // All four are blocked because any of them could lead back to toCameraExpo or toCameraGain,
    // storing a rounded value (1.23456 as 1.235) and, in manual mode, calling the host. Blocking
    // also cuts the link between slider and box, so each is set separately.
    const QSignalBlocker b1(ExpoSlider), b2(ExpospinBox), b3(GainSlider), b4(GainSpinBox);
    ExpoSlider->setValue(exposure);
    GainSlider->setValue(gainToSlider(gain));
    // A box with the focus may hold a value the operator is typing: the next frame's refresh
    // would replace it before Return sends it.
    if (!ExpospinBox->hasFocus())
      ExpospinBox->setValue(exposure);
    if (!GainSpinBox->hasFocus())
      GainSpinBox->setValue(gain);
  }
  m_range->changeCurpos(exposure);
}

void widgetAutoGainExposure::setSBValue(int value)
{
  {
    // Unblocked, the box would call toCameraGain itself and the host would be told twice. The gain
    // is then read from the box, which has applied its limits and three decimals: slider 1500
    // gives 1.5.
    const QSignalBlocker blocker(GainSpinBox);
    GainSpinBox->setValue(value / 1000.0);
  }
  toCameraGain(GainSpinBox->value());
}

void widgetAutoGainExposure::setSLValue(double value)
{
  // Without the block the slider would answer through setSBValue and send the same gain again.
  const QSignalBlocker blocker(GainSlider);
  GainSlider->setValue(gainToSlider(value));
}

void widgetAutoGainExposure::setMethodValue(int index)
{
  m_driver->SetALCType(EALCType(index));
}

void widgetAutoGainExposure::setAlgoValue(int index)
{
  // The depth is the host's: the frames it hands in have not changed.
  m_driver->Set_AlgoUsed(index, m_driver->Get_BitsPerPixel());
}

void widgetAutoGainExposure::setDefferedUsed(int state)
{
  // Qt sends 0 for unchecked and 2 for checked.
  m_driver->Set_UseNumPhotos(state != 0);
}

void widgetAutoGainExposure::setPoolValue(int value)
{
  // The pool size goes to Set_NumPhotos, although the constructor loads it from GetNumPoints.
  // Set_NumPhotosCount belongs to the other slider.
  m_driver->Set_NumPhotos(value);
}

void widgetAutoGainExposure::setDefferedValue(int value)
{
  m_driver->Set_NumPhotosCount(value);
}

void widgetAutoGainExposure::toCameraExpo(int value)
{
  // The driver is updated before the callback and the signal, so a host that reads it from either
  // finds the new exposure. In automatic mode the driver and the range slider still follow, but
  // the host is not notified.
  m_driver->SetCurrentExposure(float(value));
  m_range->changeCurpos(value);
  if (!m_driver->Get_AutoExposure()) {
    if (m_exposureCallback)
      m_exposureCallback();
    emit CameraAEExposure();
  }
}

void widgetAutoGainExposure::toCameraGain(double value)
{
  // Same order as in toCameraExpo: store first, then notify in manual mode only.
  m_driver->SetCurrentGain(float(value));
  if (!m_driver->Get_AutoExposure()) {
    if (m_gainCallback)
      m_gainCallback();
    emit CameraAEGain();
  }
}

void widgetAutoGainExposure::xlowerPositionChanged(int value)
{
  // Changes the driver's limit and the label only. ExpoSlider keeps the absolute limits it got in
  // the constructor.
  m_driver->SetMinExposure(float(value));
  MinExpoLabel->setText(QString::number(value));
}

void widgetAutoGainExposure::xupperPositionChanged(int value)
{
  m_driver->SetMaxExposure(float(value));
  MaxExpoLabel->setText(QString::number(value));
}

void widgetAutoGainExposure::setkGain(double value)
{
  m_driver->SetKGain(value);
  // The step is read back from the driver, so it follows the coefficient actually held there.
  GainSpinBox->setSingleStep(m_driver->GetKGain());
}

void widgetAutoGainExposure::setkExpo(double value)
{
  m_driver->SetKExposure(value);
}

void widgetAutoGainExposure::setkTreshold(double value)
{
  m_driver->SetThreshold(value);
}

void widgetAutoGainExposure::AE_OnOff(int state)
{
  const bool on = state != 0;
  // Manual controls and DefferedCheckBox are enabled in opposite modes.
  m_driver->Set_AutoExposure(on);
  DefferedCheckBox->setEnabled(on);
  setManualControlsEnabled(!on);
}

void widgetAutoGainExposure::onLock(int state)
{
  m_range->setLocked(state != 0);
}

void widgetAutoGainExposure::closeEvent(QCloseEvent *event)
{
  // Receivers run before the event is accepted, while the dialog still exists. The base class
  // handler is not called.
  emit closing();
  event->accept();
}
