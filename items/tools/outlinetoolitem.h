#pragma once

#include "framework/abstractbaseitem.h"

#include <functional>

class QAbstractGraphicsShapeItem;
class QMenu;

// What the drawing tools shown by one outline child share (the point chains, the arc, the
// circles and the boxes): their identity as a drawing tool, the pen on the outline, handgrips
// that follow the lock, the conversion request, the announcements that start and end a
// handgrip's drag, the measure kept for the next tool, the stored form of a box, and two menus:
// the conversions on a double click and the measures in the context menu. The bounds are those
// of the outline, which may be turned. It declares no slots or signals of its own, so every tool
// keeps the meta-object of a direct item subclass.
class OutlineToolItem : public AbstractBaseItem
{
public:
    struct Grip
    {
        int id;
        int type;
    };
    // An entry of a menu: its text, translated in the context of the tool that shows it, and the
    // value it chooses.
    struct Choice
    {
        const char* text;
        int data;
    };

    ~OutlineToolItem() override;

    // The conversion menu at the cursor, unless the item is a preview.
    void edit() override;
    // The centre of the outline's bounds.
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    // Asks the scene for conversion index unless it is 0 ("none").
    void setTransformIndex(int index) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The conversion menu (double click) and the measure menu (context menu): entries and choices.
    // By default the entries of conversionMenu and measureMenu; an empty menu is not shown.
    virtual void fillTransformMenu(QMenu* menu);
    virtual void applyTransformChoice(int data);
    virtual void fillMeasureMenu(QMenu* menu);
    virtual void applyMeasureChoice(int data);

protected:
    // The type name gives the GUID and the GUID name; category 1 (drawing tool).
    OutlineToolItem(QGraphicsItem* parent, int id, const QString& typeName);

    // A new item of the tool's class with the given id and this one's data.
    template <class Tool>
    AbstractBaseItem* cloneAs(int id)
    {
        auto* copy = new Tool(nullptr, id, nullptr);
        copyDataTo(copy);
        return copy;
    }

    // Two points at the origin and a handgrip on the outline at each grip place, placed.
    void addOutlineHandgrips(const QList<Grip>& grips);
    // The four corners of the outline's box, as grips of one type.
    static QList<Grip> cornerGrips(int type);
    // A creation record (params) makes the item generated; null without one.
    const _AUTOPOINTPARAMS* generatedFrom(void* params);
    // A circle of centre c and radius r: both radii, the centroid and the points as the corners of
    // its box, which is answered.
    QRectF circleBox(const QPointF& c, double r);

    // A menu as a table: its entries, their texts translated in context. A measure menu also names
    // the common parameter key that keeps its choice for the next tool of the kind.
    struct ChoiceMenu
    {
        const char* context = nullptr;
        QList<Choice> choices;
        const char* key = nullptr;
    };
    // The entries of the conversion menu (a choice offered is asked of the scene) and of the
    // measure menu (a choice offered is chosen, see chooseMesure); none by default.
    virtual ChoiceMenu conversionMenu() const { return {}; }
    virtual ChoiceMenu measureMenu() const { return {}; }

    // Emitted with the transform index: true when the item goes after the conversion.
    virtual bool removeAfterTransform() const { return false; }
    // The measure chosen in the measure menu: shown by the label, kept under the common
    // parameter key for the next tool of the kind, announced.
    void chooseMesure(int data, const char* key);
    // Adds an entry per choice to menu, each checked when its value is current.
    void addChoices(QMenu* menu, const char* context, const QList<Choice>& choices, int current);
    // Whether one of the choices has the value data.
    static bool offers(const QList<Choice>& choices, int data);
    // Opens a menu filled by fill at the screen position at, unless it is empty; the data of the
    // chosen entry goes to apply.
    static void execChoiceMenu(const QPoint& at, const std::function<void(QMenu*)>& fill,
                               const std::function<void(int)>& apply);

    // The centroid handgrip on the centroid and the label with the values; true.
    bool showMesures();
    // What a round outline measures first: the centroid handgrip is made, then both radii become
    // values 7 and 8. False, and no value set, while the first radius is 0.
    bool radiusMesures();

    // The stored form of a box: the common attributes, the values, "rotation", "rect" and "pos";
    // a round outline adds "radius1" and "centroid".
    void writeBoxXml(AttributeWriter e, const QRectF& rect, bool round) const;
    // Reads what writeBoxXml wrote (a round outline's second radius is its first), places the item
    // and restores its pen, brush and font; the points become the corners of the stored rectangle,
    // which is answered.
    QRectF readBoxXml(const QDomElement& e, bool round);

    // For the slots every tool declares: a handgrip's drag starts and ends a change of values.
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    // The measure menu at the event's position, unless the item is a preview.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    // The outline, a child of this item made by the tool, deleted with it.
    QAbstractGraphicsShapeItem* m_outline = nullptr;
};
