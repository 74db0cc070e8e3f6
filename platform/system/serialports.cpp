/*
 * Lists the serial ports that can be opened now and converts between device names and stored
 * numbers. The two conversions mirror each other and must change together: ttyUSB3 gives 33 + 3 =
 * 36, and 36 gives back /dev/ttyUSB3. availablePorts() gathers candidates, tries each one, then
 * numbers and sorts the rest.
 */
#include "serialports.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

namespace SerialPorts {

int comPortNumber(const QString &location)
{
    // At most three digits match, so the conversion to int cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^tty(S|USB|ACM)(\\d{1,3})$"));
    const QRegularExpressionMatch m = pattern.match(QFileInfo(location).fileName());
    if (!m.hasMatch())
        return 255;
    const int k = m.captured(2).toInt();
    const QString kind = m.captured(1);
    // The limits keep the blocks apart: ttyS31 is 32, while ttyS32 would run into ttyUSB0's 33 and
    // gets 255.
    if (kind == QLatin1String("S"))
        return k < 32 ? k + 1 : 255;
    if (kind == QLatin1String("USB"))
        return k < 32 ? 33 + k : 255;
    return k < 190 ? 65 + k : 255;
}

QString deviceForComPortNumber(int number)
{
    if (number >= 1 && number <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    if (number >= 33 && number <= 64)
        return QStringLiteral("/dev/ttyUSB%1").arg(number - 33);
    if (number >= 65 && number <= 254)
        return QStringLiteral("/dev/ttyACM%1").arg(number - 65);
    return {};
}

// The port is closed again at once, so the answer holds only for the moment of the trial.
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
    // Ports numbered 255 are ordered by name among themselves.
    std::stable_sort(ports.begin(), ports.end(), [](const Entry &a, const Entry &b) {
        return a.number != b.number ? a.number < b.number : a.name < b.name;
    });
    return ports;
}

} // namespace SerialPorts
