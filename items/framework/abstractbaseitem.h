#pragma once

#include "calibration.h"
#include "mesureindex.h"

#include "attributewriter.h"
#include "autopointparams.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsObject>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariant>

class AbstractScene;
class HoverEventItem;
class SimpleTextItem;
class QAction;
class QActionGroup;
class QDomElement;
class QGraphicsSceneMouseEvent;
class QIcon;
class QMenu;
struct cameraInfos;

// Category of an item.
enum ItemSubType : quint32 { ItemSubTypeTool = 1, ItemSubTypeMesure = 2, ItemSubTypeAnnotation = 4 };

// Base of every item placed over the image: drawing tools, measures and annotations.
// Carries style, label, handgrips, points, the calibration context, the measure values and
// the identity, and declares the protocol through which the scene creates, edits and stores items.
class AbstractBaseItem : public QGraphicsObject
{
    Q_OBJECT

public:
    // What a mouse release reports to the scene, as a typModeEdition. The scene's tool edition
    // mode takes the two finished states: one item after another, or one item and back to "Select".
    enum EditionState : int {
        HandedOver = 0,           // the item gave itself over to a conversion; nothing more to do
        FinishedToolStays = 1,    // the item is done; the tool stays active for the next one
        NeedsMoreInput = 2,       // the item takes more presses
        FinishedBackToSelect = 3, // the item is done; the scene goes back to selection
    };
    using typModeEdition = int;

    explicit AbstractBaseItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~AbstractBaseItem() override;

    // Accessors of the shared state.
    typModeEdition modeEdition() const { return m_modeEdition; }
    void setmodeEdition(typModeEdition mode) { m_modeEdition = mode; }
    QList<QPointF> mline() const { return m_points; }
    QList<HoverEventItem*> handgripItems() const { return m_handgrips; }
    HoverEventItem* handgripCentroid() const { return m_centroidHandgrip; }
    QPointF centroidPoint() const { return m_centroidPoint; }
    void setcentroidPoint(const QPointF& p) { m_centroidPoint = p; }
    QPointF refRotationPoint() const { return m_refRotationPoint; }
    double currentRotation() const { return m_currentRotation; }
    // Accumulated rotation of the item's geometry in degrees (not the graphics item's own rotation).
    double rotation() const { return m_rotation; }
    double relativeRotation() const { return m_relativeRotation; }
    double currentSx() const { return m_currentSx; }
    double currentSy() const { return m_currentSy; }
    double radius1() const { return m_radius1; }
    double radius2() const { return m_radius2; }
    QPen penCentroidText() const { return m_penCentroidText; }
    QPen pen() const { return m_pen; }
    QBrush brush() const { return m_brush; }
    QFont font() const { return m_font; }
    QFont font2() const { return m_font2; }
    int mesureIndex() const { return m_mesureIndex; }
    int transformIndex() const { return m_transformIndex; }
    bool previewed() const { return m_previewed; }
    bool constrained() const { return m_constrained; }
    bool locked() const { return m_locked; }
    bool getInternalLock() const { return m_internalLock; }
    void setInternalLock(bool lock) { m_internalLock = lock; }
    bool generated() const { return m_generated; }
    void setgenerated(bool generated) { m_generated = generated; }
    bool textusage() const { return m_textUsage; }
    QString linkName() const { return m_linkName; }
    SimpleTextItem* labelItem() const { return m_label; }
    QList<QPointF> constructedPoints() const { return m_constructedPoints; }
    AbstractScene* LinkScene() const { return m_linkScene; }
    void setLinkScene(AbstractScene* scene) { m_linkScene = scene; }

    // Calibration context, filled by the scene from the current calibration.
    QString unitName() const { return m_unitName; }
    void setUnitName(const QString& name) { m_unitName = name; }
    QString unitName2() const { return m_unitName2; }
    void setUnitName2(const QString& name) { m_unitName2 = name; }
    int decimals() const { return m_decimals; }
    // Bounded to what the settings offer (and none): each decimal is a character of every label.
    void setDecimals(int decimals) { m_decimals = qBound(0, decimals, Calibration::maxPrecisionNumber); }
    int unit() const { return m_unit; }
    void setUnit(int unit) { m_unit = unit; }
    double calibrationFactor() const { return m_calibrationFactor; }
    void setCalibrationFactor(double factor) { m_calibrationFactor = factor; }
    double circleRadius() const { return m_circleRadius; }
    void setCircleRadius(double radius) { m_circleRadius = radius; }
    double pixelsPerMM() const { return m_pixelsPerMM; }
    void setPixelsPerMM(double value) { m_pixelsPerMM = value; }
    double screenDpi() const { return m_screenDpi; }
    void setScreenDpi(double dpi) { m_screenDpi = dpi; }
    int sceneWidth() const { return m_sceneWidth; }
    void setSceneWidth(int width) { m_sceneWidth = width; }
    int sceneHeight() const { return m_sceneHeight; }
    void setSceneHeight(int height) { m_sceneHeight = height; }

