#pragma once

#include "systemnotifier.h"

class QSocketNotifier;

// Reads events as lines from a FIFO, in place of the system's sources (tests, demonstrations):
// "add CAPTURE video0", "remove COM ttyUSB0", "mains", "mains 95", "battery 95". Other lines
// are ignored. The FIFO is made when missing.
class FifoNotifier : public SystemNotifier
{
    Q_OBJECT
public:
    explicit FifoNotifier(const QString &path);
    ~FifoNotifier() override;

    void keepAwake() override { m_awake = true; }
    void releaseKeepAwake() override { m_awake = false; }
    bool keepingAwake() const override { return m_awake; }
    bool onMains() const override { return true; }
    int batteryPercent() const override { return 100; }

    // One line, as if read from the FIFO.
    void handleLine(const QString &line);

private:
    void readAvailable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
    bool m_awake = false;
};
