#pragma once

#include "gainmira_export.h"

#include <cstdint>

// Controller strategies; the dialog lists them in this order, so a combo index is a value.
enum EALCType : int32_t {
  ALC_MinGainPriority = 0,
  ALC_MinExposurePriority = 1,
  ALC_GainPriority = 2,
  ALC_ExposurePriority = 3,
  ALC_GainOnly = 4,
  ALC_ExposureOnly = 5,
};

// The control law: one measured level in, one step of gain and/or exposure towards the set
// point out, inside the limits. Knows nothing of cameras; the caller applies the values.
// Not thread-safe on its own: AutoGainExposure adds the lock.
class GAINMIRA_EXPORT AutomaticLevelControl {
public:
  AutomaticLevelControl();
  AutomaticLevelControl(const AutomaticLevelControl &other);
  AutomaticLevelControl &operator=(const AutomaticLevelControl &other);
  virtual ~AutomaticLevelControl();

  bool SetALCType(EALCType type);
  bool SetSetpoint(int setPoint);
  bool SetThreshold(double threshold);
  bool SetKGain(double k);
  bool SetKExposure(double k);
  bool SetMinGain(float g);
  bool SetMaxGain(float g);
  bool SetMinExposure(float x);
  bool SetMaxExposure(float x);
  bool SetMinAbsExposure(float x);
  bool SetMaxAbsExposure(float x);
  bool SetCurrentGain(float g);
  bool SetCurrentExposure(float x);

  EALCType GetALCType() const { return m_type; }
  int GetSetPoint() const { return m_setPoint; }
  double GetThreshold() const { return m_threshold; }
  double GetKGain() const { return m_kGain; }
  double GetKExposure() const { return m_kExposure; }
  float GetMinGain() const { return m_minGain; }
  float GetMaxGain() const { return m_maxGain; }
  float GetMinExposure() const { return m_minExposure; }
  float GetMaxExposure() const { return m_maxExposure; }
  float GetMinAbsExposure() const { return m_minAbsExposure; }
  float GetMaxAbsExposure() const { return m_maxAbsExposure; }
  float GetCurrentGain() const { return m_gain; }
  float GetCurrentExposure() const { return m_exposure; }
  float GetPrevGain() const { return m_prevGain; }
  float GetPrevExposure() const { return m_prevExposure; }

  bool IsGainChanged() const;
  bool IsExposureChanged() const;

  bool Calculate(float level);

protected:
  bool ReCalculate();
  bool AdjustGain(double d);
  bool AdjustExposureTime(double d);

private:
  EALCType m_type = ALC_MinGainPriority;
  float m_minGain = 0;
  float m_maxGain = 0;
  float m_gain = 0;
  float m_minAbsExposure = 0;
  float m_maxAbsExposure = 0;
  float m_minExposure = 0;
  float m_maxExposure = 0;
  float m_exposure = 0;
  int32_t m_setPoint = 0;
  float m_lastLevel = 0;
  double m_kGain = 0.0;
  double m_kExposure = 0.0;
  double m_threshold = 0.0;
  float m_prevGain = 0;
  float m_prevExposure = 0;
};
