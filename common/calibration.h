#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include "camerainfos.h"
#include "unitsoflength.h"

class QDomElement;

// Everything that ties pixels to a unit of length: a plain value, copied freely. The main program,
// the report library and the camera plug-in read the members directly through this declaration,
// so their order and types are fixed. The XML element is the common library's; the file operations,
// which ask the operator, are the main program's and are defined there.
//
// tr() keeps the "Calibration" translation context.
class Calibration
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
                m.widthMM = qRound(m.width * LengthUnits::mmPerUnit(LengthUnits::Inch) / fallbackDpi);
                m.heightMM = qRound(m.height * LengthUnits::mmPerUnit(LengthUnits::Inch) / fallbackDpi);
            }
            return m;
        }

        // The desktop as the windowing system reports it; no screen gives empty metrics.
        static DesktopMetrics fromScreen();
    };

    // Reads the screen: the monitor calibration of this desktop.
    Calibration();

    explicit Calibration(const DesktopMetrics &metrics)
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

    // Unit indexes and factors are those of the common units table.
    static QString unitName(int index)
    {
        return LengthUnits::isUnit(index) ? tr(LengthUnits::table[index].name) : tr("undefined");
    }

    // Millimetres per unit as calibrations store them: points are 0.352 mm, not 25.4/72.
    static double unitFactorToMM(int index) { return LengthUnits::calibrationMMPerUnit(index); }

    // Appends (index, name) for every unit; the list is not cleared.
    static void unitsAvailable(QList<QPair<int, QString>> &units)
    {
        for (int i = 0; i < LengthUnits::count; ++i)
            units.append(qMakePair(i, unitName(i)));
    }

    bool operator==(const Calibration &) const = default;

    // The "calib" element; every field is an attribute (calibrationfields.h lists them).
    bool toXml(QDomElement &element) const;
    bool fromXml(const QDomElement &element);

    // Main program only: these ask the operator.
    [[nodiscard]] bool writeFile(QString &path);
    [[nodiscard]] bool readFile(QString &path);
    [[nodiscard]] bool saveCalibration(QString &path);
    [[nodiscard]] bool loadCalibration(QString &path);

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
    // The factors a stored calibration may hold: a pixel of a billionth to a billion units. Beyond
    // them every measure reads 0 or overflows to "inf".
    static constexpr double smallestFactor = 1e-9;
    static constexpr double largestFactor = 1e9;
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

    // Decimals the settings offer for calibrated values; a value read from a file or from the
    // user's settings is brought into this range (a huge count once aborted the first label).
    static constexpr int minPrecisionNumber = 1;
    static constexpr int maxPrecisionNumber = 4;
    static constexpr int boundedPrecision(qint64 decimals)
    {
        return int(decimals < minPrecisionNumber ? minPrecisionNumber
                                                 : decimals > maxPrecisionNumber ? maxPrecisionNumber : decimals);
    }
    // Calibration files larger than this are refused unread.
    static constexpr qint64 maxFileSize = 1024 * 1024;
};
