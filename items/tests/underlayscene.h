#pragma once

#include "testscene.h"

#include <QPainter>

// Test scene with an underlay image at the scene origin; the image operations behave as the
// program's scene does, and the rotation requests are recorded.
class UnderlayScene : public TestScene
{
public:
    using TestScene::copyToUnderlayImage;

    QImage underlay;
    QList<double> rotations;

    QImage getUnderlayImage() override { return underlay; }
    QImage copyFromUnderlayImage(int x, int y, int width, int height) override
    {
        const QRect part = QRect(x, y, width, height).intersected(underlay.rect());
        // No overlap gives a null image, not the whole underlay.
        return part.isEmpty() ? QImage() : underlay.copy(part);
    }
    void copyToUnderlayImage(QImage image, QColor fill, int x, int y, int, int) override
    {
        underlay.fill(fill);
        QPainter painter(&underlay);
        painter.drawImage(QPoint(x, y), image);
    }
    void rotateUnderlayImage(double angle) override { rotations << angle; }
};
