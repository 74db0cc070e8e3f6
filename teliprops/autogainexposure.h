#pragma once

#include "automaticlevelcontrol.h"
#include "gainmira_export.h"

#include <cstdint>
#include <mutex>
#include <queue>

// One measured pixel: blue, green, red.
struct _PIXELBGR24_ {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

// 1: luminance is the green byte; anything else: weighted sum of the three bytes.
enum LUMMode : int32_t { LUM_Weighted = 0, LUM_Green = 1 };

// Measures one rectangle of a frame: (result, buffer, two values the built-in functions ignore,
// row stride in bytes, left, top, width, height, horizontal step, vertical step).
using ComputeFunc = bool (*)(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

GAINMIRA_EXPORT bool average_ComputeFunc_Y8(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t,
                                            uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                            uint32_t);
GAINMIRA_EXPORT bool average_ComputeFunc_24BGR(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t);
GAINMIRA_EXPORT bool average_ComputeFunc_32BGR(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t);
GAINMIRA_EXPORT bool peak_ComputeFunc_Y8(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t, uint32_t,
                                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
GAINMIRA_EXPORT bool peak_ComputeFunc_24BGR(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t,
                                            uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                            uint32_t);
GAINMIRA_EXPORT bool peak_ComputeFunc_32BGR(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t,
                                            uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                            uint32_t);

// Sliding window of the newest samples with incremental sums: adding and reading cost the same
// whatever the size. Every operation but privGetNumPoints takes the window's own lock.
class GAINMIRA_EXPORT QueueAverage {
public:
  QueueAverage();
  QueueAverage(const QueueAverage &) = delete;
  QueueAverage &operator=(const QueueAverage &) = delete;
  virtual ~QueueAverage();

  void AddSample(float x);
  // Empties the window; at least 1, since a window of 0 has nothing to drop.
  void SetNumPoints(unsigned n);
  unsigned GetNumPoints() const;
  unsigned privGetNumPoints() const { return m_size; }
  unsigned GetFilledPoints() const;
  float GetAverage() const;
  float GetPlainSum() const;
  float GetRawNumerator() const;
  float GetWeightedAverage() const;

private:
  unsigned m_size = 16;
  float m_mean = 0;
  float m_sum = 0;
  float m_weighted = 0;
  mutable std::mutex m_mutex;
  std::queue<float> m_samples;
};

// Frames in, gain and exposure steps out: measures a rectangle of each frame, averages the
// luminance over a window and runs the control law on it. The host applies the values.
// Lock order: the driver's lock, then the window's.
class GAINMIRA_EXPORT AutoGainExposure : public AutomaticLevelControl {
public:
  AutoGainExposure();
  AutoGainExposure(const AutoGainExposure &) = delete;
  AutoGainExposure &operator=(const AutoGainExposure &) = delete;
  ~AutoGainExposure() override;

  virtual bool RunProcessing(_PIXELBGR24_ *pixel, unsigned char *buffer, uint32_t a, uint32_t b,
                             uint32_t stride, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             uint32_t xStep, uint32_t yStep);

  void Set_AutoExposure(bool on);
  void Set_UseNumPhotos(bool on);
  void Set_NumPhotosCount(int n);
  void Set_NumPhotos(int n);
  void Set_AlgoUsed(int algorithm, int bitsPerPixel);
  bool SetDefaultComputeFunc(int bitsPerPixel);
  // A null function restores the built-in one for the present algorithm and depth.
  void Set_ExternalComputeFunc(ComputeFunc f);
  void Set_LumMode(LUMMode mode);

  bool Get_AutoExposure() const;
  bool Get_UseNumPhotos() const;
  int Get_NumPhotosCount() const;
  int Get_AlgoUsed() const;
  // The pixel depth the host configured (8, 24 or 32), kept for the dialog's algorithm choice.
  int Get_BitsPerPixel() const;
  ComputeFunc Get_CurrentFunc() const;
  int Get_NumPhotos() const { return int(m_window.GetNumPoints()); }
  unsigned GetNumPoints() const { return m_window.GetNumPoints(); }
  unsigned GetFilledPoints() const { return m_window.GetFilledPoints(); }
  float GetAverage() const { return m_window.GetAverage(); }
  float GetRawNumerator() const { return m_window.GetRawNumerator(); }
  float GetWeightedAverage() const { return m_window.GetWeightedAverage(); }
  QueueAverage *Get_mAverageRef() { return &m_window; }

  // The control law's operations, under the driver's lock so that a host thread running
  // RunProcessing and the dialog on the GUI thread never meet half way.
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
  bool Calculate(float level);
  EALCType GetALCType() const;
  int GetSetPoint() const;
  double GetThreshold() const;
  double GetKGain() const;
  double GetKExposure() const;
  float GetMinGain() const;
  float GetMaxGain() const;
  float GetMinExposure() const;
  float GetMaxExposure() const;
  float GetMinAbsExposure() const;
  float GetMaxAbsExposure() const;
  float GetCurrentGain() const;
  float GetCurrentExposure() const;
  float GetPrevGain() const;
  float GetPrevExposure() const;
  bool IsGainChanged() const;
  bool IsExposureChanged() const;

private:
  ComputeFunc builtInFunc() const;

  ComputeFunc m_func = average_ComputeFunc_Y8;
  bool m_autoExposure = false;
  bool m_deferred = false;
  int32_t m_algorithm = 0;
  int32_t m_deferralCount = 4;
  LUMMode m_lumMode = LUM_Weighted;
  int32_t m_frameCounter = 0;
  int32_t m_bits = 8;
  QueueAverage m_window;
  mutable std::mutex m_mutex;
};
