#pragma once

#include "system/selector.h"

// The camera control program's port question: the rates the link shows (it runs at 115200) and
// the port of the start-up file's number preselected.
selector::Setup zentracomPortSetup();
