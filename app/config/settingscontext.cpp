/*
 * Gathers what the item library, the processing library and the tool bar offer into one record.
 * Each key stands as its own display name here, so the inverse maps are identities.
 */
#include "settingscontext.h"

#include "dockpages/builtinprocesses.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"

static QMap<QString, QString> identityMap(const QList<QStringList> &lists)
{
    QMap<QString, QString> map;
    for (const QStringList &list : lists)
        for (const QString &key : list)
            map.insert(key, key);
    return map;
}

FunctorSources FunctorSources::standIn()
{
    FunctorSources s;
    s.tools = toolsAvailableNoTr();
    s.mesures = mesuresAvailableNoTr();
    s.annotations = annotationsAvailableNoTr();
    s.imageProcs = imageProcAvailableNoTr();
    s.detections = detectionAvailableNoTr();
    s.processes = processAvailable();
    static const QMap<QString, QString> items = identityMap({s.tools, s.mesures, s.annotations});
    static const QMap<QString, QString> processings = identityMap({s.imageProcs, s.detections});
    // The maps are static, so these pointers stay valid after the record is returned.
    s.itemNamesInv = &items;
    s.processingNamesInv = &processings;
    return s;
}
