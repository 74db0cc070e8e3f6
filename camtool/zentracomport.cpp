/*
 * Fills the port question with its title, four baud rates, index 3 (115200) and matching by COM
 * number.
 */
#include "zentracomport.h"

#include <QCoreApplication>

selector::Setup zentracomPortSetup()
{
    return {QCoreApplication::translate("Dialog", "Zentra COM Config"),
            {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
             QStringLiteral("115200")},
            3,
            selector::Matching::ComNumber};
}
