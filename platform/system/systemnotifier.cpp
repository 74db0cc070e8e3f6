/*
 * Chooses the source of system events, words the power state for the title and sorts devices into
 * classes. PowerStatusText remembers both source and charge, because each report brings only one
 * of them.
 */
#include "systemnotifier.h"

#include "fifonotifier.h"
#include "linuxnotifier.h"

std::unique_ptr<SystemNotifier> SystemNotifier::create()
{
    const QString fifo = qEnvironmentVariable("OPTRIX_DEVICE_EVENTS");
    if (!fifo.isEmpty())
        return std::make_unique<FifoNotifier>(fifo);
    return std::make_unique<LinuxNotifier>();
}

PowerStatusText::PowerStatusText(bool onMains, int batteryPercent)
    : m_onMains(onMains)
    , m_percent(batteryPercent)
{
    // Sets the first text by the same rule as a later change of source.
    sourceChanged(onMains);
}

QString PowerStatusText::sourceChanged(bool onMains)
{
    m_onMains = onMains;
    m_text = onMains ? QStringLiteral(" ACDC_POWER") : QStringLiteral(" BATTERY % ") + QString::number(m_percent);
    return m_text;
}

QString PowerStatusText::percentChanged(int percent)
{
    m_percent = percent;
    // On mains the charge shows only while below 100: 40 gives " BATTERY charging % 40", while 100
    // gives the plain mains text.
    if (!m_onMains)
        m_text = QStringLiteral(" BATTERY % ") + QString::number(percent);
    else if (percent >= 100)
        m_text = QStringLiteral(" ACDC_POWER");
    else
        m_text = QStringLiteral(" BATTERY charging % ") + QString::number(percent);
    return m_text;
}

QString deviceClassWord(const QString &subsystem, const QString &devtype, bool hasParent, bool captures)
{
    // One plugged-in device also raises events for its interfaces; counting "usb_device" alone
    // reports it once.
    if (subsystem == QLatin1String("usb"))
        return devtype == QLatin1String("usb_device") ? QStringLiteral("USB") : QString();
    if (subsystem == QLatin1String("tty"))
        return hasParent ? QStringLiteral("COM") : QString();
    // Virtual interfaces (containers, VPNs, bridges) have no parent device.
    if (subsystem == QLatin1String("net"))
        return hasParent ? QStringLiteral("NETWORK") : QString();
    if (subsystem == QLatin1String("video4linux"))
        return captures ? QStringLiteral("CAPTURE") : QString();
    return QString();
}
