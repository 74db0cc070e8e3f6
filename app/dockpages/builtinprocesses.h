#pragma once

#include <QStringList>

#include <span>

class ToolBarProcess;

// Where a built-in operation sits in the processings menu, after the library's filters.
enum class BuiltInPlace {
    Apart,         // a separator before it while it is shown
    FirstOfGroup,  // a separator before it in any case
    InGroup,       // right after the one before
};

// One of the panel's own image operations.
struct BuiltInProcess
{
    const char* name;  // functor name; its menu text is its translation in the context "ToolBarProcess"
    void (ToolBarProcess::*run)();
    const char* picture;
    BuiltInPlace place;
};

// Every built-in operation, in menu order.
std::span<const BuiltInProcess> builtInProcesses();

// Names of the panel's own image operations, in menu order; functor names as well.
QStringList processAvailable();
