#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <cmath>

#include "camerainfos.h"

class QDomElement;

// Everything that ties pixels to a unit of length. The main program, the report library and the
// camera plug-in read the members directly through this declaration, so their order and types are
// fixed. Construction needs nothing but this header; the XML and file operations are the main
// program's and are defined there.
//
// No Q_OBJECT: the class has no signals, slots or properties, and a header-only declaration cannot
// carry moc output into every deliverable; tr() keeps the "Calibration" translation context.
class Calibration : public QObject
{
    Q_DECLARE_TR_FUNCTIONS(Calibration)

public:
    // Screen metrics of the whole virtual desktop.
    struct DesktopMetrics
    {
        int physicalDpiX = 0;
        int physicalDpiY = 0;
        int logicalDpiX = 0;
        int logicalDpiY = 0;
        int width = 0;    // pixels
        int height = 0;
        int widthMM = 0;  // millimetres
        int heightMM = 0;

        // Headless and some X11 set-ups report 0 mm: every length would be 0 and pixels per
        // millimetre infinite. Such metrics, and missing ones, are taken at 96 dpi.
        DesktopMetrics normalised() const
        {
            constexpr int fallbackDpi = 96;
            DesktopMetrics m = *this;
            if (m.width <= 0 || m.height <= 0) {
                m.width = 1920;
                m.height = 1080;
                m.widthMM = 0;
                m.heightMM = 0;
            }
            if (m.logicalDpiX <= 0)
                m.logicalDpiX = fallbackDpi;
            if (m.logicalDpiY <= 0)
                m.logicalDpiY = fallbackDpi;
            if (m.widthMM <= 0 || m.heightMM <= 0 || m.physicalDpiX <= 0 || m.physicalDpiY <= 0) {
                m.physicalDpiX = fallbackDpi;
                m.physicalDpiY = fallbackDpi;
                m.widthMM = qRound(m.width * 25.4 / fallbackDpi);
                m.heightMM = qRound(m.height * 25.4 / fallbackDpi);
            }
            return m;
        }

        // The desktop as the windowing system reports it; no screen gives empty metrics.
        static DesktopMetrics fromScreen()
        {
            DesktopMetrics m;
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
                m.widthMM = toInt(desk.width() * mm.width() / own.width());
                m.heightMM = toInt(desk.height() * mm.height() / own.height());
            }
            return m;
        }
    };

    Calibration() : Calibration(DesktopMetrics::fromScreen()) {}

    explicit Calibration(const DesktopMetrics &metrics) : QObject(nullptr)
    {
        const DesktopMetrics m = metrics.normalised();

        operatorName = tr("unknown");
        operationDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));

        deskPhysicalDpiX = m.physicalDpiX;
        deskPhysicalDpiY = m.physicalDpiY;
        deskLogicalDpiX = m.logicalDpiX;
        deskLogicalDpiY = m.logicalDpiY;
        deskDpiCommon = (deskPhysicalDpiX + deskPhysicalDpiY) * 0.5;
        deskWidth = m.width;
        deskHeight = m.height;
        deskWidthMM = m.widthMM;
        deskHeightMM = m.heightMM;

        operationName = tr("Monitor");
        operationMode = tr("Auto");
        operatedLensModel = tr("NA");
        operatedLensFocal = tr("NA");
        referenceDistancePos = 0;

        cameraState.size = 264;
        cameraState.moduleName = tr("NA");
        cameraState.cameraModel = tr("NA");
        cameraState.cameraSerial = tr("NA");
        cameraState.zoom = 0;
        cameraState.focus = 4096.0;
        cameraState.imageWidth = deskWidth;
        cameraState.imageHeight = deskHeight;
        cameraState.reserved = 0;
        cameraState.comPort = 1;
        cameraState.count = 0;
        for (qint32 &v : cameraState.values)
            v = 0;

        circleRadiusAbs = circleRadiusInPixels = deskWidth;
        circleRadiusInMM = deskWidthMM;
        factorToMM = 1.0;
        calibrationUnitName = unitName(1);
        calibrationType = 1;
        precisionNumber = 2;

        calibrationUnitBase = pixelsPerCalibrationUnit = circleRadiusInMM / circleRadiusInPixels;
        pixelsPerMM = circleRadiusInPixels / circleRadiusInMM;
    }

    ~Calibration() override = default;

    Calibration(const Calibration &) = delete;
    Calibration &operator=(const Calibration &) = delete;

    // Unit indexes are those of the item library's units of length.
    static QString unitName(int index)
    {
        switch (index) {
        case 0: return tr("Micron");
        case 1: return tr("Millimeter");
        case 2: return tr("Centimeter");
        case 3: return tr("Inch");
        case 4: return tr("Feet");
        case 5: return tr("Points");
        default: return tr("undefined");
        }
    }

    // Millimetres per unit. Points are 0.352 mm, not 25.4/72: stored calibrations rely on it.
    static double unitFactorToMM(int index)
    {
        switch (index) {
        case 0: return 0.001;
        case 2: return 10.0;
        case 3: return 25.4;
        case 4: return 304.8;
        case 5: return 0.352;
        default: return 1.0;
        }
    }

    // Appends (index, name) for every unit; the list is not cleared.
    static void unitsAvailable(QList<QPair<int, QString>> &units)
    {
        for (int i = 0; i <= 5; ++i)
            units.append(qMakePair(i, unitName(i)));
    }

    // Main program only.
    bool toXml(QDomElement &element) const;
    bool fromXml(const QDomElement &element);
    bool writeFile(QString &path);
    bool readFile(QString &path);
    bool saveCalibration(QString &path);
    bool loadCalibration(QString &path);

    QString operatorName;
    QString operationDate;
    QString operationName;
    QString operationMode;
    cameraInfos cameraState;
    QString operatedLensModel;
    QString operatedLensFocal;
    double referenceDistancePos = 0;
    double circleRadiusAbs = 0;
    double circleRadiusInPixels = 0;
    double circleRadiusInMM = 0;
    double factorToMM = 1.0;
    double calibrationUnitBase = 0;
    double pixelsPerCalibrationUnit = 0;
    double pixelsPerMM = 0;
    qint32 calibrationType = 1;
    QString calibrationUnitName;
    double deskDpiCommon = 0;
    qint32 deskPhysicalDpiX = 0;
    qint32 deskPhysicalDpiY = 0;
    qint32 deskLogicalDpiX = 0;
    qint32 deskLogicalDpiY = 0;
    qint32 deskWidth = 0;
    qint32 deskWidthMM = 0;
    qint32 deskHeight = 0;
    qint32 deskHeightMM = 0;
    qint32 precisionNumber = 2;
};
