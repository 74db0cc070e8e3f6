/*
 * Proportional brightness control: the error between set point and measured level, relative to the
 * set point, becomes a step of gain, exposure or both, as the strategy picks. Setters of strategy,
 * set point, threshold and K factors rerun that step on the last level, while the gain and
 * exposure limit setters only pull the current value back inside. A move keeps the value it
 * replaced, so a host can ask what changed.
 */
#include "automaticlevelcontrol.h"

#include <cmath>

// Out of line, so that hosts find them in the library.
AutomaticLevelControl::AutomaticLevelControl() = default;
AutomaticLevelControl::AutomaticLevelControl(const AutomaticLevelControl &other) = default;
AutomaticLevelControl &AutomaticLevelControl::operator=(const AutomaticLevelControl &other) = default;
AutomaticLevelControl::~AutomaticLevelControl() = default;

bool AutomaticLevelControl::SetALCType(EALCType type)
{
  m_type = type;
  return ReCalculate();
}

bool AutomaticLevelControl::SetSetpoint(int setPoint)
{
  m_setPoint = setPoint;
  return ReCalculate();
}

bool AutomaticLevelControl::SetThreshold(double threshold)
{
  m_threshold = threshold;
  return ReCalculate();
}

bool AutomaticLevelControl::SetKGain(double k)
{
  m_kGain = k;
  return ReCalculate();
}

bool AutomaticLevelControl::SetKExposure(double k)
{
  m_kExposure = k;
  return ReCalculate();
}

// True means the current gain had to move to the new limit; storing the limit alone gives false.
// With gain 2, a minimum of 3 lifts it to 3 and leaves 2 as the previous gain.
bool AutomaticLevelControl::SetMinGain(float g)
{
  m_minGain = g;
  if (g > m_gain) {
    m_prevGain = m_gain;
    m_gain = g;
    return true;
  }
  return false;
}

bool AutomaticLevelControl::SetMaxGain(float g)
{
  m_maxGain = g;
  if (m_gain > g) {
    m_prevGain = m_gain;
    m_gain = g;
    return true;
  }
  return false;
}

bool AutomaticLevelControl::SetMinExposure(float x)
{
  m_minExposure = x;
  if (x > m_exposure) {
    m_prevExposure = m_exposure;
    m_exposure = x;
    return true;
  }
  return false;
}

bool AutomaticLevelControl::SetMaxExposure(float x)
{
  m_maxExposure = x;
  if (m_exposure > x) {
    m_prevExposure = m_exposure;
    m_exposure = x;
    return true;
  }
  return false;
}

bool AutomaticLevelControl::SetMinAbsExposure(float x)
{
  m_minAbsExposure = x;
  return true;
}

bool AutomaticLevelControl::SetMaxAbsExposure(float x)
{
  m_maxAbsExposure = x;
  return true;
}

// Sets both values alike, so IsGainChanged is false until the next move. No limit is applied here;
// AdjustGain clamps at its next step.
bool AutomaticLevelControl::SetCurrentGain(float g)
{
  m_prevGain = m_gain = g;
  return true;
}

bool AutomaticLevelControl::SetCurrentExposure(float x)
{
  m_prevExposure = m_exposure = x;
  return true;
}

bool AutomaticLevelControl::IsGainChanged() const
{
  return !(m_prevGain == m_gain);
}

bool AutomaticLevelControl::IsExposureChanged() const
{
  return !(m_prevExposure == m_exposure);
}

// The last level is 0 until the first Calculate, which counts as an error of 1, like a black
// frame.
bool AutomaticLevelControl::ReCalculate()
{
  return Calculate(m_lastLevel);
}

