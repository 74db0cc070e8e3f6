/*
 * Keeps one shared object alive while callers hold references to it. getInstance creates it on
 * demand and adds a reference; ffmpegclass_ungetInstance takes one away and, at zero, deletes the
 * object, so a later getInstance starts afresh.
 */
#include "ffmpegclass.h"

namespace {
std::atomic<int> references{0};
}

ffmpegclass *ffmpegclass::myInstance = nullptr;

ffmpegclass *ffmpegclass::getInstance()
{
    if (!myInstance)
        myInstance = new ffmpegclass;
    ++references;
    return myInstance;
}

int ffmpegclass::referenceCount()
{
    return references.load();
}

bool ffmpegclass::initFFMEG(const QString &)
{
    return true;
}

bool ffmpegclass::registerFFMEG()
{
    registered = true;
    return registered;
}

void ffmpegclass::deinitFFMEG()
{
    // The last release lowers the count before calling, so it passes this test.
    if (registered && references.load() <= 0)
        registered = false;
}

ffmpegclass::~ffmpegclass() = default;

void ffmpegclass_getInstance(const QString &folder, ffmpegclass **result)
{
    if (!result)
        return;
    *result = nullptr;
    // This already counts a reference, which the failure branch must give back.
    ffmpegclass *loader = ffmpegclass::getInstance();
    if (loader->initFFMEG(folder) && loader->registerFFMEG())
        *result = loader;
    else
        ffmpegclass_ungetInstance(loader);
}

void ffmpegclass_ungetInstance(ffmpegclass *loader)
{
    if (!loader)
        return;
    if (--references <= 0 && ffmpegclass::myInstance) {
        ffmpegclass::myInstance->deinitFFMEG();
        delete ffmpegclass::myInstance;
        ffmpegclass::myInstance = nullptr;
    }
}
