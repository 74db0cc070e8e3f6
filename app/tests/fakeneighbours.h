/*
 * Test doubles that append what they receive to public lists and counters, in order of arrival,
 * for a test to read afterwards. The processing bar logs first and then runs the base class's
 * code, so its effects still happen; the others only log. Nothing here empties the logs, so a test
 * that reuses an object has to allow for earlier entries.
 */
#pragma once

#include "framework/abstractbaseitem.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "videointerfacestub.h"

#include <QList>
#include <QStringList>

// Stand-ins for the tool bars and the camera plug-in that the scene reaches; each records the
// calls it receives. The processing tool bar keeps its real setSelect(), which emits the mode.
class FakeProcessToolBar : public ToolBarProcess
{
public:
    using ToolBarProcess::setSelect;

    // Declaring this overload hides the base's others of the same name; the using line above keeps
    // them reachable, such as the setSelect(mode, 0) that DrawingHarness emits.
    void setSelect() override
    {
        ++selectCalls;
        ToolBarProcess::setSelect();
    }
    void opKeyboard() override
    {
        ++keyboardCalls;
        ToolBarProcess::opKeyboard();
    }
    void setLockStateTool(bool locked) override
    {
        lockStates << locked;
        ToolBarProcess::setLockStateTool(locked);
    }

    int selectCalls = 0;
    int keyboardCalls = 0;
    QList<bool> lockStates;
};

class FakeHardnessToolBar : public ToolBarHardness
{
public:
    void ItemChanged(void* item, QString what, void*) override { changes << qMakePair(item, what); }
    void NewToolOnMouseDown(AbstractBaseItem* item) override { newTools << item; }

    QList<QPair<void*, QString>> changes;
    QList<AbstractBaseItem*> newTools;
};

class FakeWShadeToolBar : public ToolBarWShade
{
public:
    void ItemChanged(void* item, QString what, void*) override { changes << qMakePair(item, what); }

    QList<QPair<void*, QString>> changes;
};

class FakeCamera : public VideoInterfaceStub
{
public:
    bool applyCameraSettings(void* calibration, bool skipLens) override
    {
        // Stores the pointer, not a copy: a later look through it shows the calibration as it is
        // by then, and needs it still alive.
        settings << qMakePair(calibration, skipLens);
        return true;
    }
    bool runCommand(QString command) override
    {
        commands << command;
        return true;
    }

    QList<QPair<void*, bool>> settings;
    QStringList commands;
};
