#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

class VDxfPaintEngine;

// Units of a drawing, as the header variable $INSUNITS writes them.
enum class VarInsunits : int {
    Unitless = 0,
    Inches = 1,
    Feet = 2,
    Millimeters = 4,
    Centimeters = 5,
    Meters = 6,
};

// A paint device whose painting becomes an R12 ASCII DXF drawing, written when the painter
// ends: lines become LINE, polygons and paths POLYLINE (curves flattened within 0.05), round
// ellipses CIRCLE, points POINT and texts TEXT, each in the ACI colour nearest its pen; pictures
// are left out. DXF has y up: y is written as height - y. The file is written whole or not at
// all, so a failed save leaves the previous file.
class VDxfPaintDevice : public QPaintDevice
{
public:
    VDxfPaintDevice();
    ~VDxfPaintDevice() override;
    VDxfPaintDevice(const VDxfPaintDevice &) = delete;
    VDxfPaintDevice &operator=(const VDxfPaintDevice &) = delete;

    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    void setSize(const QSize &size) { m_size = size; }
    QSize size() const { return m_size; }
    void setResolution(double dpi) { m_resolution = dpi; }
    double resolution() const { return m_resolution; }
    void setInsunits(const VarInsunits &units) { m_insunits = units; }
    VarInsunits insunits() const { return m_insunits; }

    // Whether the last painting reached its file.
    bool saved() const { return m_saved; }

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class VDxfPaintEngine;
    QString m_fileName;
    QSize m_size;
    double m_resolution = 96.0;
    VarInsunits m_insunits = VarInsunits::Unitless;
    bool m_saved = false;
    mutable std::unique_ptr<VDxfPaintEngine> m_engine;
};
