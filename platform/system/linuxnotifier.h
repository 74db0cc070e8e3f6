#pragma once

#include "systemnotifier.h"

#include <QDBusUnixFileDescriptor>
#include <QSet>
#include <QVariantMap>

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;

// The system's own sources: a udev monitor for devices, UPower on the system bus for the power
// source and the charge, logind's idle inhibitor and the desktop's screen-saver inhibitor for
// keeping awake. Suspend and resume are not followed.
class LinuxNotifier : public SystemNotifier
{
    Q_OBJECT
public:
    LinuxNotifier();
    ~LinuxNotifier() override;

    void keepAwake() override;
    void releaseKeepAwake() override;
    bool keepingAwake() const override { return m_inhibitor.isValid() || m_screenSaverCookie != 0; }
    bool onMains() const override { return m_onMains; }
    int batteryPercent() const override { return m_percent; }

private slots:
    void upowerChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void displayDeviceChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void startDeviceMonitor();
    void readDeviceEvents();
    void handleDevice(udev_device *device);
    void startPowerWatch();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_deviceNotifier = nullptr;
    // Capture nodes seen arriving: a removal carries no capabilities to read.
    QSet<QString> m_captureNodes;

    bool m_onMains = true;
    int m_percent = 100;
    bool m_batteryPresent = false;
    QString m_displayDevice;

    QDBusUnixFileDescriptor m_inhibitor;
    uint m_screenSaverCookie = 0;
};
