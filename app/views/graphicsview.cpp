#include "graphicsview.h"

#include "framework/abstractscene.h"
#include "scene/mesurescene.h"
#include "scene/scenehost.h"
#include "widgora/panwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int ItemCacheLimitKB = 64 * 1024;

Qt::ScrollBarPolicy scrollBarPolicy(bool shown)
{
    return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

} // namespace

GraphicsView::GraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
    m_cornerButton = new QToolButton(this);
    m_cornerButton->setIcon(QIcon(QStringLiteral(":/videodisplay.png")));
    setCornerWidget(m_cornerButton);
    // The button sits on the viewport's bottom-right corner, where panning() opens the pop-up;
    // the held button then drags the region at once.
    connect(m_cornerButton, &QToolButton::pressed, this, qOverload<>(&GraphicsView::panning));

    const bool shown = hostOfScene(scene())->scrollBarOption() != 0;
    setHorizontalScrollBarPolicy(scrollBarPolicy(shown));
    setVerticalScrollBarPolicy(scrollBarPolicy(shown));

    setContentsMargins(1, 1, 1, 1);
    setMouseTracking(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // drawBackground fills what the underlay leaves uncovered: the viewport does not clear itself
    // first, which under each camera frame was a whole-frame fill painted over at once.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Item labels and handgrips are drawn from the pixmap cache. A drawing of a thousand items
    // outgrows Qt's 10 MB, and an overflowing cache draws and stores every label again on each
    // video frame.
    if (QPixmapCache::cacheLimit() < ItemCacheLimitKB)
        QPixmapCache::setCacheLimit(ItemCacheLimitKB);
    centerOn(m_centerPoint);
}

QString GraphicsView::mousePositionText(const QPointF& pos)
{
    return QStringLiteral("X:") + QString::number(pos.x(), 'g', 6) + QStringLiteral(" Y:")
        + QString::number(pos.y(), 'g', 6);
}

QRect GraphicsView::panRegion(double scale, int hScroll, int vScroll, const QSize& viewport)
{
    float s = float(scale);
    // A scale that is not positive would give no region at all; read it as 1.
    if (!(s > 0.0f))
        s = 1.0f;
    const int left = int(float(hScroll) / s);
    const int top = int(float(vScroll) / s);
    const int right = left + int(float(viewport.width()) / s) - 1;
    const int bottom = top + int(float(viewport.height()) / s) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void GraphicsView::setScrollBars()
{
    const bool shown = !m_scrollBarsHidden && hostOfScene(scene())->scrollBarOption() != 0;
    setHorizontalScrollBarPolicy(scrollBarPolicy(shown));
    setVerticalScrollBarPolicy(scrollBarPolicy(shown));
}

void GraphicsView::scaleBy(double factor)
{
    scale(factor, factor);
    emit scaleChanged(currentScale());
}

void GraphicsView::zoom(double factor)
{
    scaleBy(factor);
}

void GraphicsView::zoomPlus()
{
    scaleBy(kZoomStep);
}

void GraphicsView::zoomMinus()
{
    scaleBy(kZoomOutStep);
}

void GraphicsView::fitScale()
{
    if (!scene())
        return;
    m_centerPoint = ViewZoom::fitWholeScene(this);
    emit scaleChanged(currentScale());
}

void GraphicsView::resetScale()
{
    if (!scene())
        return;
    m_centerPoint = ViewZoom::resetToOne(this);
    emit scaleChanged(currentScale());
}

void GraphicsView::setCenter(QPointF position)
{
    m_centerPoint = position;
    centerOn(m_centerPoint);
}

QPointF GraphicsView::getCenter()
{
    return m_centerPoint;
}

QRectF GraphicsView::updateSceneRect(QRectF rect, double multiplier)
{
    QRectF r = rect;
    if (m_workshopMode) {
        const double dx = multiplier * rect.width();
        const double dy = multiplier * rect.height();
        r = rect.adjusted(-dx, -dy, dx, dy);
    }
    setSceneRect(r);
    // The picture stays in the middle, not the margin around it.
    if (scene())
        m_centerPoint = scene()->sceneRect().center();
    centerOn(m_centerPoint);
    m_cornerButton->setEnabled(!m_workshopMode);
    return r;
}

// The scene point at the centre of the viewport, in whole viewport pixels.
bool GraphicsView::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        emit mouseMoved(QPointF(0, 0));
    return QGraphicsView::event(event);
}

void GraphicsView::mousePressEvent(QMouseEvent* event)
{
    emit viewMouseClick(mapToScene(event->position().toPoint()));
    QGraphicsView::mousePressEvent(event);
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(Qt::CrossCursor);
    const QPointF p = mapToScene(event->position().toPoint());
    emit mouseMoved(p);
    emit viewMouseMoved(p);
    m_centerPoint = ViewZoom::viewportCentre(this);
    emit mousePositionShown(mousePositionText(p));
    QGraphicsView::mouseMoveEvent(event);
}

