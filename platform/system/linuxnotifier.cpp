/*
 * Follows the machine's devices and power state and holds off idling on request. The constructor
 * starts two independent watches: udev events arrive through a socket notifier and pass from
 * readDeviceEvents() to handleDevice(), while UPower is read once over D-Bus and then followed by
 * its change signals. If a source is missing, its watch ends early and the defaults stay: on
 * mains, 100 percent. keepAwake() and releaseKeepAwake() manage two inhibitors, either of which
 * counts as keeping awake.
 */
#include "linuxnotifier.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const char upowerService[] = "org.freedesktop.UPower";
const char upowerPath[] = "/org/freedesktop/UPower";
const char propertiesInterface[] = "org.freedesktop.DBus.Properties";

// Asks with a blocking call. A failed call gives an invalid QVariant, which converts to false or
// 0, so a caller that must tell failure from a real value checks isValid().
QVariant upowerProperty(const QString &path, const QString &interface, const QString &name)
{
    QDBusInterface properties(QString::fromLatin1(upowerService), path, QString::fromLatin1(propertiesInterface),
                              QDBusConnection::systemBus());
    const QDBusReply<QVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
    return reply.isValid() ? reply.value() : QVariant();
}

// Whether a video node captures: udev's own probe says so in ID_V4L_CAPABILITIES; without it the
// node is asked.
bool videoNodeCaptures(udev_device *device)
{
    // The colons on both sides make this match a whole entry of the colon-separated list, not part
    // of a longer word.
    if (const char *caps = udev_device_get_property_value(device, "ID_V4L_CAPABILITIES"))
        return QByteArray(caps).contains(":capture:");
    const char *node = udev_device_get_devnode(device);
    if (!node)
        return false;
    const int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap {};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    // For a device with several nodes, capabilities covers the device as a whole and device_caps
    // this node alone. Without the choice, a camera's metadata node could pass for a capture node.
    const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return ok && (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE));
}

} // namespace

LinuxNotifier::LinuxNotifier()
{
    startDeviceMonitor();
    startPowerWatch();
}

LinuxNotifier::~LinuxNotifier()
{
    releaseKeepAwake();
    // The order matters: the notifier watches the monitor's descriptor, so it goes first, then the
    // monitor, then the udev context.
    delete m_deviceNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void LinuxNotifier::startDeviceMonitor()
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    // The "udev" source delivers events after udev has run its rules, so the device node and
    // properties such as ID_V4L_CAPABILITIES are ready to read.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return;
    // The filters are added before receiving is enabled, so events of other subsystems do not wake
    // the program.
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device");
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "net", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr);
    if (udev_monitor_enable_receiving(m_monitor) < 0) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return;
    m_deviceNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_deviceNotifier, &QSocketNotifier::activated, this, &LinuxNotifier::readDeviceEvents);
}

void LinuxNotifier::readDeviceEvents()
{
    // Empties the queue until no device is returned. Each device comes with a reference that must
    // be dropped here, so handleDevice() keeps only copied strings.
    while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
        handleDevice(device);
        udev_device_unref(device);
    }
}

void LinuxNotifier::handleDevice(udev_device *device)
{
    const QString action = QString::fromLatin1(udev_device_get_action(device));
    const bool added = action == QLatin1String("add");
    // Other actions, such as "change" or "bind", neither add nor remove a device.
    if (!added && action != QLatin1String("remove"))
        return;
    const QString subsystem = QString::fromLatin1(udev_device_get_subsystem(device));
    const QString devtype = QString::fromLatin1(udev_device_get_devtype(device));
    const QString name = QString::fromLocal8Bit(udev_device_get_sysname(device));
    const QString syspath = QString::fromLocal8Bit(udev_device_get_syspath(device));
    bool captures = false;
    if (subsystem == QLatin1String("video4linux")) {
        // A removed node can no longer be opened and asked, so the set filled on arrival answers.
        // A camera plugged in before the program started is not in the set; for it the event's own
        // property is tried next.
        captures = added ? videoNodeCaptures(device) : m_captureNodes.contains(syspath);
        if (!added && !captures)
            if (const char *caps = udev_device_get_property_value(device, "ID_V4L_CAPABILITIES"))
                captures = QByteArray(caps).contains(":capture:");
        if (added && captures)
            m_captureNodes.insert(syspath);
        else if (!added)
            m_captureNodes.remove(syspath);
    }
    // An empty word means that this device is not reported. The set of capture nodes is already up
    // to date by then.
    const QString word = deviceClassWord(subsystem, devtype, udev_device_get_parent(device) != nullptr, captures);
    if (word.isEmpty())
        return;
    if (added)
        emit deviceArrived(word, name);
    else
        emit deviceRemoved(word, name);
}

