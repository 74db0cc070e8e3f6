/*
 * Measures the desktop for the default monitor calibration: fromScreen() gathers the raw figures
 * and the delegated constructor normalises them, so zeros left here turn into 96 dpi defaults
 * there.
 */
#include "calibration.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cmath>

Calibration::Calibration() : Calibration(DesktopMetrics::fromScreen()) {}

Calibration::DesktopMetrics Calibration::DesktopMetrics::fromScreen()
{
    DesktopMetrics m;
    // The cast is null without an application object or with a plain QCoreApplication, which has
    // no screens.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return m;
    const QRect desk = screen->virtualGeometry();
    const QRect own = screen->geometry();
    const QSizeF mm = screen->physicalSize();
    auto toInt = [](qreal v) { return std::isfinite(v) ? qRound(v) : 0; };
    m.physicalDpiX = toInt(screen->physicalDotsPerInchX());
    m.physicalDpiY = toInt(screen->physicalDotsPerInchY());
    m.logicalDpiX = toInt(screen->logicalDotsPerInchX());
    m.logicalDpiY = toInt(screen->logicalDotsPerInchY());
    m.width = desk.width();
    m.height = desk.height();
    // The primary screen's pitch stretched over the virtual desktop.
    if (own.width() > 0 && own.height() > 0) {
        // A screen 1920 pixels and 480 mm wide in a 3840 pixel desktop gives 3840 * 480 / 1920 =
        // 960 mm.
        m.widthMM = toInt(desk.width() * mm.width() / own.width());
        m.heightMM = toInt(desk.height() * mm.height() / own.height());
    }
    return m;
}
