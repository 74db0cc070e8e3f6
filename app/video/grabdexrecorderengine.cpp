/*
 * Adapts the Grabdex_ASF capture object to the RecorderEngine interface, turning Qt strings and
 * separate coordinates into the fixed-size fields and structures it takes, and its results back
 * into Qt types. A text too long for its field ends the set-up before the capture object is
 * called; the reason is then held here, and setUpFailure() prefers it to the capture object's own.
 * Callers reach the class only through the factory function at the end.
 */
#include "recorderengine.h"

#include <QWidget>

#include <algorithm>

namespace {

// A text into a wide field with its terminator; false when it does not fit, so a long path
// fails the set-up instead of recording into a cut name.
template <size_t N>
bool copyField(unsigned short (&field)[N], const QString &text)
{
    // The added 1 is the terminator: a field of 8 takes 7 UTF-16 units and refuses 8.
    if (size_t(text.size()) + 1 > N)
        return false;
    // Zeroing the whole field supplies the terminator, since the copy after it writes only the
    // text's own units.
    std::fill(std::begin(field), std::end(field), 0);
    std::copy(text.utf16(), text.utf16() + text.size(), field);
    return true;
}

QStringList toList(const std::vector<std::u16string> &names)
{
    QStringList list;
    for (const std::u16string &name : names)
        list.append(QString::fromStdU16String(name));
    return list;
}

class GrabdexRecorderEngine final : public RecorderEngine
{
public:
    void enumDevices(QStringList &video, QStringList &audio) override
    {
        std::vector<std::u16string> v, a;
        EnumDevices(&v, &a);
        video += toList(v);
        audio += toList(a);
    }
    void getASFparameters(_ASF_PARAMETERS_ &parameters) override { m_asf.getASFparameters(nullptr, &parameters, 0); }
    bool setASFparameters(const _ASF_PARAMETERS_ &parameters) override
    {
        _ASF_PARAMETERS_ copy = parameters;
        return m_asf.setASFparameters(nullptr, &copy, 0);
    }
    long OnInitGrabdex_ASF(QWidget *owner, const Setup &setup) override
    {
        _MAIN_PARAMETERS_ block;
        if (!copyField(block.videoDevice, setup.videoDevice) || !copyField(block.audioDevice, setup.audioDevice)
            || !copyField(block.outputFile, setup.outputFile)) {
            m_failure = QStringLiteral("a device name or the movie path is longer than the engine takes");
            return -1;
        }
        // Cleared once the texts fit, so a failure further on reports the capture object's reason
        // and not an old length complaint.
        m_failure.clear();
        block.previewRect = {setup.left, setup.top, setup.right, setup.bottom};
        block.windowStyle = 0x40000000; // a child window
        block.previewMode = uint32_t(setup.previewMode);
        block.ownerWindow = owner;
        return m_asf.OnInitGrabdex_ASF(owner, &block);
    }
    QString setUpFailure() override
    {
        return m_failure.isEmpty() ? QString::fromStdString(m_asf.stopReason()) : m_failure;
    }
    bool videoSizeTaken(uint32_t width, uint32_t height, uint32_t &nextWidth, uint32_t &nextHeight) override
    {
        return asfVideoSizeTaken(width, height, &nextWidth, &nextHeight);
    }
    long Run() override { return m_asf.Run(); }
    long Stop() override { return m_asf.Stop(); }
    void SetASFWindowPosition(int left, int top, int right, int bottom) override
    {
        m_asf.SetASFWindowPosition({left, top, right, bottom});
    }
    long DisplayFilterProperties(QWidget *owner) override { return m_asf.DisplayFilterProperties(owner); }
    long DisplayPinProperties(QWidget *owner) override { return m_asf.DisplayPinProperties(owner); }
    bool takeEnd(End &end) override
    {
        // On false, end keeps whatever the caller had in it.
        if (!m_asf.recordingEnded())
            return false;
        end.reason = QString::fromStdString(m_asf.stopReason());
        end.secondsKept = m_asf.recordedSeconds();
        return true;
    }

private:
    Grabdex_ASF m_asf;
    QString m_failure;
};

} // namespace

// The module's one entry point; the caller owns the engine.
extern "C" RecorderEngine *optrix_makeRecorderEngine()
{
    // The recorder window looks this function up by its plain name, which C linkage keeps
    // unmangled; renaming it here alone would make that lookup fail.
    return new GrabdexRecorderEngine;
}
