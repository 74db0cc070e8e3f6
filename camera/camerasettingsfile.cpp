/*
 * Saves the picture controls of the open device as attributes of one XML element and sets them
 * again from such a file. Both directions ask the engine which controls the device supports and
 * skip the rest, so a file from a richer device applies in part. write() builds the document from
 * the engine's current values and the record, then encodes it as Latin-1. read() checks the file
 * and its model before it touches the device, then sets proc-amp controls, camera controls and
 * flips, and last the zoom speed and block values.
 */
#include "camerasettingsfile.h"

#include "camerainfos.h"
#include "grabdex.h"
#include "guardedxml.h"
#include "ioqdom.h"

#include <QDomDocument>
#include <QStringConverter>

#include <optional>

namespace CameraSettingsFile {

namespace {

// Pairs the attribute name in the file with the index the engine knows the control by. A name is
// also the stem of further attributes such as BrightnessFlag, so renaming one makes existing files
// lose that control.
struct Control
{
    const char *name;
    int entry;
};

// Proc-amp controls in writing order; white balance's colour component follows white balance.
constexpr Control kProcAmp[] = {{"Brightness", 0}, {"Contrast", 1}, {"Hue", 2}, {"Saturation", 3},
                                {"Sharpness", 4}, {"Gamma", 5}, {"ColorEnable", 6}, {"WhiteBalance", 7},
                                {"Backlight", 8}, {"Gain", 9}};
// Reading order: gain and backlight before colour enable and white balance.
constexpr Control kProcAmpApply[] = {{"Brightness", 0}, {"Contrast", 1}, {"Hue", 2}, {"Saturation", 3},
                                     {"Sharpness", 4}, {"Gamma", 5}, {"Gain", 9}, {"Backlight", 8},
                                     {"ColorEnable", 6}, {"WhiteBalance", 7}};
// These indexes belong to the engine's camera controls and are numbered apart from the proc-amp
// ones: 4 is exposure here but sharpness above.
constexpr Control kCamera[] = {{"Exposure", 4}, {"Focus", 6}, {"Iris", 5}, {"Zoom", 3}};
constexpr int kWhiteBalanceComponent = 12;
constexpr int kBlockValues = 27;

// Property starts at -1, so an entry the engine leaves unfilled is seen as unsupported by
// supported().
_PROCAMPFEATURES_ preset() { return _PROCAMPFEATURES_{-1, 0, 0, 0, 0, 0, 0, 0}; }

bool supported(bool found, const _PROCAMPFEATURES_ &e) { return found && e.property != -1; }

void setInt(QDomElement &e, const QString &name, int value) { e.setAttribute(name, QString::number(value)); }

// Writes six attributes for one control, for example Gain, GainFlag, GainMin, GainMax, GainStep
// and GainDefault. read() uses only the value and the flag; range, step and default are not
// compared with the device's own.
void writeEntry(QDomElement &e, const QString &name, const _PROCAMPFEATURES_ &entry, int value)
{
    setInt(e, name, value);
    setInt(e, name + QLatin1String("Flag"), entry.flags);
    setInt(e, name + QLatin1String("Min"), entry.minimum);
    setInt(e, name + QLatin1String("Max"), entry.maximum);
    setInt(e, name + QLatin1String("Step"), entry.step);
    setInt(e, name + QLatin1String("Default"), entry.defaultValue);
}

// Gives nothing for an absent attribute and for text that is not a decimal int: " 12 " gives 12,
// while "12.5", "" and a number too large for int give no value. Callers can thus tell a stored 0
// from a missing one.
std::optional<int> intAttribute(const QDomElement &e, const QString &name)
{
    if (!e.hasAttribute(name))
        return std::nullopt;
    bool ok = false;
    const int v = e.attribute(name).trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Latin-1 text of an XML document; what Latin-1 cannot hold becomes a character reference
// (only attribute values can hold such characters here).
QByteArray toLatin1WithReferences(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A character above U+FFFF takes two UTF-16 units and must become one reference: D83D DE00
        // is joined to U+1F600 and written as &#x1f600;. The extra step of i skips the second
        // unit.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (c > 0xFF)
            escaped += QStringLiteral("&#x%1;").arg(uint(c), 0, 16);
        else
            escaped += QChar(char16_t(c));
    }
    // Nothing above 0xFF is left by now, so the conversion replaces no character.
    return escaped.toLatin1();
}

} // namespace

// Replaces separators, control characters and wildcards one for one, so "A/B:1" becomes "A_B_1".
// Different models can therefore end up with the same name.
QString plainFileName(const QString &model)
{
    QString name;
    for (const QChar c : model) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || QStringLiteral("*?\"<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    // No hidden file, no "." or "..".
    for (qsizetype i = 0; i < name.size() && name[i] == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    // An empty model, or one of blanks only, is empty after trimming and becomes "camera".
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("camera") : name;
}

QByteArray write(Grabdex &engine, const cameraInfos &record, int zoomSpeed)
{
    QDomDocument doc;
    QDomElement root = ioQDom::addRoot(doc, QStringLiteral("OptrixCamera"), QLatin1String("ISO-8859-1"));
    QDomElement camera = doc.createElement(QStringLiteral("camera"));
    root.appendChild(camera);
    QDomElement setting = doc.createElement(QStringLiteral("setting"));

    setting.setAttribute(QStringLiteral("operatedCameraModel"), record.cameraModel);
    setting.setAttribute(QStringLiteral("operatedCamerasSN"), record.cameraSerial);
    engine.UpdateInitProcs();
    if (engine.IsProcAmpAvailable()) {
        for (const Control &c : kProcAmp) {
            _PROCAMPFEATURES_ e = preset();
            if (!supported(engine.has_ProcAmp(unsigned(c.entry), &e), e))
                continue;
            // White balance without a usable range is stored as -1. read() takes that as a sign to
            // restore only the flag and set no value.
            const bool noRange = c.entry == 7 && !(e.minimum < e.maximum);
            writeEntry(setting, QLatin1String(c.name), e, noRange ? -1 : e.value);
            if (c.entry != 7)
                continue;
            // The colour component is a separate engine entry, so it is queried and checked on its
            // own. read() uses none of the attributes written from it.
            _PROCAMPFEATURES_ wb = preset();
            if (!supported(engine.has_ProcAmp(kWhiteBalanceComponent, &wb), wb))
                continue;
            setInt(setting, QStringLiteral("WhiteBalanceRed"), wb.minimum);
            setInt(setting, QStringLiteral("WhiteBalanceBlue"), wb.maximum);
            setInt(setting, QStringLiteral("WBFlag"), wb.flags);
            setInt(setting, QStringLiteral("WBMin"), wb.minimum);
            setInt(setting, QStringLiteral("WBMax"), wb.maximum);
            setInt(setting, QStringLiteral("WBStep"), wb.step);
            setInt(setting, QStringLiteral("WBDefault"), wb.defaultValue);
        }
    }
    if (engine.IsProcCameraAvailable()) {
        for (const Control &c : kCamera) {
            _PROCAMPFEATURES_ e = preset();
            if (supported(engine.has_ProcCamera(unsigned(c.entry), &e), e))
                writeEntry(setting, QLatin1String(c.name), e, e.value);
        }
    }
    // A negative result means the query failed, and then no flip attribute is written. Index 0 of
    // the bit arrays is horizontal, index 1 vertical.
    _VIDEOFEATURES_ video{};
    if (engine.IsProcVideoAvailable() && engine.GetProcVideoInfos(&video) >= 0) {
        if (video.capabilityBits[0]) {
            setInt(setting, QStringLiteral("FlipHA"), 1);
            setInt(setting, QStringLiteral("FlipHV"), video.modeBits[0]);
        }
        if (video.capabilityBits[1]) {
            setInt(setting, QStringLiteral("FlipVA"), 1);
            setInt(setting, QStringLiteral("FlipVV"), video.modeBits[1]);
        }
    }
    // Block-camera values, so that loading gives them back instead of zeros.
    if (record.count == kBlockValues) {
        // The zoom speed depends on the block values: without them it is not written, and loading
        // the file leaves the caller's speed alone.
        setInt(setting, QStringLiteral("ZoomSpeed"), zoomSpeed);
        for (int i = 0; i < kBlockValues; ++i)
            setInt(setting, QStringLiteral("itemValue%1").arg(i), record.values[i]);
    }
    camera.appendChild(setting);
    // The bytes must match the ISO-8859-1 encoding the document declares, so it is built as text
    // first and converted here.
    return toLatin1WithReferences(doc.toString(4));
}

// Every result but Applied is returned before the first setter call, so a refused file leaves
// device, record and zoom speed unchanged. Applied means the file was gone through, even if no
// attribute in it had an effect.
ReadResult read(const QString &path, Grabdex &engine, cameraInfos &record, bool isIDS, int *zoomSpeed,
                const std::function<bool(const QString &model)> &acceptModel)
{
    QByteArray bytes;
    QDomDocument doc;
    if (!GuardedXml::readFile(path, GuardedXml::cameraSettingsBytes, &bytes, nullptr)
        || !GuardedXml::setContent(&doc, bytes, GuardedXml::cameraSettingsBytes, nullptr))
        return ReadResult::Unreadable;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("OptrixCamera"))
        return ReadResult::NotACameraFile;
    const QDomElement camera = root.firstChildElement(QStringLiteral("camera"));
    const QDomElement setting = camera.firstChildElement(QStringLiteral("setting"));
    // A missing camera element is caught here too, since looking for a child of a null element
    // gives a null element.
    if (setting.isNull())
        return ReadResult::NotACameraFile;

    // Without a callback any model is accepted. A file lacking the attribute passes an empty model
    // name, which the callback must be ready for.
    if (acceptModel && !acceptModel(setting.attribute(QStringLiteral("operatedCameraModel"))))
        return ReadResult::NotApplied;

    if (engine.IsProcAmpAvailable()) {
        for (const Control &c : kProcAmpApply) {
            _PROCAMPFEATURES_ e = preset();
            if (!supported(engine.has_ProcAmp(unsigned(c.entry), &e), e))
                continue;
            const QString name = QLatin1String(c.name);
            const std::optional<int> value = intAttribute(setting, name);
            const std::optional<int> flags = intAttribute(setting, name + QLatin1String("Flag"));
            if (!value || !flags)
                continue;
            // On IDS cameras the stored colour enable value is replaced by 0, while its flags
            // still come from the file. White balance at -1 sets the flag alone; the other cases
            // set value and flags together.
            if (c.entry == 6)
                engine.Set_ProcAmp_ColorEnable(isIDS ? 0 : *value, *flags);
            else if (c.entry == 7 && *value == -1)
                engine.Set_ProcAmp_WhiteBalanceFlag(*flags);
            else
                engine.Set_ProcAmpValue(c.entry, *value, *flags);
        }
    }
    if (engine.IsProcCameraAvailable()) {
        for (const Control &c : kCamera) {
            _PROCAMPFEATURES_ e = preset();
            if (!supported(engine.has_ProcCamera(unsigned(c.entry), &e), e))
                continue;
            const QString name = QLatin1String(c.name);
            const std::optional<int> value = intAttribute(setting, name);
            // Zoom is always set as manual.
            const std::optional<int> flags = c.entry == 3 ? std::optional<int>(PropertyFlagsManual)
                                                          : intAttribute(setting, name + QLatin1String("Flag"));
            // Zoom needs only its value, as its flags are fixed above; a ZoomFlag in the file is
            // ignored.
            if (value && flags)
                engine.Set_ProcCameraValue(c.entry, *value, *flags);
        }
    }
    _VIDEOFEATURES_ video{};
    if (engine.IsProcVideoAvailable() && engine.GetProcVideoInfos(&video) >= 0) {
        // Whether a flip is set depends on what the open device can do, not on the FlipHA and
        // FlipVA attributes in the file.
        const std::optional<int> h = intAttribute(setting, QStringLiteral("FlipHV"));
        const std::optional<int> v = intAttribute(setting, QStringLiteral("FlipVV"));
        if (video.capabilityBits[0] && h)
            engine.Set_VideoControlFlipHorizontal(*h);
        if (video.capabilityBits[1] && v)
            engine.Set_VideoControlFlipVertical(*v);
    }
    if (const std::optional<int> speed = intAttribute(setting, QStringLiteral("ZoomSpeed")); speed && zoomSpeed)
        *zoomSpeed = *speed;
    // Each value stands alone: a file with only itemValue3 changes values[3] and keeps the others.
    // They go to the record only; nothing here sends them to the device.
    for (int i = 0; i < kBlockValues; ++i)
        if (const std::optional<int> v = intAttribute(setting, QStringLiteral("itemValue%1").arg(i)))
            record.values[i] = *v;
    return ReadResult::Applied;
}

} // namespace CameraSettingsFile
