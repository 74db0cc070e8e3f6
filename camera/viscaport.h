#pragma once

#include "system/selector.h"

// The block camera's port question: the port selector with the rates the VISCA link shows (it
// runs at 9600), preselecting the window's last device. The dialog deletes itself when it closes.
selector *viscaPortSelector(PortChoice *choice, const QList<SerialPorts::Entry> &ports);
