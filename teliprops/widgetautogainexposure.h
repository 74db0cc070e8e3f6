#pragma once

#include "gainmira.h"
#include "hostcallback.h"
#include "ui_widgetautogainexposure.h"

#include <QDialog>

class AESLider;
class AutoGainExposure;

// Switches the automatic gain and exposure on and off, edits the driver's settings and, in
// manual mode, the camera's gain and exposure. The driver is the host's; the dialog never
// looks at frames and only shows what the host applied (adjustValues).
class widgetAutoGainExposure : public QDialog, public Ui::AE_Dialog {
  Q_OBJECT
public:
  widgetAutoGainExposure(QWidget *parent, AutoGainExposure *driver);
  ~widgetAutoGainExposure() override;

  void setExposureCallback(CameraAECallback callback, void *context);
  void setGainCallback(CameraAECallback callback, void *context);
  AESLider *rangeSlider() const { return m_range; }

signals:
  void closing();
  void CameraAEGain();
  void CameraAEExposure();

public slots:
  void resetValues();
  void adjustValues();
  void setSBValue(int value);
  void setSLValue(double value);
  void setMethodValue(int index);
  void setAlgoValue(int index);
  void setDefferedUsed(int state);
  void setPoolValue(int value);
  void setDefferedValue(int value);
  void toCameraExpo(int value);
  void toCameraGain(double value);
  void xlowerPositionChanged(int value);
  void xupperPositionChanged(int value);
  void setkGain(double value);
  void setkExpo(double value);
  void setkTreshold(double value);
  void AE_OnOff(int state);
  void onLock(int state);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void setManualControlsEnabled(bool enabled);

  HostCallback<CameraAECallback> m_exposureCallback;
  HostCallback<CameraAECallback> m_gainCallback;
  AESLider *m_range = nullptr;
  AutoGainExposure *m_driver = nullptr;
};
