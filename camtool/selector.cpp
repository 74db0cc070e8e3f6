/*
 * Fills a dialog with the given ports and writes the answer through the caller's PortChoice, which
 * must outlive the dialog. The constructor may already change the port name from the start-up
 * file; onOK later overwrites the whole choice, while cancelling leaves the other fields as they
 * were.
 */
#include "selector.h"

#include "configkeys.h"
#include "programfolders.h"
#include "textfit.h"

selector::selector(PortChoice *choice, const QList<SerialPorts::Entry> &ports)
    : QDialog(nullptr), target(choice)
{
    setupUi(this);

    const int stored = storedPortNumber();
    if (stored >= 0)
        target->portName = QStringLiteral("COM%1").arg(stored);

    comboBoxBAUD->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                            QStringLiteral("115200")});
    comboBoxBAUD->setCurrentIndex(3);
    // the link always runs at 115200: the list only shows it
    comboBoxBAUD->setEnabled(false);

    // The number goes under Qt::UserRole, where findData looks by default, and the location under
    // the role after it, from which onOK takes it.
    for (const SerialPorts::Entry &port : ports) {
        comboBoxCOM->addItem(port.name, port.number);
        comboBoxCOM->setItemData(comboBoxCOM->count() - 1, port.location, Qt::UserRole + 1);
    }
    const int preselected = comboBoxCOM->findData(stored);
    if (preselected >= 0)
        comboBoxCOM->setCurrentIndex(preselected);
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
        // With no ports listed the index is -1, yet OK still closes the dialog as accepted, so
        // confirmed tells whether a port was chosen and the dialog's result does not.
        target->portName.clear();
        target->portNumber = 0;
        target->location.clear();
        target->confirmed = false;
    }
    accept();
}
