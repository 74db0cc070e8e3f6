/*
 * A minimal item that lets tests reach inside AbstractBaseItem. The constructor sets up type and
 * identity, addHandgrip adds points with their handgrips, and the setters and using declarations
 * open base state and methods to the tests. Press, update and release of points are logged in
 * calls, while note travels through toXml and fromXml as the one attribute of its own.
 */
#pragma once

#include "framework/abstractbaseitem.h"
#include "framework/hovereventitem.h"

#include <QDomElement>
#include <QStringList>

// Smallest concrete item: builds its identity and handgrips the way real items do and
// records what reaches its slots.
class TestItem : public AbstractBaseItem
{
public:
    explicit TestItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr)
        : AbstractBaseItem(parent, id, params)
    {
        m_type = QStringLiteral("TestItem");
        m_subType = ItemSubTypeTool;
        computeGUID(m_type, id);
        // Gives the item a name such as TestItem7 when computeGUID has left none.
        if (m_guidName.isEmpty())
            m_guidName = m_type + QString::number(id);
        setFlag(QGraphicsItem::ItemIsSelectable, true);
    }

    HoverEventItem* addHandgrip(const QPointF& p, int type = HoverEventItem::Point)
    {
        // The id is the list size before the append, so it equals the index of the handgrip; the
        // point gets the same index as long as both lists grow only here.
        auto* h = new HoverEventItem(this, this, int(m_handgrips.size()), type);
        h->setPos(p);
        m_points << p;
        m_handgrips << h;
        return h;
    }

    // The index goes to the base's storage as it is, so callers must keep it below
    // maxMesuresNum().
    void setPixelValue(int i, double v) { m_mesuresP[i] = v; }
    void setValue(int i, double v) { m_mesures[i] = v; }
    void setMesureIndex(int i) { m_mesureIndex = i; }
    QList<QPointF>& points() { return m_points; }
    void setRelativeRotation(double degrees) { m_relativeRotation = degrees; }
    using AbstractBaseItem::hideHandgrips;
    using AbstractBaseItem::makeRotation;
    using AbstractBaseItem::setupCentroidHandgrip;
    using AbstractBaseItem::updateHandgrips;
    using AbstractBaseItem::commonUpdateText;
    using AbstractBaseItem::createPointIfNeeded;
    using AbstractBaseItem::deletePoint;
    using AbstractBaseItem::distancePointToLine;
    using AbstractBaseItem::formatTextMesure;
    using AbstractBaseItem::formatTextMesureP;
    using AbstractBaseItem::insertPoint;
    using AbstractBaseItem::isPointSelected;
    using AbstractBaseItem::lockunlockHandgrips;

    AbstractBaseItem* clone(int id) override { return new TestItem(nullptr, id); }
    qint32 mesuresFlag() override { return 0; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent*) override {}
    // 1 is one of the two answers after which tooldriver::draw asks endEdition whether to keep the
    // item.
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent*) override { return 1; }
    // Common attributes first, as real items write them.
    void toXml(AttributeWriter e) const override
    {
        commonWriteXML(e);
        commonMesuresWriteXML(e);
        e.setAttribute(QStringLiteral("note"), note);
    }
    bool fromXml(const QDomElement& e) override
    {
        commonReadXML(e);
        commonMesuresReadXML(e);
        // An element without the attribute gives an empty note.
        note = e.attribute(QStringLiteral("note"));
        return true;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        commonPaintCentroidText(painter);
    }

    QString note;
    QStringList calls;
    int contextMenus = 0;

protected:
    // Whole coordinates print without decimals, so (1, 2) is logged as "press 1,2", the form tests
    // compare with.
    void pressPoint(const QPointF& p) override { calls << QStringLiteral("press %1,%2").arg(p.x()).arg(p.y()); }
    void updatePoint(const QPointF& p) override { calls << QStringLiteral("update %1,%2").arg(p.x()).arg(p.y()); }
    void releasePoint(const QPointF& p) override { calls << QStringLiteral("release %1,%2").arg(p.x()).arg(p.y()); }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent*) override { ++contextMenus; }
};
