#pragma once

#include <QList>
#include <QString>

// Serial ports the programs may open, and the COM-style numbers the stored settings use for them.
namespace SerialPorts {

// ttyS<k> is k + 1, ttyUSB<k> is 33 + k, ttyACM<k> is 65 + k (by the device's file name, any
// folder); any other device is 255. Each kind keeps to its own block (ttyS0..31, ttyUSB0..31,
// ttyACM0..189), so every number below 255 names one device and maps back to it.
int comPortNumber(const QString &location);

// The device a stored number names ("COM=7" is /dev/ttyS6); empty for 255 and any number outside
// 1..254.
QString deviceForComPortNumber(int number);

struct Entry
{
    QString name;     // shown to the operator: the device's file name
    QString location; // what to open
    int number = 255; // comPortNumber
};

// The system's serial ports plus the paths in OPTRIX_SERIAL_PORTS (separated by ':'), each kept
// only when it opens exclusively right now (a port another program holds is left out), in
// ascending number, then name.
QList<Entry> availablePorts();

} // namespace SerialPorts
