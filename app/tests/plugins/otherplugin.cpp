// A Qt plug-in of another kind: loading it would run its library constructor, which leaves a
// marker file where OPTRIX_TEST_MARKER points.
#include <QFile>
#include <QObject>
#include <QtPlugin>

namespace {
struct Marker
{
    Marker()
    {
        const QByteArray path = qgetenv("OPTRIX_TEST_MARKER");
        if (path.isEmpty())
            return;
        QFile file(QString::fromLocal8Bit(path) + QStringLiteral("/other-plugin-loaded"));
        if (file.open(QIODevice::WriteOnly))
            file.write("loaded\n");
    }
} marker;
}

class OtherPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.OtherKind/1.0")
};

#include "otherplugin.moc"