    double calibrateValue(double x) const { return x * m_calibrationFactor; }
    double uncalibrateValue(double x) const { return x / m_calibrationFactor; }
    double calibratedDistance1() const { return m_mesuresP[Mesure::Distance1] * m_calibrationFactor; }
    double calibratedDistance2() const { return m_mesuresP[Mesure::Distance2] * m_calibrationFactor; }
    static int maxMesuresNum() { return MesuresCount; }

    // Copies the calibration context of from into to; this item plays no part.
    void copyCommonData(AbstractBaseItem* to, AbstractBaseItem* from);
    // Copies this item into target through its XML form.
    void copyDataTo(AbstractBaseItem* target);

    QVariant getCommonParams(const QString& key, const QVariant& fallback) const;
    void setCommonParams(QString key, QVariant& value);

    QString mesure2QString(int i);

    virtual AbstractBaseItem* clone(int id) = 0;
    virtual qint32 isBuilder();
    virtual const QString& getType() const;
    virtual const quint32& getSubType() const;
    virtual const QString& getGUIDname() const;
    virtual const quint32& getGUID() const;
    virtual void setGUIDname(const QString& name);
    virtual void setGUID(const quint32& guid);
    virtual QString getSimpleHELP();
    virtual void edit();
    virtual void subEdit();
    virtual QPointF centroid() const;
    virtual void setForcePainting();
    virtual void setPenCentroidText(const QPen& pen);
    virtual void setPen(const QPen& pen);
    virtual void setBrush(const QBrush& brush);
    virtual void setFont(const QFont& font);
    virtual void transmitFont(const QFont& font);
    virtual void transmitFontColor(const QColor& colour);
    virtual void setPreviewstate(const bool& preview);
    virtual void setLockstate(const bool& lock);
    virtual void setConstrainstate(const bool& constrain);
    virtual void setTextUsage(const bool& use);
    virtual void setSpecificparameters(QString name, void* params);
    virtual QLineF qlinef(int index) const;
    virtual qint32 mesuresSupport();
    virtual qint32 mesuresFlag() = 0;
    virtual double accessmesure(unsigned int i);
    virtual double accessmesureP(unsigned int i);
    // A pixel value a creator found (a detection's area and outline length); out of range: none.
    void setMesureP(unsigned int i, double value);
    virtual bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params);
    virtual bool computeMesures(QList<AbstractBaseItem*> items, void* params);
    virtual void mouseMove(QGraphicsSceneMouseEvent* event) = 0;
    virtual void mousePress(QGraphicsSceneMouseEvent* event) = 0;
    virtual typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) = 0;
    virtual bool endEdition();
    virtual void setTransformIndex(int index);
    virtual void toXml(AttributeWriter e) const = 0;
    virtual bool fromXml(const QDomElement& e) = 0;
    virtual QAction* createMenuAction(QMenu* menu, const QIcon& icon, const QString& text, bool on,
                                      QActionGroup* group, const QVariant& data);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The main view's zoom changed: an item whose picking band follows it has a new extent.
    virtual void mainViewScaleChanged() {}

public Q_SLOTS:
    void forceSelection();
    void forceSelectionNoMove();
    virtual bool computeMesures(void* params);
    virtual QRectF itemRectF(void* params);
    virtual void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params);
    virtual void fixupForSceneChange(const QRectF& rect, void* params);
    virtual void videoStarted(void* sender, cameraInfos* infos);
    virtual void videoStopped(void* sender);

Q_SIGNALS:
    void mesureChangedSTART(void* item);
    void mesureChangedEND(void* item);
    void mesureChanged(void* item);
    void imageChanged(QString name, bool state);
    void itemChanged(void* item, QString what, void* data);
    void transformIndex(void* item, int code, bool replace = false);
    void transformFinished(void* item, void* data);
    void objectDeleted(void* params, QString type, quint32 guid);

protected Q_SLOTS:
    virtual void pressPoint(const QPointF& p);
    virtual void releasePoint(const QPointF& p);
    virtual void updatePoint(const QPointF& p);
    virtual void initRotationReferencePoint(const QPointF& p);
    virtual void validRotationReferencePoint(const QPointF& p);

