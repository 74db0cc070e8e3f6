/*
 * Gives Qt the paint engine and the metrics of the DXF device. One engine is made at the first
 * request and kept for later painters.
 */
#include "vdxfpaintdevice.h"

#include "vdxfpaintengine.h"

VDxfPaintDevice::VDxfPaintDevice() = default;
// Defined here, where VDxfPaintEngine is complete, because the unique_ptr must be able to delete
// it.
VDxfPaintDevice::~VDxfPaintDevice() = default;

QPaintEngine *VDxfPaintDevice::paintEngine() const
{
    if (!m_engine)
        m_engine = std::make_unique<VDxfPaintEngine>();
    return m_engine.get();
}

int VDxfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const double dpi = m_resolution > 0 ? m_resolution : 96.0;
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // The cast drops the fraction: 100 units at 96 dpi are 26.46 mm, reported as 26.
        return int(m_size.width() * 25.4 / dpi);
    case PdmHeightMM:
        return int(m_size.height() * 25.4 / dpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return int(dpi);
    case PdmNumColors:
        return 256;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}
