#pragma once

#include "frameditem.h"

class QMenu;
class drawingField_impl;
class drawingImage;

// A DXF drawing laid over the image, fitted to the calibration: a millimetre of the drawing
// covers the calibration's pixels per millimetre. The frame can be moved, resized and turned;
// the drawing can be recoloured, its layers switched, and a flattened picture of it saved.
// Layer colours belong to this item's own drawing: a preview never recolours the overlay.
class DXFItem : public FramedItem
{
    Q_OBJECT

public:
    explicit DXFItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~DXFItem() override;

    AbstractBaseItem* clone(int id) override;
    void setPen(const QPen& pen) override;
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString fileName() const { return m_fileName; }
    bool isLoaded() const { return m_loaded; }
    // Why the last file did not open (empty when it did).
    QString errorString() const { return m_error; }
    // The drawing's layers: count, name, shown.
    int layerCount() const;
    QString layerName(int index) const;
    bool layerOn(int index) const;
    QColor layerColor(int index) const;

    // The context menu ("Adjust Color" ... "AutoAdjust Units...") and the layer menu, filled and
    // applied apart so that choices test without opening a menu.
    void fillContextMenu(QMenu* menu);
    void applyContextChoice(int data);
    void fillLayerMenu(QMenu* menu);
    void applyLayerChoice(int data);

public Q_SLOTS:
    void DXFsetup(QString unused, void* params);
    QImage getFlattenQImage();
    // False when nothing was saved (a cancelled dialog, an unwritable file).
    [[nodiscard]] bool saveFlattenQImage(QString filename, bool bAuto);
    [[nodiscard]] bool saveFlattenQImage(QString filename);
    double getDXF_nWidth();
    double getDXF_nHeight();
    double getDXF_Scale();
    void update2Scene(QRectF rect);
    void updateReset();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The file name the operator picks for a snapshot; empty when cancelled.
    QString askImageName();
    void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) override;
    void fit(double targetWidth, double targetHeight);
    void rescale(const QRectF& rect);
    void clearRotation();
    void drawInto(QPainter* painter);
    QRectF sceneRectOrFrame() const;

    drawingField_impl* m_drawingField = nullptr;
    drawingImage* m_drawingImage = nullptr;
    QPointF m_extentMax;
    QPointF m_extentMin;
    double m_drawingScale = 0;
    QString m_fileName;
    bool m_loaded = false;
    QString m_error;
    static int s_saveCounter;
};
