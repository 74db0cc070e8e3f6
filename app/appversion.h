/*
 * Declares the accessor through which callers obtain the version text.
 */
#pragma once

#include <QString>

QString optrixVersion();
