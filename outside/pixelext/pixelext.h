#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class cvProcessing;
class QWidget;

// Further processings beside the processing library's own, offered unfiltered by the processing
// tool bar. Nothing is shipped: the lists are empty and creation gives null until a module
// registers its processings (the tool bar's tests register fakes).

// Names of the image filters and of the detections, in registration order; the flag is the
// tool bar's and changes nothing.
QStringList imageProcXtAvailable(bool translated);
QStringList detectionXtAvailable(bool translated);

// A new processing of that name, owned by the caller; null for a name nobody registered.
// parent and params are passed to the maker.
cvProcessing* processingXtCreate(const QString& name, QWidget* parent, void* params);

using ProcessingXtMaker = std::function<cvProcessing*(QWidget* parent, void* params)>;
// Registers a filter (detection false) or a detection under a name. A name already held, as a
// filter or as a detection, is refused (false) and the first registration stays: the tool bar
// would offer it twice and build the same one from both entries.
[[nodiscard]] bool registerProcessingXt(const QString& name, bool detection, ProcessingXtMaker maker);
void clearProcessingXt();