void GraphicsView::wheelEvent(QWheelEvent* event)
{
    // Touchpads and tilt wheels send sideways-only events all the time: they must not zoom.
    if (event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    m_centerPoint = ViewZoom::zoomAboutMouse(this, event, [this](double f) { scaleBy(f); });
    centerOn(m_centerPoint);
    // Items under the mouse still get the wheel, but the view's own handling would scroll by a
    // few lines and carry the point away from under the mouse.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    QGraphicsView::wheelEvent(event);
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

void GraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    QRegion uncovered(viewport()->rect());
    const auto* s = qobject_cast<const MesureScene*>(scene());
    if (s && transform().type() <= QTransform::TxScale) {
        const QRectF cover = viewportTransform().mapRect(s->opaqueUnderlayRect());
        // Whole viewport pixels inside the picture, less one at each edge: a scaled picture's edge
        // pixels are blended with what lies under them.
        const QRect inner(QPoint(int(std::ceil(cover.left())) + 1, int(std::ceil(cover.top())) + 1),
                          QPoint(int(std::floor(cover.right())) - 2, int(std::floor(cover.bottom())) - 2));
        if (!cover.isEmpty() && inner.isValid())
            uncovered -= inner;
    }
    // What shows behind the viewport: its own background, or where a style sheet makes that
    // transparent (the main window's does), that of the first widget under it that is opaque.
    // The viewport is not cleared, so a transparent fill would leave the last frame's pixels.
    QBrush brush = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QWidget* under = viewport()->parentWidget(); !brush.isOpaque() && under; under = under->parentWidget())
        brush = under->palette().brush(under->backgroundRole());
    if (!brush.isOpaque()) {
        QColor window = viewport()->palette().color(QPalette::Window);
        window.setAlpha(255);
        brush = QBrush(window);
    }
    painter->save();
    painter->resetTransform();
    for (const QRect& r : uncovered)
        painter->fillRect(r, brush);
    painter->restore();
    QGraphicsView::drawBackground(painter, rect);
}

void GraphicsView::resizeEvent(QResizeEvent* event)
{
    const int oldHeight = event->oldSize().height();
    if (oldHeight > 0) {
        const double r = double(event->size().height()) / oldHeight;
        if (r > 0)
            scaleBy(r);
    }
    centerOn(m_centerPoint);
    QGraphicsView::resizeEvent(event);
}

void GraphicsView::paintEvent(QPaintEvent* event)
{
    QGraphicsView::paintEvent(event);
}

void GraphicsView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) {
        event->ignore();
        return;
    }
    const QFileInfo info(mime->urls().constFirst().toLocalFile());
    if (!info.exists() || !info.isFile()) {
        event->ignore();
        return;
    }
    // A DXF overlay goes over live video; anything else would replace the live picture.
    if (info.suffix().toLower() != QLatin1String("dxf")) {
        const auto* s = qobject_cast<AbstractScene*>(scene());
        if ((s && s->videoRunning()) || hostOfScene(scene())->cameraActive()) {
            event->ignore();
            return;
        }
    }
    event->acceptProposedAction();
}

void GraphicsView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void GraphicsView::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return;
    emit fileDropped(mime->urls().constFirst().toLocalFile());
}

bool GraphicsView::openPan()
{
    if (m_workshopMode)
        return false;
    auto* pan = new PanWidget(this, Qt::Popup);
    m_panWidget = pan;

    QImage underlay;
    if (auto* s = qobject_cast<AbstractScene*>(scene()))
        underlay = s->getUnderlayImage();
    pan->setImage(&underlay, kPanWidth, kPanHeight);
    pan->setRegionSelection(panRegion(hostOfScene(scene())->currentScale(), horizontalScrollBar()->value(),
                                      verticalScrollBar()->value(), maximumViewportSize()));
    pan->setMouseFocus();
    connect(pan, &PanWidget::signalSelectionMoved, this, &GraphicsView::PanSelectionMoved);
    return true;
}

void GraphicsView::panning(QPoint pos)
{
    if (!openPan())
        return;
    m_panWidget->popup(pos);
}

void GraphicsView::panning()
{
    if (!openPan())
        return;
    const QWidget* vp = viewport();
    const QPoint p = vp->mapToGlobal(QPoint(0, 0)) + QPoint(vp->width(), vp->height());
    m_panWidget->popup(p - QPoint(m_panWidget->width() / 2, m_panWidget->height() / 2));
}

void GraphicsView::PanSelectionMoved(QRect gotopos, bool released)
{
    const double s = hostOfScene(scene())->currentScale();
    horizontalScrollBar()->setValue(int(gotopos.x() * s));
    verticalScrollBar()->setValue(int(gotopos.y() * s));
    if (released && m_panWidget) {
        PanWidget* pan = m_panWidget;
        m_panWidget = nullptr;
        pan->close();
        // The pop-up is still inside its own release handler.
        pan->deleteLater();
    }
}
