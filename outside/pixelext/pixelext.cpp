/*
 * Keeps one list of named makers for the whole process, from which the name lists are filtered and
 * new processings are built. Registration refuses a name already present in either kind, so a
 * lookup by name alone finds at most one entry.
 */
#include "pixelext.h"

#include <QList>

namespace {

struct Entry
{
    QString name;
    bool detection = false;
    ProcessingXtMaker maker;
};

QList<Entry>& registry()
{
    // Constructed on first use, so code that registers during static initialisation finds the list
    // ready.
    static QList<Entry> entries;
    return entries;
}

QStringList names(bool detection)
{
    QStringList list;
    for (const Entry& entry : registry())
        if (entry.detection == detection)
            list << entry.name;
    return list;
}

} // namespace

QStringList imageProcXtAvailable(bool)
{
    return names(false);
}

QStringList detectionXtAvailable(bool)
{
    return names(true);
}

cvProcessing* processingXtCreate(const QString& name, QWidget* parent, void* params)
{
    for (const Entry& entry : registry())
        if (entry.name == name)
            return entry.maker ? entry.maker(parent, params) : nullptr;
    return nullptr;
}

bool registerProcessingXt(const QString& name, bool detection, ProcessingXtMaker maker)
{
    for (const Entry& entry : registry()) {
        if (entry.name == name) {
            qWarning("processing \"%s\" is registered already; the second registration is refused",
                     qUtf8Printable(name));
            return false;
        }
    }
    registry().append({name, detection, std::move(maker)});
    return true;
}

void clearProcessingXt()
{
    registry().clear();
}
