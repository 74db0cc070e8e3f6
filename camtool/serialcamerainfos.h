#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The serial camera's state as this program keeps it. Same name as the main program's camera
// record but a shape of its own; the two never meet in one binary (this program links nothing
// that holds the other), and the file name differs so an include path cannot mix them up.
struct cameraInfos
{
    // Indexes into values.
    enum Index {
        FixedNumber = 0,
        FocusMode = 1,
        ZoomSpeed = 3,
        ExposureMode = 4,
        SCurveType = 5,
        Overview = 6,
        BrightLevel = 7,
        GainLevel = 8,
        IrisLevel = 9,
        CrossOn = 10,
        CrossLength = 11,
        CrossColor = 12,
        LightOn = 13,
        LightLevel = 14,
    };
    static constexpr qint32 fixedNumber = 10549;
    static constexpr double focusMax = 53248.0;

    std::array<qint32, 32> values{};
    qint32 count = 0;
    QString moduleName;
    QString cameraModel;
    QString cameraSerial;
    double zoom = 0.0;
    double focus = focusMax;
    qint32 imageWidth = 0;
    qint32 imageHeight = 0;
    qint32 comPort = 0;
    qint32 reserved = 0;

    cameraInfos()
    {
        values[FixedNumber] = fixedNumber;
        values[FocusMode] = 1;
        values[LightLevel] = 70;
    }

    // The camera's defaults, which the reset sends.
    void setDefaults()
    {
        static constexpr std::array<qint32, 15> defaults{fixedNumber, 0, 7, 7, 0, 6, 0, 7, 3, 9,
                                                         0, 0, 0, 0, 70};
        for (std::size_t i = 0; i < defaults.size(); ++i)
            values[i] = defaults[i];
    }
};