protected:
    static constexpr int MesuresCount = 12;

    virtual void rotate(double angle);
    virtual QTransform makeRotation(double angle, const QPointF& centre);
    virtual QTransform makeRotation(double angle, const QRectF& rect);
    // A frame in `frame`'s coordinates goes from `before` to `after` by a drag of the handgrip at
    // position `handgripId`: the shift of the item's position that keeps the corner the drag does
    // not move where it is in the scene under the committed turn. The top edge's handgrip (1)
    // keeps the bottom-left corner, the left edge's (3) the top-right, the others the top-left.
    QPointF keptCornerShift(const QGraphicsItem* frame, const QRectF& before, const QRectF& after,
                            int handgripId);
    // A rotation handgrip was dragged to p: the item turns about the centre of what `outline`
    // covers in the scene, by the angle dragged from the turn's start point.
    void turnByHandgrip(const HoverEventItem* handgrip, const QPointF& p, const QGraphicsItem* outline);
    virtual QPainterPath createPath(QRectF rect);
    virtual void commonPaintCentroidText(QPainter* painter);
    virtual void commonUpdateText();
    virtual void commonWriteXML(AttributeWriter e) const;
    // What every stored element starts with: "guidname", "locked", "generated" and "textuse".
    void writeIdentityXML(AttributeWriter e) const;
    void readIdentityXML(const QDomElement& e);
    // A pen as "color", "width" and "style"; read back solid, with round caps and joins.
    static void writePenXML(AttributeWriter e, const QPen& pen);
    static QPen readPenXML(const QDomElement& e);
    virtual void commonReadXML(const QDomElement& e);
    virtual void commonPostReadXML();
    // The stored form of an item kept as a box, read in two steps around what each item reads
    // between them: the common attributes, the committed angle ("rotation") and the two points as
    // the corners of the stored "rect", which is answered; then the position ("pos") and the pen,
    // an empty brush and the font applied again.
    QRectF readStoredBox(const QDomElement& e);
    void placeAsStored(const QDomElement& e);
    virtual void commonMesuresWriteXML(AttributeWriter e) const;
    virtual void commonMesuresReadXML(const QDomElement& e);
    virtual void setupCentroidHandgrip();
    virtual void showHandgripCentroid();
    virtual void hideHandgripCentroid();
    virtual void showHandgrips();
    virtual void hideHandgrips();
    virtual void updateHandgrips();
    virtual void lockunlockHandgrips(bool lock);
    // The lock flag, passed to each handgrip alone: whether a handgrip can be moved stays as it is.
    void lockHandgripsAlone(bool lock);
    // Gives the item an identity distinct from every other live item.
    virtual void computeGUID(const QString& name, int id);
    // What every concrete item's constructor does first: its category and type name, an identity
    // (computeGUID), and, when that left no GUID name, the type name followed by the id.
    void setIdentity(quint32 subType, const QString& type, int id);
    // What clone does in every concrete item: a new T (no parent, identifier id) with this item's
    // data.
    template <typename T>
    AbstractBaseItem* cloneAs(int id)
    {
        auto* copy = new T(nullptr, id, nullptr);
        copyDataTo(copy);
        return copy;
    }

    QString mesureIndexToName(int i, double v);
    QString formatTextMesure(int i);
    QString formatTextMesureP(int i);
    double distancePointToLine(const QPointF& p, const QPointF& a, const QPointF& b);
    void insertPoint(int i, const QPointF& p, QList<QPointF>& points);
    void deletePoint(int i, QList<QPointF>& points);
    bool isPointSelected(const QPointF& p, QList<QPointF>& points, int& index, double tolerance);
    bool createPointIfNeeded(const QPointF& p, QList<QPointF>& points, bool closed);

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

    typModeEdition m_modeEdition = FinishedToolStays;
    QList<QPointF> m_points;
    QList<HoverEventItem*> m_handgrips;
    HoverEventItem* m_centroidHandgrip = nullptr;
    QPointF m_centroidPoint;
    QPointF m_refRotationPoint;
    double m_currentRotation = 0;
    double m_rotation = 0;
    double m_relativeRotation = 0;
    double m_currentSx = 0;
    double m_currentSy = 0;
    double m_radius1 = 0;
    double m_radius2 = 0;
    QPen m_penCentroidText;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QFont m_font2;
    QString m_type;
    QString m_guidName;
    quint32 m_subType = 0;
    quint32 m_guid = 0;
    int m_mesureIndex = Mesure::Centroid;
    int m_transformIndex = 0;
    bool m_creationStarted = false;
    bool m_previewed = false;
    bool m_constrained = false;
    bool m_locked = false;
    bool m_internalLock = false;
    bool m_generated = false;
    bool m_textUsage = true;
    QString m_linkName;
    SimpleTextItem* m_label = nullptr;
    // Calibration context.
    QString m_unitName = QStringLiteral("mm");
    QString m_unitName2;
    int m_decimals = 2;
    int m_unit = 1; // Types::UnitsOfLength, millimetre
    double m_calibrationFactor = 1.0; // calibrated units per pixel
    double m_circleRadius = 0;
    double m_pixelsPerMM = 0;
    double m_screenDpi = 72.0;
    int m_sceneWidth = 0;
    int m_sceneHeight = 0;
    // Measure values, calibrated and in pixels.
    double m_mesures[MesuresCount] = {};
    double m_mesuresP[MesuresCount] = {};
    QList<QPointF> m_constructedPoints;
    AbstractScene* m_linkScene = nullptr;
};
