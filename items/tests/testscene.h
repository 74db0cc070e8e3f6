/*
 * Stands in for a real scene in tests that need an AbstractScene but no pictures. Images and
 * pixmaps come back null, created primitives are nullptr, and updates of the underlay do nothing.
 * Only the two render calls and setUnderlayImage write to calls, with their arguments, so a test
 * can check which was reached and in what order.
 */
#pragma once

#include "framework/abstractscene.h"

#include <QStringList>

// Smallest concrete scene: answers every operation with an empty value and records the
// names of the operations reached.
class TestScene : public AbstractScene
{
public:
    QStringList calls;

    void addPrimitive(AbstractBaseItem* item) override { addItem(item); }
    void reserved() override {}
    // No item is ever made here; callers get nullptr whatever the name.
    AbstractBaseItem* createPrimitive(const QString&, QGraphicsItem*, void*) override { return nullptr; }

    QPixmap getRenderToPixmap(int margin, bool cropped) override
    {
        calls << QStringLiteral("getRenderToPixmap %1 %2").arg(margin).arg(cropped);
        return QPixmap();
    }
    QImage getRenderToQImage(int margin, bool cropped) override
    {
        calls << QStringLiteral("getRenderToQImage %1 %2").arg(margin).arg(cropped);
        return QImage();
    }
    QImage getFlattenQImage() override { return QImage(); }
    QImage getFlattenQImage(QRectF) override { return QImage(); }
    void setUnderlayImage(const QImage*, QPointF pos) override
    {
        calls << QStringLiteral("setUnderlayImage %1 %2").arg(pos.x()).arg(pos.y());
    }
    void updateUnderlayImage(const QImage*, QPointF) override {}
    void copyToUnderlayImage(QImage, int, int, int, int) override {}
    void copyToUnderlayImage(QImage, QColor, int, int, int, int) override {}
    QImage copyFromUnderlayImage(int, int, int, int) override { return QImage(); }
    QImage getUnderlayImage() override { return QImage(); }
    QPixmap getUnderlayPixmap() override { return QPixmap(); }
    // Unlike the other answers this one is not empty, so a test can tell whether the offset was
    // used.
    QPointF getUnderlayOffset() override { return QPointF(3, 4); }
    QList<QGraphicsItem*> getOverlayItems() override { return {}; }
    void rotateUnderlayImage(double) override {}
};
