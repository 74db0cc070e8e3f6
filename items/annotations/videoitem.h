#pragma once

#include "framework/abstractbaseitem.h"

class QMenu;

// A square magnifier over the scene: shows the central part of the underlay image under it,
// enlarged to fill the window. It takes no frames itself; with live video the underlay is each
// new frame, so it follows the video at every repaint.
class VideoItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    static constexpr int DefaultFactor = 4;
    static constexpr int MinFactor = 2;
    static constexpr int MaxFactor = 8;

    explicit VideoItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~VideoItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int magnifyingFactor() const { return m_factor; }
    bool active() const { return m_active; }
    // The window in item coordinates.
    QRectF window() const;
    // The part of the underlay image (its pixels) the window enlarges, before clipping to the image.
    QRectF sourceRect(const QPointF& underlayOffset) const;

    // Context menu: entries and choice.
    void fillFactorMenu(QMenu* menu);
    void applyFactorChoice(int data);

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void setWindow(const QRectF& r);

    int m_factor = DefaultFactor;
    bool m_active = false;
};
