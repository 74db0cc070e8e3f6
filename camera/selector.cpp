/*
 * Lets the operator pick a serial port and returns the choice through three pointers owned by the
 * caller. The constructor clears the chosen flag, preselects a port and fills the lists; onOK then
 * writes path, number and flag. The results live outside the dialog because it deletes itself on
 * closing.
 */
#include "selector.h"

#include "configkeys.h"
#include "programfolders.h"
#include "textfit.h"

selector::selector(QString *comPortName, int *comPortNumber, bool *portChosen, const PortList &ports)
    : QDialog(nullptr), name(comPortName), number(comPortNumber), chosen(portChosen)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    *chosen = false;

    const int stored = storedPortNumber();
    const QString storedDevice = SerialPorts::deviceForComPortNumber(stored);
    if (!storedDevice.isEmpty())
        *name = storedDevice;

    comboBoxBAUD->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    comboBoxBAUD->setCurrentIndex(0);
    // the link always runs at 9600: the list only shows it
    comboBoxBAUD->setEnabled(false);

    const QList<SerialPorts::Entry> listed = ports ? ports() : QList<SerialPorts::Entry>();
    int current = -1;
    for (const SerialPorts::Entry &port : listed) {
        // Each entry carries its number in the default data role and its path in the next one;
        // onOK reads both back.
        comboBoxCOM->addItem(port.name, port.number);
        comboBoxCOM->setItemData(comboBoxCOM->count() - 1, port.location, Qt::UserRole + 1);
        if (current < 0 && port.location == *name)
            current = comboBoxCOM->count() - 1;
    }
    // The path is matched first, then the stored number. If neither is listed, the combo box keeps
    // its first entry, which OK would then take.
    if (current < 0 && !storedDevice.isEmpty())
        current = comboBoxCOM->findData(stored);
    if (current >= 0)
        comboBoxCOM->setCurrentIndex(current);
    if (listed.isEmpty()) {
        labelBAUD->setEnabled(false);
        labelCOM->setEnabled(false);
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
        *name = comboBoxCOM->itemData(index, Qt::UserRole + 1).toString();
        *number = comboBoxCOM->itemData(index).toInt();
        *chosen = true;
    } else {
        name->clear();
        *number = 0;
        *chosen = false;
    }
    // Accepts even with no port selected, so the caller has to test the flag, not the dialog's
    // result.
    accept();
}
