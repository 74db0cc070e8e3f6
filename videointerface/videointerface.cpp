/*
 * Defines the interface's destructor once, outside the header, for every plug-in.
 */
#include "videointerface.h"

VideoInterface::~VideoInterface() = default;
