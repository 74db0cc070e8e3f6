#pragma once

#include "pixelorglobal.h"

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <span>

class cvProcessing;
class QWidget;

// The menu of the processing tool bar that offers a key; None keys only carry a name and a picture.
enum class ProcessingMenu { ImageProcs, Detections, None };

// One key of the library: everything the factory, the menus, the name maps and the pictures know of it.
struct ProcessingKind
{
    const char* key;  // translated in the context "NAMES"
    cvProcessing* (*make)();  // null for a key that names no class
    const char* picture;  // resource path; null for none
    ProcessingMenu menu;
};

// Every key of the library; within a menu in menu order.
PIXELOR_EXPORT std::span<const ProcessingKind> processingKinds();

// A new processing for a key or a translated name, owned by the caller; null for any other name.
// parent and params are not used.
PIXELOR_EXPORT cvProcessing* processingCreate(const QString& name, QWidget* parent, void* params);

// (Re)fills the names map (key -> translated name, context "NAMES") and its inverse from the
// translators installed now.
PIXELOR_EXPORT void InitProcessingNames();
PIXELOR_EXPORT QMap<QString, QString>* getProcessing_NamesRef();
PIXELOR_EXPORT QMap<QString, QString>* getProcessing_NamesInvRef();

// Translated names (empty for a key without a name yet) and keys, in the tool bar's order.
PIXELOR_EXPORT QStringList imageProcAvailable();
PIXELOR_EXPORT QStringList detectionAvailable();
PIXELOR_EXPORT QStringList imageProcAvailableNoTr();
PIXELOR_EXPORT QStringList detectionAvailableNoTr();

// Technology, release, date, maker; the argument is not used.
PIXELOR_EXPORT QStringList processingInterfaceVersion(void* unused = nullptr);

// Start-up call: keeps the user name, fills the names when still empty and makes the one
// settings panel of the process.
PIXELOR_EXPORT void processingSetUserName(QString name);

// Null unless another module registered the resource path.
PIXELOR_EXPORT QPixmap getProcessingIconFor(QString name);
// The resource path getProcessingIconFor loads, empty for a name without an icon.
PIXELOR_EXPORT QString processingIconPath(const QString& name);

// No processing settings are kept; both do nothing.
PIXELOR_EXPORT void processingtoXML(QString path);
PIXELOR_EXPORT void processingfromXML(QString path);