bool AutomaticLevelControl::Calculate(float level)
{
  m_lastLevel = level;
  // A set point of 0 would make every level infinitely too bright.
  const double s = m_setPoint < 1 ? 1.0 : double(m_setPoint);
  // Relative error, positive when too dark: set point 100 and level 80 give 0.2, level 130 gives
  // -0.3. With a threshold of 0.1 both are outside the band, level 95 is inside.
  const double e = (s - double(level)) / s;
  const bool tooDark = e > m_threshold;
  const bool tooBright = e < -m_threshold;

  const float g = m_gain, gMin = m_minGain, gMax = m_maxGain;
  const float x = m_exposure, xMin = m_minExposure, xMax = m_maxExposure;

  switch (m_type) {
  case ALC_MinGainPriority:
    if (tooDark) {
      if (x < xMax && g > gMin) {
        // Both steps run before the ||, which would otherwise skip exposure once gain had moved.
        // For e = 0.2 gain gets -0.1 and exposure 0.4, before the K factors.
        const bool gainMoved = AdjustGain(-0.5 * e);
        const bool exposureMoved = AdjustExposureTime(2.0 * e);
        return gainMoved || exposureMoved;
      }
      return x == xMax ? AdjustGain(e) : AdjustExposureTime(e);
    }
    if (tooBright)
      return g > gMin ? AdjustGain(e) : AdjustExposureTime(e);
    // Inside the band gain is still traded for exposure until one meets its limit. Exposure rises
    // only if gain really changed.
    if (g > gMin && x < xMax) {
      if (!AdjustGain(-0.1))
        return false;
      return AdjustExposureTime(0.1);
    }
    return false;
  case ALC_MinExposurePriority:
    if (tooDark) {
      if (g < gMax && x > xMin) {
        const bool exposureMoved = AdjustExposureTime(-0.5 * e);
        const bool gainMoved = AdjustGain(2.0 * e);
        return exposureMoved || gainMoved;
      }
      return g == gMax ? AdjustExposureTime(e) : AdjustGain(e);
    }
    if (tooBright)
      return x > xMin ? AdjustExposureTime(e) : AdjustGain(e);
    if (x > xMin && g < gMax) {
      if (!AdjustExposureTime(-0.1))
        return false;
      return AdjustGain(0.1);
    }
    return false;
  case ALC_GainPriority:
    if (tooDark)
      return g < gMax ? AdjustGain(e) : AdjustExposureTime(e);
    if (tooBright)
      return g > gMin ? AdjustGain(e) : AdjustExposureTime(e);
    return false;
  case ALC_ExposurePriority:
    if (tooDark)
      return x < xMax ? AdjustExposureTime(e) : AdjustGain(e);
    if (tooBright)
      return x > xMin ? AdjustExposureTime(e) : AdjustGain(e);
    return false;
  case ALC_GainOnly:
    return (tooDark || tooBright) && AdjustGain(e);
  case ALC_ExposureOnly:
    return (tooDark || tooBright) && AdjustExposureTime(e);
  }
  return false;
}

// True only when the clamped gain differs, so a step against a limit reports nothing and keeps the
// previous gain.
bool AutomaticLevelControl::AdjustGain(double d)
{
  float g = float(d * m_kGain + double(m_gain));
  if (!std::isfinite(g))
    g = m_minGain;
  if (g > m_maxGain)
    g = m_maxGain;
  // The minimum last: it wins when the limits cross.
  if (m_minGain > g)
    g = m_minGain;
  if (g == m_gain)
    return false;
  m_prevGain = m_gain;
  m_gain = g;
  return true;
}

// An exposure of 1024 has a base of 10, so d = 0.1 with a K of 20 adds 20 and gives 1044, if the
// limits allow.
bool AutomaticLevelControl::AdjustExposureTime(double d)
{
  // The step grows with log2 of the exposure; below 2 (and for exposures with no logarithm)
  // a base of 1 keeps the step pointing the way d says and never zero.
  const double x = double(m_exposure);
  double base = x > 0.0 ? std::log(x) / std::log(2.0) : 1.0;
  if (!(base >= 1.0))
    base = 1.0;
  float next = float(base * (d * m_kExposure) + x);
  if (!std::isfinite(next))
    next = m_minExposure;
  if (next > m_maxExposure)
    next = m_maxExposure;
  if (m_minExposure > next)
    next = m_minExposure;
  if (next == m_exposure)
    return false;
  m_prevExposure = m_exposure;
  m_exposure = next;
  return true;
}
