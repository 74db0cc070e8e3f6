/*
 * Shows the given ports, preselects one from the stored number and writes the outcome into the
 * caller's record. The constructor already changes that record: it clears the confirmation and may
 * set the location or the port name. onOK() then replaces the port fields with the chosen entry,
 * so a caller must check confirmed before using them.
 */
#include "selector.h"

#include "configkeys.h"
#include "programfolders.h"
#include "widgora/textfit.h"

selector::selector(PortChoice *choice, const QList<SerialPorts::Entry> &ports, const Setup &setup)
    : QDialog(nullptr), target(choice)
{
    setupUi(this);
    setWindowTitle(setup.title);
    // A confirmation from an earlier question must not survive this one.
    target->confirmed = false;

    const int stored = storedPortNumber();
    const bool byDevice = setup.matching == Matching::Device;
    const QString storedDevice = byDevice ? SerialPorts::deviceForComPortNumber(stored) : QString();
    // A number that maps to no device leaves the caller's location in place, and that location can
    // still be preselected below.
    if (byDevice && !storedDevice.isEmpty())
        target->location = storedDevice;
    if (!byDevice && stored >= 0)
        target->portName = QStringLiteral("COM%1").arg(stored);

    comboBoxBAUD->addItems(setup.baudRates);
    comboBoxBAUD->setCurrentIndex(setup.baudIndex);
    comboBoxBAUD->setEnabled(false);

    int current = -1;
    for (const SerialPorts::Entry &port : ports) {
        comboBoxCOM->addItem(port.name, port.number);
        // Each entry carries its number in the default user role and its location in the next one;
        // onOK() reads both back.
        comboBoxCOM->setItemData(comboBoxCOM->count() - 1, port.location, Qt::UserRole + 1);
        if (byDevice && current < 0 && port.location == target->location)
            current = comboBoxCOM->count() - 1;
    }
    // Device matching skips this search when the number names no device: 255 is shared by ports
    // without a number of their own.
    if (current < 0 && (!byDevice || !storedDevice.isEmpty()))
        current = comboBoxCOM->findData(stored);
    if (current >= 0)
        comboBoxCOM->setCurrentIndex(current);
    if (ports.isEmpty()) {
        label_3->setEnabled(false);
        label_4->setEnabled(false);
        comboBoxBAUD->setEnabled(false);
        comboBoxCOM->setEnabled(false);
    }
    connect(pushButtonOK, &QPushButton::clicked, this, &selector::onOK);
    growToText(this);
}

int selector::storedPortNumber()
{
    return ConfigKeys::numberInFile(ProgramFolders::path(QStringLiteral("Settings/maincfg.cfg")),
                                    QStringLiteral("COM="));
}

void selector::onOK()
{
    const int index = comboBoxCOM->currentIndex();
    if (index >= 0) {
        target->portName = comboBoxCOM->itemText(index);
        target->portNumber = comboBoxCOM->itemData(index).toInt();
        target->location = comboBoxCOM->itemData(index, Qt::UserRole + 1).toString();
        target->confirmed = true;
    } else {
        target->portName.clear();
        target->portNumber = 0;
        target->location.clear();
        target->confirmed = false;
    }
    // The dialog is accepted even without a port, so its result alone does not tell whether one
    // was chosen.
    accept();
}
