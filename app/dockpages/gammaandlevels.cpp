/*
 * Turns five level settings into a 256-entry transfer curve and keeps the number boxes and grey
 * bars in step. A box change goes to its bar, the bar answers by a signal, and the matching update
 * slot stores the value, writes it back to the box and recomputes the curve; a finished drag joins
 * the same path at the bar. The circle ends because a box set to the value it already holds emits
 * nothing. Target and histogram are plain pointers that the dialog does not delete, so they must
 * outlive its use of them.
 */
#include "gammaandlevels.h"

#include "graybar.h"
#include "histogramldr.h"

#include "histogram/imagehistogram.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Histogram channel of each entry of the channel list; 4 draws the three colours.
constexpr int histogramChannels[5] = {0, 3, 2, 1, 4};

// Turns a list index into a histogram channel: entry 1, red, is channel 3. An index outside the
// list, such as the -1 of a combo box without a selection, gives channel 0.
int histogramChannel(int index)
{
    return index >= 0 && index < 5 ? histogramChannels[index] : 0;
}

} // namespace

GammaAndLevels::GammaAndLevels(QWidget* parent, ImageHistogram* histogram, int channel, int frequency, int mode,
                               IPPLUTS* target)
    : QDialog(parent)
{
    setupUi(this);
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint);
    // CustomizeWindowHint is needed for the cleared hints to count; without it the platform's
    // default title bar buttons may come back.
    setWindowFlags(flags | Qt::CustomizeWindowHint);

    connect(okButton, &QPushButton::clicked, this, &GammaAndLevels::closing);
    connect(ResetButton, &QPushButton::clicked, this, &GammaAndLevels::resetValues);
    connect(FitInRangeButton, &QPushButton::clicked, this, &GammaAndLevels::setValuesFromHistogram);

    LUTreset(&m_luts);
    m_target = target;
    m_histogram = histogram;
    m_frequency = frequency;
    m_channel = channel;
    m_mode = mode;

    // Chosen by index: the texts are only shown.
    ChannelComboBox->addItems({tr("Luminosity"), tr("RedChannel"), tr("GreenChannel"), tr("BlueChannel"),
                               tr("ColorChannel")});
    ChannelComboBox->setCurrentIndex(channel);
    FrequenceSpinBox->setRange(1, 128);
    FrequenceSpinBox->setValue(frequency);
    HysterisisDoubleSpinBox->setRange(0.002, 0.1);
    // Set before the value: at the box's default of two decimals, 0.006 would be rounded to 0.01.
    HysterisisDoubleSpinBox->setDecimals(3);
    HysterisisDoubleSpinBox->setSingleStep(0.001);
    HysterisisDoubleSpinBox->setValue(m_hysteresis);
    // Connected after the boxes have their starting values, so filling them emits neither
    // FreqChanged nor channelChanged.
    connect(FrequenceSpinBox, &QSpinBox::valueChanged, this, &GammaAndLevels::FrequenceChanged);
    connect(ChannelComboBox, &QComboBox::currentIndexChanged, this, &GammaAndLevels::ChannelChanged);
    connect(HysterisisDoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &GammaAndLevels::HysterisChanged);

    // A typed level counts when it is finished (Return or leaving the box): digit by digit, "140"
    // would pass through 1 and 14, which the black level clamps before the next digit comes.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             black_in_spinbox, gamma_spinbox, white_in_spinbox, black_out_spinbox, white_out_spinbox})
        box->setKeyboardTracking(false);
    // Return finishes a typed level; as a dialog's default it would also press FitIn, whose
    // levels from the histogram would replace the one just typed.
    for (QPushButton* button : {okButton, ResetButton, FitInRangeButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* inputLayout = new QVBoxLayout(inputStuffFrame);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(1);
    m_view = new HistogramLDR(inputStuffFrame, histogram, histogramChannel(channel));
    m_inputBar = new GrayBar(inputStuffFrame, false);
    inputLayout->addWidget(m_view);
    inputLayout->addWidget(m_inputBar);
    connect(black_in_spinbox, &QSpinBox::valueChanged, m_inputBar, &GrayBar::changeBlack);
    connect(gamma_spinbox, &QDoubleSpinBox::valueChanged, m_inputBar, &GrayBar::changeGamma);
    connect(white_in_spinbox, &QSpinBox::valueChanged, m_inputBar, &GrayBar::changeWhite);
    connect(m_inputBar, &GrayBar::black_changed, this, &GammaAndLevels::updateBlackIn);
    connect(m_inputBar, &GrayBar::gamma_changed, this, &GammaAndLevels::updateGamma);
    connect(m_inputBar, &GrayBar::white_changed, this, &GammaAndLevels::updateWhiteIn);
    connect(m_inputBar, &GrayBar::default_gamma_black_white, this, &GammaAndLevels::defaultGammaBlackWhiteIn);

    auto* outputLayout = new QVBoxLayout(out_levels);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(1);
    m_outputBar = new GrayBar(out_levels, true);
    outputLayout->addWidget(m_outputBar);
    connect(black_out_spinbox, &QSpinBox::valueChanged, m_outputBar, &GrayBar::changeBlack);
    connect(white_out_spinbox, &QSpinBox::valueChanged, m_outputBar, &GrayBar::changeWhite);
    connect(m_outputBar, &GrayBar::black_changed, this, &GammaAndLevels::updateBlackOut);
    connect(m_outputBar, &GrayBar::white_changed, this, &GammaAndLevels::updateWhiteOut);
    connect(m_outputBar, &GrayBar::default_black_white, this, &GammaAndLevels::defaultBlackWhiteOut);

    checkBoxPRESERVE->setEnabled(false);
    checkBoxROI_2->setEnabled(false);
    FrequenceSpinBox->setEnabled(false);

    // Puts the starting curve into the target at once. Nobody can be connected to the new dialog
    // yet, so the owner gets no LUTrefreshed for it.
    computeCurve();

    if (m_mode == 1) {
        setWindowTitle(tr("tresh_Levels"));
        HysterisisDoubleSpinBox->setEnabled(false);
        m_outputBar->setEnabled(false);
        black_out_spinbox->setEnabled(false);
        white_out_spinbox->setEnabled(false);
        // Delayed so that the dialog can be laid out first: a resize of the input bar sets the
        // stored levels back to 0 and 255, which would undo a threshold set here.
        QTimer::singleShot(100, this, &GammaAndLevels::resetValues);
    }
}

GammaAndLevels::~GammaAndLevels()
{
    delete m_inputBar;
    delete m_outputBar;
    delete m_view;
    // The bars and the histogram view are gone by now, so a slot on this signal must not use them.
    // It may also be a repeat, after the OK button or reject() has already emitted closing.
    emit closing();
}

// The curve needs room for 256 entries. With black 50, white 150, gamma 2 and outputs 0 and 255,
// entry 100 lies halfway: 0.5 to the power 1/2 is 0.707, times 255 is 180.3, stored as 180.
void GammaAndLevels::transferCurve(int blackIn, int whiteIn, float gamma, int blackOut, int whiteOut,
                                   qint32* curve)
{
    const float b = float(blackIn) / 255.0f;
    // A span of zero or less turns the curve into a step at blackIn: entries below it take black
    // out, the others white out.
    const float span = float(whiteIn) / 255.0f - b;
    const float exponent = 1.0f / gamma;
    for (int i = 0; i < 256; ++i) {
        // Clipped at both ends: below black is black out, above white is white out.
        float x = span > 0 ? (float(i) / 255.0f - b) / span : (i < blackIn ? 0.0f : 1.0f);
        x = std::clamp(x, 0.0f, 1.0f);
        const float y = std::pow(x, exponent);
        const float e = y * float(whiteOut - blackOut) + float(blackOut);
        // NaN is tested by name because it fails both comparisons and would reach the integer
        // conversion, which is undefined for it.
        if (std::isnan(e) || e < 0)
            curve[i] = 0;
        else if (e > 255)
            curve[i] = 255;
        else
            curve[i] = qint32(e);
    }
}

// Builds the curve in the dialog's own table first, so it exists without a target too; in that
// case nothing is copied or emitted.
void GammaAndLevels::computeCurve()
{
    qint32* curve = m_luts.tables[2];
    transferCurve(m_blackIn, m_whiteIn, m_gamma, m_blackOut, m_whiteOut, curve);
    if (!m_target)
        return;
    for (int table : {4, 2, 0})
        std::copy(curve, curve + 256, m_target->tables[table]);
    // The pointer leads into the owner's tables, not the dialog's copy, so it stays good after the
    // dialog is gone.
    emit LUTrefreshed(reinterpret_cast<int*>(m_target->tables[2]));
}

// The flag is armed before setValue because the box calls changeGamma from within it. Values are
// compared afterwards, since the box rounds and limits what it gets: a different argument can
// still leave it unchanged. Callers store m_gamma themselves, as a swallowed echo does not reach
// updateGamma.
void GammaAndLevels::showGamma(double gamma)
{
    const double before = gamma_spinbox->value();
    m_inputBar->setSuppressGamma(true);
    gamma_spinbox->setValue(gamma);
    // No change, no echo: an armed flag would swallow the operator's next gamma.
    if (gamma_spinbox->value() == before)
        m_inputBar->setSuppressGamma(false);
}

// All members are set before the first box. Otherwise updateBlackIn would clamp against the old
// white level: with white at 60, a black of 80 would end as 59.
void GammaAndLevels::resetValues()
{
    m_blackIn = 0;
    if (m_mode == 1) {
        m_blackIn = 80;
        // A valid histogram can only lower the starting threshold: a last threshold of 55 gives
        // 55, one of 120 still gives 80.
        if (m_histogram && m_histogram->isValid())
            m_blackIn = std::min(80, m_histogram->getLastThreshold());
    }
    m_gamma = 1.0f;
    m_whiteIn = 255;
    m_blackOut = 0;
    m_whiteOut = 255;
    const int blackIn = m_blackIn;
    black_in_spinbox->setValue(blackIn);
    showGamma(1.0);
    white_in_spinbox->setValue(255);
    black_out_spinbox->setValue(0);
    white_out_spinbox->setValue(255);
    computeCurve();
}

void GammaAndLevels::setValuesFromHistogram()
{
    if (!m_histogram || !m_histogram->isValid())
        return;
    const int channel = histogramChannel(m_channel);
    // The three-colour view has no single histogram to fit, so channel 0 stands in for it. Both
    // levels are written straight into the members, before the boxes pass them on.
    m_histogram->fitinrange(channel == 4 ? 0 : channel, 0, 255, m_hysteresis, &m_blackIn, &m_whiteIn);
    const int blackIn = m_blackIn;
    const int whiteIn = m_whiteIn;
    black_in_spinbox->setValue(blackIn);
    white_in_spinbox->setValue(whiteIn);
    computeCurve();
}

// Takes effect at the next fit; the present levels stay as they are.
void GammaAndLevels::HysterisChanged(double share)
{
    m_hysteresis = share;
}

// The member and the signal carry the list index; the view gets the histogram channel made from
// it.
void GammaAndLevels::ChannelChanged(int index)
{
    m_channel = index;
    m_view->setChannel(histogramChannel(index));
    emit channelChanged(index);
}

void GammaAndLevels::FrequenceChanged(int frequency)
{
    m_frequency = frequency;
    emit FreqChanged(frequency);
}

// With white at 100, a typed 140 becomes 99. Setting the box to 99 runs this slot again through
// the bar, and that inner call ends because the box already holds 99. TRESHChanged can therefore
// go out twice for one entry, with the same pair.
void GammaAndLevels::updateBlackIn(int level)
{
    // Black stays below white: an equal or crossed pair would divide by zero or less.
    level = std::min(level, m_whiteIn - 1);
    black_in_spinbox->setValue(level);
    m_blackIn = level;
    computeCurve();
    emit TRESHChanged(m_blackIn, m_whiteIn);
}

void GammaAndLevels::updateWhiteIn(int level)
{
    // The mirror of the black rule: with black at 50, a typed white of 40 becomes 51.
    level = std::max(level, m_blackIn + 1);
    white_in_spinbox->setValue(level);
    m_whiteIn = level;
    computeCurve();
    emit TRESHChanged(m_blackIn, m_whiteIn);
}

void GammaAndLevels::updateGamma(double gamma)
{
    showGamma(gamma);
    m_gamma = float(gamma);
    computeCurve();
}

// Output levels may meet or cross, unlike the input ones, because the curve multiplies by their
// difference instead of dividing: black out 200 with white out 50 gives a falling curve.
void GammaAndLevels::updateBlackOut(int level)
{
    black_out_spinbox->setValue(level);
    m_blackOut = level;
    computeCurve();
}

void GammaAndLevels::updateWhiteOut(int level)
{
    white_out_spinbox->setValue(level);
    m_whiteOut = level;
    computeCurve();
}

// Answers the input bar's resetvalues, which each resize of the bar runs as well. It stores the
// values alone, without touching boxes or curve.
void GammaAndLevels::defaultGammaBlackWhiteIn()
{
    m_blackIn = 0;
    m_gamma = 1.0f;
    m_whiteIn = 255;
}

void GammaAndLevels::defaultBlackWhiteOut()
{
    m_blackOut = 0;
    m_whiteOut = 255;
}

void GammaAndLevels::closeEvent(QCloseEvent* event)
{
    // A visible dialog closes through reject(), which says so.
    if (!isVisible())
        emit closing();
    QDialog::closeEvent(event);
}

void GammaAndLevels::reject()
{
    // Sent before the base class hides the dialog, so listeners still find it visible. They must
    // not delete it directly, because the next line still uses it.
    emit closing();
    QDialog::reject();
}
