#include "zentracom.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    // Must precede the application object to take effect.
    QApplication::setDesktopSettingsAware(true);
    QApplication app(argc, argv);
    // The main program's names: a read-only program folder resolves to the same data root, so
    // both programs read one start-up file.
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    // Without the old sheet's stray ";", which Qt 6 refuses as a whole.
    app.setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px solid black } "));

    int result = 0;
    {
        Zentracom window;
        window.show();
        result = app.exec();
    }
    return result;
}
