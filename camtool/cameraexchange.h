#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class SerialLink;
struct cameraInfos;

// The camera's whole state in one go: reading it into a record, and sending the defaults.
namespace CameraExchange {

// Where a query's value goes: an index of cameraInfos::values, or the focus or zoom position.
enum Target { FocusPosition = -1, ZoomPosition = -2 };

struct Query
{
    const char *keyword;
    int target;
};

// The queries in the order they go out.
const Query *queries(int &count);

// "BEEP" (its reply ignored), then every query. A query that cannot be written or read leaves its
// field as it was and is reported to `failed`; each stored value is reported to `stored`.
// Answers how many queries were answered. `count` of the record becomes 24 when any was.
int readState(SerialLink &link, cameraInfos &record,
              const std::function<void(const char *keyword)> &failed,
              const std::function<void(const Query &, qint32 value)> &stored);

// The reset sequence with the record's values (set them to the defaults first). Each command's
// reply is read and ignored. Stops at the first command that cannot be written and answers
// false. The cross-hair and light are recorded on once "CROSS_ON" and "LIGHT_ON" went out.
bool sendSettings(SerialLink &link, cameraInfos &record);

} // namespace CameraExchange
