/*
 * Runs the camera's long exchanges over one link, a command at a time, waiting for a reply or a
 * time-out before the next goes out. Reading walks a fixed table that ties keywords to places in
 * the record and carries on past failed queries; sending walks a list of ready-made texts and
 * stops at the first failed write. Both change the caller's record as they go, so a partly failed
 * run leaves it partly updated.
 */
#include "cameraexchange.h"

#include "serialcamerainfos.h"
#include "cameraprotocol.h"
#include "seriallink.h"

namespace CameraExchange {

namespace {

// A target must be an index into values or one of the two negative positions: readState uses
// anything else as an array index, unchecked.
constexpr Query queryTable[] = {
    {"RFOCUS_MODE", cameraInfos::FocusMode},
    {"REXPOSURE_MODE", cameraInfos::ExposureMode},
    {"RBRIGHT_LEVEL", cameraInfos::BrightLevel},
    {"RGAIN_LEVEL", cameraInfos::GainLevel},
    {"RIRIS_LEVEL", cameraInfos::IrisLevel},
    {"RHICONTRAST_MODE", cameraInfos::SCurveType},
    {"ROVERVIEW", cameraInfos::Overview},
    {"RFOCUS_POS", FocusPosition},
    {"RZOOM_POS", ZoomPosition},
    {"RCROSS_ON_OFF", cameraInfos::CrossOn},
    {"RZOOM_SPEED", cameraInfos::ZoomSpeed},
    {"RLIGHT_ON_OFF", cameraInfos::LightOn},
    {"RLIGHT_LEVEL", cameraInfos::LightLevel},
};

constexpr qint32 recordCount = 24;

} // namespace

const Query *queries(int &count)
{
    count = int(std::size(queryTable));
    return queryTable;
}

int readState(SerialLink &link, cameraInfos &record,
              const std::function<void(const char *)> &failed,
              const std::function<void(const Query &, qint32)> &stored)
{
    int pos = 0;
    if (link.sendCommand(QStringLiteral("BEEP")) == SerialLink::Ok)
        link.readReply(CameraProtocol::beepCount, pos);
    int answered = 0;
    for (const Query &q : queryTable) {
        qint32 value = 0;
        if (!CameraProtocol::query(link, q.keyword, value)) {
            if (failed)
                failed(q.keyword);
            continue;
        }
        ++answered;
        // The negative targets are sorted out first, because -1 cast to std::size_t would index
        // far beyond values.
        if (q.target == FocusPosition)
            record.focus = value;
        else if (q.target == ZoomPosition)
            record.zoom = value;
        else
            record.values[std::size_t(q.target)] = value;
        if (stored)
            stored(q, value);
    }
    if (answered > 0)
        record.count = recordCount;
    return answered;
}

bool sendSettings(SerialLink &link, cameraInfos &record)
{
    const auto &v = record.values;
    const auto arg = [](const char *keyword, qint32 n) {
        return QStringLiteral("%1 %2").arg(QLatin1String(keyword)).arg(n);
    };
    struct Step
    {
        QString command;
        int recordsOn; // value set to 1 once the command went out, or -1
    };
    // All texts are formatted before the first is sent, so the 1 stored after CROSS_ON or LIGHT_ON
    // cannot alter a later command. With the defaults, ZoomSpeed is 7 and the third step reads
    // "ZOOM_SPEED 7".
    const Step steps[] = {
        {QStringLiteral("FOCUS_M"), -1},
        {QStringLiteral("FOCUS_A"), -1},
        {arg("ZOOM_SPEED", v[cameraInfos::ZoomSpeed]), -1},
        {arg("FOCUS", qint32(cameraInfos::focusMax)), -1},
        {arg("ZOOM_DIRECT", 0), -1},
        {arg("BRIGHT_SET", v[cameraInfos::BrightLevel]), -1},
        {arg("GAIN_SET", v[cameraInfos::GainLevel]), -1},
        {arg("IRIS_SET", v[cameraInfos::IrisLevel]), -1},
        {QStringLiteral("CROSS_ON"), cameraInfos::CrossOn},
        {QStringLiteral("CROSS_LONG"), -1},
        {arg("CROSS_COLOR", v[cameraInfos::CrossColor]), -1},
        {QStringLiteral("LIGHT_ON"), cameraInfos::LightOn},
        {arg("LIGHT_SET", v[cameraInfos::LightLevel]), -1},
        {arg("SCURVE_TYPE", v[cameraInfos::SCurveType]), -1},
    };
    for (const Step &s : steps) {
        if (link.sendCommand(s.command) != SerialLink::Ok)
            return false;
        if (s.recordsOn >= 0)
            record.values[std::size_t(s.recordsOn)] = 1;
        int pos = 0;
        // Paces the sequence by the camera's answers; a silent camera costs 2000 + 16 * 50 = 2800
        // ms here without failing the step.
        link.readReply(CameraProtocol::replyCount, pos);
    }
    return true;
}

} // namespace CameraExchange
