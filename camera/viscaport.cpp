/*
 * Fills in the port selector's setup for the block camera.
 */
#include "viscaport.h"

#include <QCoreApplication>

selector *viscaPortSelector(PortChoice *choice, const QList<SerialPorts::Entry> &ports)
{
    const selector::Setup setup{QCoreApplication::translate("Dialog", "Visca Config"),
                                {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")}, 0,
                                selector::Matching::Device};
    auto *dialog = new selector(choice, ports, setup);
    // The dialog must therefore live on the heap, and the returned pointer dangles once it has
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
