#pragma once

#include "serialports.h"
#include "ui_selector.h"

#include <QDialog>
#include <QList>

#include <functional>

// Asks for the serial port of the block camera. The list holds the ports that open right now,
// each shown by its device name with its COM-style number as data; the start-up file's "COM=n"
// names the port preselected, and becomes the window's port name at once. OK writes the chosen
// port's path and number into the window's fields and sets `portChosen`; the caller connects
// exactly when that flag is set, so closing the dialog, or OK on an empty list, connects nothing.
// The dialog deletes itself when it closes, by OK or otherwise.
class selector : public QDialog, public Ui_Dialog
{
    Q_OBJECT
public:
    using PortList = std::function<QList<SerialPorts::Entry>()>;

    // The three fields belong to the plug-in window, which outlives the dialog.
    selector(QString *comPortName, int *comPortNumber, bool *portChosen,
             const PortList &ports = SerialPorts::availablePorts);

    // The number the start-up file's "COM=" line holds, or -1 without file or line.
    static int storedPortNumber();

private slots:
    void onOK();

private:
    QString *name;
    int *number;
    bool *chosen;
};
