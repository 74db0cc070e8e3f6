#pragma once

#include "histogram/lookuptables.h"
#include "ui_levelsdialog.h"

#include <QDialog>

class GrayBar;
class HistogramLDR;
class ImageHistogram;

// Levels and gamma, or the band of a threshold (mode 1), chosen over the picture's histogram.
// Levels: every change writes the transfer curve into the owner's blue, green and red tables and
// emits LUTrefreshed. Threshold: the owner follows TRESHChanged with the black and white input
// levels as the band. The histogram is read only after its count has finished.
class GammaAndLevels : public QDialog, public Ui::LevelsDialog
{
    Q_OBJECT

public:
    GammaAndLevels(QWidget* parent, ImageHistogram* histogram, int channel, int frequency, int mode,
                   IPPLUTS* target);
    ~GammaAndLevels() override;

    GrayBar* inputBar() const { return m_inputBar; }
    GrayBar* outputBar() const { return m_outputBar; }
    HistogramLDR* histogramView() const { return m_view; }
    int blackIn() const { return m_blackIn; }
    int whiteIn() const { return m_whiteIn; }
    int blackOut() const { return m_blackOut; }
    int whiteOut() const { return m_whiteOut; }
    float gamma() const { return m_gamma; }

    // The curve of five values; input levels outside black..white take the end values.
    static void transferCurve(int blackIn, int whiteIn, float gamma, int blackOut, int whiteOut, qint32* curve);

Q_SIGNALS:
    void closing();
    void LUTrefreshed(int* table);
    void FreqChanged(int frequency);
    void UseROIChanged(int state);
    void PreserveChanged(int state);
    void channelChanged(int index);
    void TRESHChanged(int low, int high);

public Q_SLOTS:
    void resetValues();
    void setValuesFromHistogram();
    void HysterisChanged(double share);
    void ChannelChanged(int index);
    void FrequenceChanged(int frequency);
    void updateBlackIn(int level);
    void updateGamma(double gamma);
    void updateWhiteIn(int level);
    void updateBlackOut(int level);
    void updateWhiteOut(int level);
    void defaultGammaBlackWhiteIn();
    void defaultBlackWhiteOut();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape ends the dialog as a close does: the page hears of it and can open it again.
    void reject() override;

private:
    void computeCurve();
    // Sets the gamma box; the bar's echo is swallowed only when the box really changes.
    void showGamma(double gamma);

    IPPLUTS m_luts{};
    IPPLUTS* m_target = nullptr;
    int m_blackIn = 0;
    int m_whiteIn = 255;
    int m_blackOut = 0;
    int m_whiteOut = 255;
    float m_gamma = 1.0f;
    double m_hysteresis = 0.006;
    GrayBar* m_inputBar = nullptr;
    GrayBar* m_outputBar = nullptr;
    int m_channel = 0;
    int m_frequency = 2;
    int m_mode = 0;
    ImageHistogram* m_histogram = nullptr;
    HistogramLDR* m_view = nullptr;
};
