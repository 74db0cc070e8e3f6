#pragma once

#include <QObject>
#include <QString>

#include <memory>

// What the system tells a running program: devices that arrive and go, the power source and the
// battery's charge, and a request that keeps the display and the system awake while the program
// runs. A source the system lacks (no udev, no bus: containers, CI) stays silent; nothing fails.
// Signals come on the thread that made the notifier.
class SystemNotifier : public QObject
{
    Q_OBJECT
public:
    // The FIFO named by OPTRIX_DEVICE_EVENTS when it is set, else the system's own sources.
    static std::unique_ptr<SystemNotifier> create();

    // Held until releaseKeepAwake() or the notifier's end. Blocks no sleep the operator asks for.
    virtual void keepAwake() = 0;
    virtual void releaseKeepAwake() = 0;
    virtual bool keepingAwake() const = 0;

    // The state when the notifier was made: on mains with a full battery where there is none.
    virtual bool onMains() const = 0;
    virtual int batteryPercent() const = 0;

signals:
    // classWord: "USB", "COM", "NETWORK" or "CAPTURE"; name: the device's kernel name ("video0").
    void deviceArrived(const QString &classWord, const QString &name);
    void deviceRemoved(const QString &classWord, const QString &name);
    void powerSourceChanged(bool onMains);
    void batteryPercentChanged(int percent);
};

// The power part of the main window's title, as the two power reports change it.
class PowerStatusText
{
public:
    PowerStatusText(bool onMains, int batteryPercent);
    // A change of source shows the last known charge when on battery.
    QString sourceChanged(bool onMains);
    QString percentChanged(int percent);
    QString text() const { return m_text; }

private:
    bool m_onMains = true;
    int m_percent = 100;
    QString m_text;
};

// The class word of a udev device, "" for one that does not count: USB devices; serial ports
// and network adapters with a parent device (no consoles, ptys or virtual interfaces); video
// nodes that capture (a camera's metadata node does not).
QString deviceClassWord(const QString &subsystem, const QString &devtype, bool hasParent, bool captures);
