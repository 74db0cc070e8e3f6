#pragma once

#include "serialports.h"
#include "ui_selector.h"

#include <QDialog>
#include <QList>

// What the port selector hands to the window: the port to open, if any.
struct PortChoice
{
    QString portName = QStringLiteral("COM1"); // shown name; the start-up file's "COM=" number
    QString location;                         // the device to open; empty when none was chosen
    qint32 portNumber = 1;
    bool confirmed = false; // OK was pressed with a listed port
};

// Asks which serial port the camera hangs on. The list holds the ports that open right now;
// "COM=" of the start-up file preselects the port of that number, else the first is current.
// Only a listed port can be chosen, so no path ever comes from the file's text.
class selector : public QDialog, public Ui_Dialog
{
    Q_OBJECT
public:
    selector(PortChoice *choice, const QList<SerialPorts::Entry> &ports);

    // The number "COM=" of the start-up file names, or -1 when the file or the key is missing.
    static int storedPortNumber();

private slots:
    void onOK();

private:
    PortChoice *target;
};
