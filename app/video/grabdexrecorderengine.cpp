#include "recorderengine.h"

// The capture engine's recorder behind the window's interface.
std::unique_ptr<RecorderEngine> makeGrabdexRecorderEngine()
{
    return nullptr;
}
