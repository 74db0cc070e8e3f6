#include "serialports.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

namespace SerialPorts {

int comPortNumber(const QString &location)
{
    static const QRegularExpression pattern(QStringLiteral("^tty(S|USB|ACM)(\\d{1,3})$"));
    const QRegularExpressionMatch m = pattern.match(QFileInfo(location).fileName());
    if (!m.hasMatch())
        return 255;
    const int k = m.captured(2).toInt();
    const QString kind = m.captured(1);
    const int number = kind == QLatin1String("S") ? k + 1 : kind == QLatin1String("USB") ? 33 + k : 65 + k;
    return number <= 255 ? number : 255;
}

static bool opensExclusively(const QString &location)
{
    QSerialPort trial;
    trial.setPortName(location);
    if (!trial.open(QIODevice::ReadWrite))
        return false;
    trial.close();
    return true;
}

QList<Entry> availablePorts()
{
    QStringList locations;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        locations << info.systemLocation();
    for (const QString &path : qEnvironmentVariable("OPTRIX_SERIAL_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        locations << path;
    locations.removeDuplicates();

    QList<Entry> ports;
    for (const QString &location : std::as_const(locations)) {
        if (!opensExclusively(location))
            continue;
        ports.append({QFileInfo(location).fileName(), location, comPortNumber(location)});
    }
    std::stable_sort(ports.begin(), ports.end(), [](const Entry &a, const Entry &b) {
        return a.number != b.number ? a.number < b.number : a.name < b.name;
    });
    return ports;
}

} // namespace SerialPorts
