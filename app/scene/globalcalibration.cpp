#include "globalcalibration.h"

#include "calibration.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

Calibration *globalCalibration = nullptr;

QString systemUserName()
{
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

Calibration *createGlobalCalibration()
{
    if (!globalCalibration) {
        globalCalibration = new Calibration;
        globalCalibration->operatorName = systemUserName();
    }
    return globalCalibration;
}

void deleteGlobalCalibration()
{
    delete globalCalibration;
    globalCalibration = nullptr;
}