void LinuxNotifier::startPowerWatch()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QVariant onBattery = upowerProperty(QString::fromLatin1(upowerPath), QString::fromLatin1(upowerService),
                                        QStringLiteral("OnBattery"));
    if (!onBattery.isValid())
        return;
    // The starting values are stored without a signal; only later changes are emitted.
    m_onMains = !onBattery.toBool();
    bus.connect(QString::fromLatin1(upowerService), QString::fromLatin1(upowerPath),
                QString::fromLatin1(propertiesInterface), QStringLiteral("PropertiesChanged"), this,
                SLOT(upowerChanged(QString, QVariantMap, QStringList)));

    QDBusInterface upower(QString::fromLatin1(upowerService), QString::fromLatin1(upowerPath),
                          QString::fromLatin1(upowerService), bus);
    const QDBusReply<QDBusObjectPath> display = upower.call(QStringLiteral("GetDisplayDevice"));
    if (!display.isValid())
        return;
    m_displayDevice = display.value().path();
    const QString device = QStringLiteral("org.freedesktop.UPower.Device");
    // A desktop's display device is an empty placeholder: no battery, a full charge.
    m_batteryPresent = upowerProperty(m_displayDevice, device, QStringLiteral("IsPresent")).toBool();
    // UPower gives a fraction: 94.6 becomes 95, and the result is held to 0..100. Without a
    // battery the charge stays at 100.
    if (m_batteryPresent)
        m_percent = qBound(0, qRound(upowerProperty(m_displayDevice, device, QStringLiteral("Percentage")).toDouble()), 100);
    bus.connect(QString::fromLatin1(upowerService), m_displayDevice, QString::fromLatin1(propertiesInterface),
                QStringLiteral("PropertiesChanged"), this, SLOT(displayDeviceChanged(QString, QVariantMap, QStringList)));
}

void LinuxNotifier::upowerChanged(const QString &, const QVariantMap &changed, const QStringList &)
{
    // The signal's map holds only the properties that changed, so a missing OnBattery means the
    // power source is as before.
    const auto it = changed.find(QStringLiteral("OnBattery"));
    if (it == changed.end())
        return;
    m_onMains = !it->toBool();
    emit powerSourceChanged(m_onMains);
}

void LinuxNotifier::displayDeviceChanged(const QString &, const QVariantMap &changed, const QStringList &)
{
    // Presence is taken first, so a signal that carries both properties has its percentage judged
    // by the new presence. A percentage without a battery is dropped.
    if (const auto present = changed.find(QStringLiteral("IsPresent")); present != changed.end())
        m_batteryPresent = present->toBool();
    const auto it = changed.find(QStringLiteral("Percentage"));
    if (it == changed.end() || !m_batteryPresent)
        return;
    m_percent = qBound(0, qRound(it->toDouble()), 100);
    emit batteryPercentChanged(m_percent);
}

void LinuxNotifier::keepAwake()
{
    // A second request would replace the stored cookie, and the first inhibition could then no
    // longer be ended. One inhibitor held is enough to return here.
    if (keepingAwake())
        return;
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        QDBusInterface logind(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), system);
        // "block" on "idle" only: a sleep the operator asks for still happens.
        const QDBusReply<QDBusUnixFileDescriptor> reply =
            logind.call(QStringLiteral("Inhibit"), QStringLiteral("idle"), QStringLiteral("Optrix"),
                        QStringLiteral("Measuring on the live picture"), QStringLiteral("block"));
        // Keeping the descriptor open is what holds the inhibition, so it lives in the member and
        // not in the reply.
        if (reply.isValid())
            m_inhibitor = reply.value();
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), session);
        const QDBusReply<uint> cookie =
            saver.call(QStringLiteral("Inhibit"), QStringLiteral("Optrix"), QStringLiteral("Measuring on the live picture"));
        if (cookie.isValid())
            m_screenSaverCookie = cookie.value();
    }
}

void LinuxNotifier::releaseKeepAwake()
{
    // The inhibitor ends when its descriptor closes.
    m_inhibitor = QDBusUnixFileDescriptor();
    if (m_screenSaverCookie != 0) {
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
        // Sent without waiting for an answer, so a slow or absent screen saver service does not
        // hold up the caller, which may be the destructor.
        saver.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), m_screenSaverCookie);
        m_screenSaverCookie = 0;
    }
}
