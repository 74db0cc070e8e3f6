#pragma once

#include "abstractbaseitem.h"

class QDomElement;
class QMenu;

// What the tools drawn point by point share: points clicked one after the other, one handgrip
// per point (id = its index), the "coords" attribute, the right-button release that finishes
// the chain, and the conversion menu built from (text, index) entries. It declares no slots or
// signals of its own, so every tool keeps the meta-object of a direct item subclass.
class PointChainItem : public AbstractBaseItem
{
public:
    using AbstractBaseItem::computeMesures;

    void setLockstate(const bool& lock) override;
    void setTransformIndex(int index) override;

    // The conversion menu (double click): "none" and the tool's conversions, each checked when it
    // is the current index; a choice goes to setTransformIndex.
    void fillTransformMenu(QMenu* menu);
    void applyTransformChoice(int data);

    // The "coords" text: each point mapped to the scene, each followed by ";".
    QString coordsText() const;
    // The parts of a "coords" text as points; empty parts are skipped, a malformed one reads (0,0).
    static QList<QPointF> pointsFromCoords(const QString& text);

protected:
    struct Conversion
    {
        const char* text;
        int index;
    };

    PointChainItem(QGraphicsItem* parent, int id);

    // Type name, GUID and GUID name from the class name, category 1 (drawing tool).
    void setIdentity(int id);
    // Copies the twelve values of the record's source item, when it names one.
    void copySourceMesures(const _AUTOPOINTPARAMS* record);
    // Any button but the right asks for more points; the right one hides the handgrips and answers
    // the edition mode copied from the scene.
    typModeEdition releaseChain(QGraphicsSceneMouseEvent* event);
    // Each point becomes the scene position of the handgrip of the same index.
    void pointsFromHandgrips();
    // A handgrip was dragged to pos: the points follow their handgrips, the dragged one takes pos,
    // the item goes back to the origin and every handgrip sits on its point again.
    void followDraggedHandgrip(HoverEventItem* dragged, const QPointF& pos);
    // Replaces points and handgrips with the stored "coords": one hidden, connected handgrip each.
    void readCoordsWithHandgrips(const QDomElement& e);
    // The conversions the tool's menu offers after "none".
    virtual QList<Conversion> conversions() const = 0;
    // Emitted with the transform index: true when the source goes after the conversion.
    virtual bool removeAfterTransform() const { return false; }

    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};
