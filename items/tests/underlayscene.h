#pragma once

#include "testscene.h"

#include <QPainter>

// Test scene with an underlay image placed at `offset` and turned by `turn` (the pixmap item's
// position and own transform); the image operations behave as the program's scene does, and
// the rotation requests are recorded.
class UnderlayScene : public TestScene
{
public:
    using TestScene::copyToUnderlayImage;

    QImage underlay;
    QPointF offset;
    QTransform turn;
    QList<double> rotations;

    QPointF getUnderlayOffset() override { return offset; }
    // Unturned, the scene's own mapping from the offset answers, as in any scene that only
    // moves its underlay.
    QTransform getSceneToUnderlayTransform() override
    {
        if (turn.isIdentity())
            return AbstractScene::getSceneToUnderlayTransform();
        return (turn * QTransform::fromTranslate(offset.x(), offset.y())).inverted();
    }
    QImage getUnderlayImage() override { return underlay; }
    QPixmap getUnderlayPixmap() override { return underlay.isNull() ? QPixmap() : QPixmap::fromImage(underlay); }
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
