/*
 * A recording engine without devices, split in two: the engine object, which its window may
 * delete, and a log held through a shared_ptr, which the test keeps. The test sets the answers in
 * the log beforehand (devices, defaults, initResult, sizeTaken, end) and reads the recorded calls
 * from it afterwards. Answers are read at the time of each call, so changing the log midway
 * changes what the engine says next.
 */
#pragma once

#include "video/recorderengine.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// A recording engine that records what the window asks of it. The log outlives the engine, so a
// test sees the calls made by a window that has already let its engine go.
struct FakeRecorderLog
{
    // Holds the order of set, init, run, stop, the property pages and delete. Queries and window
    // positions add nothing here, so they cannot disturb a comparison of the whole list.
    QStringList calls;
    QList<RecorderEngine::Setup> setups;
    // QPointer turns null once the owner widget is destroyed, so a test can check an old entry
    // without a dangling pointer.
    QList<QPointer<QWidget>> owners;
    _ASF_PARAMETERS_ defaults{};
    _ASF_PARAMETERS_ lastParameters{};
    QList<QList<int>> positions;
    long initResult = 0;
    QString initFailure;
    // Sizes the engine's encoder refuses, and the nearest it takes instead.
    std::function<bool(uint32_t, uint32_t, uint32_t &, uint32_t &)> sizeTaken;
    // One flag per log: if two engines share a log, destroying either clears it.
    bool engineAlive = false;
    // Answered once by takeEnd(), then cleared.
    bool endPending = false;
    RecorderEngine::End end;
    QStringList video{QStringLiteral("CamA"), QStringLiteral("CamB")};
    QStringList audio{QStringLiteral("MicA"), QStringLiteral("MicB")};
};

class FakeRecorderEngine final : public RecorderEngine
{
public:
    // The body goes through m_log because the parameter is empty after the move.
    explicit FakeRecorderEngine(std::shared_ptr<FakeRecorderLog> log) : m_log(std::move(log)) { m_log->engineAlive = true; }
    ~FakeRecorderEngine() override
    {
        m_log->calls << QStringLiteral("delete");
        m_log->engineAlive = false;
    }
    void enumDevices(QStringList &video, QStringList &audio) override
    {
        // Appends, so names already in the caller's lists stay in front.
        video += m_log->video;
        audio += m_log->audio;
    }
    void getASFparameters(_ASF_PARAMETERS_ &parameters) override { parameters = m_log->defaults; }
    bool setASFparameters(const _ASF_PARAMETERS_ &parameters) override
    {
        m_log->calls << QStringLiteral("set");
        m_log->lastParameters = parameters;
        return true;
    }
    long OnInitGrabdex_ASF(QWidget *owner, const Setup &setup) override
    {
        m_log->calls << QStringLiteral("init");
        m_log->setups << setup;
        m_log->owners << owner;
        // The call is logged whatever the result, so an "init" entry does not mean that the start
        // succeeded.
        return m_log->initResult;
    }
    long Run() override
    {
        m_log->calls << QStringLiteral("run");
        return 0;
    }
    long Stop() override
    {
        m_log->calls << QStringLiteral("stop");
        return 0;
    }
    void SetASFWindowPosition(int left, int top, int right, int bottom) override
    {
        // Two corners, not a position and a size.
        m_log->positions << QList<int>{left, top, right, bottom};
    }
    long DisplayFilterProperties(QWidget *) override
    {
        m_log->calls << QStringLiteral("filter page");
        return 0;
    }
    long DisplayPinProperties(QWidget *) override
    {
        m_log->calls << QStringLiteral("pin page");
        return 0;
    }
    QString setUpFailure() override { return m_log->initFailure; }
    bool videoSizeTaken(uint32_t width, uint32_t height, uint32_t &nextWidth, uint32_t &nextHeight) override
    {
        // With no sizeTaken set, every size is accepted and the next sizes are left untouched;
        // otherwise the test's function fills them in.
        return !m_log->sizeTaken || m_log->sizeTaken(width, height, nextWidth, nextHeight);
    }
    bool takeEnd(End &end) override
    {
        if (!m_log->endPending)
            return false;
        // Cleared before answering, so one end is reported once; a second call returns false and
        // leaves the caller's End as it was.
        m_log->endPending = false;
        end = m_log->end;
        return true;
    }

private:
    std::shared_ptr<FakeRecorderLog> m_log;
};
