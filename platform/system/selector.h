#pragma once

#include "serialports.h"
#include "ui_selector.h"

#include <QDialog>
#include <QList>
#include <QStringList>

// What the port selector hands to its caller: the port to open, if any.
struct PortChoice
{
    QString portName = QStringLiteral("COM1"); // shown name; the start-up file's "COM=" number
    QString location;                         // the device to open; empty when none was chosen
    qint32 portNumber = 1;
    bool confirmed = false; // OK was pressed with a listed port
};

// Asks which serial port a camera hangs on. The list holds the ports given, those that open right
// now; "COM=" of the start-up file preselects a port. Only a listed port can be chosen, so no path
// ever comes from the file's text. OK writes the chosen port into the record and confirms it;
// closing the dialog, or OK on an empty list, confirms nothing.
class selector : public QDialog, public Ui_Dialog
{
    Q_OBJECT
public:
    // How the start-up file's port is found in the list.
    enum class Matching {
        // The device of the file's number becomes the record's location at once; the entry at the
        // record's location is preselected, else the one of the file's number.
        Device,
        // "COM" and the file's number become the record's port name at once; the entry of that
        // number is preselected, else the first.
        ComNumber,
    };

    // What a caller's question shows and how it matches.
    struct Setup
    {
        QString title;
        // Only shown: each caller's link runs at one fixed rate, the current entry.
        QStringList baudRates;
        int baudIndex = 0;
        Matching matching = Matching::ComNumber;
    };

    // The record belongs to the caller and outlives the dialog.
    selector(PortChoice *choice, const QList<SerialPorts::Entry> &ports, const Setup &setup);

    // The number "COM=" of the start-up file names, or -1 when the file or the key is missing.
    static int storedPortNumber();

private slots:
    void onOK();

private:
    PortChoice *target;
};
