/*
 * Recolours the segments a lasso finds in the scene's picture. Entering the tab takes the underlay
 * as the working image and turns the lasso on; ItemChanged then receives the segment colours and a
 * map whose pixels carry them. A double click or UnColor uses the map as a key to repaint the
 * matching pixels of the working image, which goes back to the scene. List rows and m_colours are
 * filled and cleared together, so a row is an index into the colours. Leaving the tab restores the
 * host's edition mode.
 */
#include "toolbarwshade.h"

#include "processhost.h"

#include "conversion/colorkeys.h"
#include "framework/abstractbaseitem.h"
#include "framework/itemfactory.h"
#include "scene/askoperator.h"
#include "scene/mesurescene.h"
#include "detections/segmentation.h"

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QPixmap>

#include <utility>

namespace {

ToolBarWShade::AskColourHandler& askColourHandler()
{
    static ToolBarWShade::AskColourHandler handler;
    return handler;
}

// An installed handler answers in place of the dialog. Cancelling the dialog gives an invalid
// colour, which iDoubleClicked checks for.
QColor askColour(const QColor& current, QWidget* parent)
{
    if (askColourHandler())
        return askColourHandler()(current, parent);
    return QColorDialog::getColor(current, parent);
}

} // namespace

void ToolBarWShade::setAskColourHandler(AskColourHandler handler)
{
    askColourHandler() = std::move(handler);
}

// Builds the panel without scene or host: scene() is checked before each use here, and givenOrOwn
// supplies the host.
ToolBarWShade::ToolBarWShade(QWidget* parent)
    : ToolBarWShade(parent, -1, nullptr, nullptr, nullptr)
{
}

ToolBarWShade::ToolBarWShade(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene, ProcessHost* host)
    : DockToolBar(tr("WShed"), parent)
    , DockPage(pageIndex, view, scene)
{
    // The host comes first because the edition mode is read from it just below.
    m_host = givenOrOwn(host, m_ownHost);
    setupUi(this);
    // Read here as well as on entering the tab, so onUnSelectedFromTab has a real mode to restore
    // even if the tab was never entered.
    m_savedEditionMode = m_host->toolEditionMode();
    setMovable(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    setViewButtonTips(this);
    toolButtonKEYBOARD->setToolTip(tr("Keyboard"));
    toolButtonKEYBOARD->setEnabled(false);

    toolButtonTOOLS->setToolTip(tr("PolyLasso"));
    toolButtonPYRSEG->setToolTip(tr("AutoSegment"));
    toolButtonDELETE->setToolTip(tr("Delete"));
    toolButtonREFRESH->setToolTip(tr("Refresh"));
    toolButtonUNCOLOR->setToolTip(tr("UnColor"));
    connect(toolButtonTOOLS, &QToolButton::pressed, this, &ToolBarWShade::opLasso);
    connect(toolButtonPYRSEG, &QToolButton::pressed, this, &ToolBarWShade::opPyrSeg);
    connect(toolButtonDELETE, &QToolButton::pressed, this, &ToolBarWShade::opDelete);
    connect(toolButtonREFRESH, &QToolButton::pressed, this, &ToolBarWShade::opRefresh);
    connect(toolButtonUNCOLOR, &QToolButton::pressed, this, &ToolBarWShade::opEdit);
    toolButtonTOOLS->setIcon(QIcon(getIconFor(QStringLiteral("LassoItem"))));
    // UnColor needs segments to work on; ItemChanged enables it when colours arrive.
    toolButtonUNCOLOR->setEnabled(false);

    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidget->setAcceptDrops(false);
    listWidget->setMinimumSize(120, 48);
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &ToolBarWShade::iDoubleClicked);
}

ToolBarWShade::~ToolBarWShade() = default;

// The aspect ratio is kept, so a 640 x 480 picture in a 100 x 100 label becomes 100 x 75. A null
// image empties the label.
void ToolBarWShade::thumbnail(QLabel* label, const QImage& image, QSize size)
{
    if (image.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// The segment map is not emptied, so segmentsUsable may still pass afterwards; it is the empty
// colour list that makes iDoubleClicked stop.
void ToolBarWShade::clearSegments()
{
    listWidget->clear();
    m_colours.clear();
    // An empty list leaves nothing to mask: UnColor would blacken the picture itself.
    toolButtonUNCOLOR->setEnabled(false);
}

void ToolBarWShade::tellNoDetection()
{
    askOperator({QMessageBox::Information, tr("Tool"), tr("No Valid Detection"), QMessageBox::Ok,
                 QMessageBox::NoButton});
}

// Guards the pixel loops of iDoubleClicked and opEdit, and tells the operator when it refuses.
// Before the first lasso the map is a null image of depth 0, so it fails here too.
bool ToolBarWShade::segmentsUsable()
{
    // A map of another size would be walked past the working image's end.
    if (m_working.depth() / 8 != 4 || m_segmentMap.depth() != 32 || m_segmentMap.size() != m_working.size()) {
        tellNoDetection();
        return false;
    }
    return true;
}

void ToolBarWShade::tabSelectionChanged(int index)
{
    enterOrLeave(index);
}

void ToolBarWShade::onSelectedFromTab()
{
    // Saved before the next line replaces it, and anew at each entry, since the mode may have
    // changed while another page was open.
    m_savedEditionMode = m_host->toolEditionMode();
    m_host->setToolEditionMode(AbstractBaseItem::FinishedToolStays);
    if (scene())
        m_working = scene()->getUnderlayImage();
    thumbnail(label1, m_working, label1->size());
    // Until a segment map arrives the second label shows the plain working image.
    thumbnail(label2, m_working, label1->size());
    // opEdit switches these buttons off; entering the tab again brings them back.
    toggleButtonState(true);
    if (scene()) {
        scene()->SetSelect(QStringLiteral("LassoItem"), 0);
        scene()->setModified();
    }
}

void ToolBarWShade::onUnSelectedFromTab()
{
    m_host->setToolEditionMode(m_savedEditionMode);
    clearSegments();
    label2->clear();
    if (scene()) {
        scene()->SceneClearLasso();
        scene()->SetSelect(QStringLiteral("Select"), 0);
    }
}

// Turns the lasso on again after the scene has gone back to "Select", as it does when no segment
// is found.
void ToolBarWShade::opLasso()
{
    if (!scene())
        return;
    scene()->SetSelect(QStringLiteral("LassoItem"), 0);
    scene()->setModified();
}

// The text in what decides the type behind result: a list of QColor for the colours, a QImage for
// the map. The casts are unchecked, so the sender must keep to this pairing. Other texts are
// ignored.
void ToolBarWShade::ItemChanged(void*, QString what, void* result)
{
    if (what == QLatin1String("LASSO_COLORS")) {
        clearSegments();
        const auto* colours = static_cast<const QList<QColor>*>(result);
        if (!colours)
            return;
        for (qsizetype i = 0; i < colours->size(); ++i) {
            QPixmap swatch(48, 48);
            swatch.fill(colours->at(i));
            // Giving the list widget as parent both appends the item and makes the widget its
            // owner. The label is the row number, counted from 0.
            new QListWidgetItem(QIcon(swatch), QString::number(i), listWidget);
            m_colours.append(colours->at(i));
        }
        toolButtonUNCOLOR->setEnabled(!m_colours.isEmpty());
    } else if (what == QLatin1String("LASSO_IMAGEABS")) {
        // A deep copy, so the map does not depend on the sender's image after this call. A null
        // result keeps the previous map.
        if (const auto* image = static_cast<const QImage*>(result))
            m_segmentMap = image->copy();
        thumbnail(label2, m_segmentMap, label2->size());
    } else if (what == QLatin1String("LASSO_NONE")) {
        tellNoDetection();
        if (scene()) {
            scene()->SceneClearLasso();
            scene()->SetSelect(QStringLiteral("Select"), 0);
        }
    }
}

void ToolBarWShade::iDoubleClicked(QListWidgetItem*)
{
    if (!segmentsUsable())
        return;
    // The row is -1 when there is no current item and is then taken as 0. With an empty list the
    // next check, 0 >= 0, ends the call.
    int row = listWidget->currentIndex().row();
    if (row < 0)
        row = 0;
    if (row >= m_colours.size())
        return;
    const QColor segment = m_colours.at(row);
    const QColor chosen = askColour(segment, this);
    // Cancelled: an invalid colour would paint the segment opaque black.
    if (!chosen.isValid())
        return;
    // The key is looked up in the map, which is not changed, and m_colours keeps the segment's
    // first colour. A segment found as red and painted green can thus be painted blue next: the
    // map still says red.
    replaceCOLORKEY32(m_working.bits(), m_segmentMap.constBits(), int(m_working.bytesPerLine()),
                      int(m_segmentMap.bytesPerLine()), m_segmentMap.width(), m_segmentMap.height(), 0, 0, 0, 0,
                      segment.rgb(), chosen.rgb());
    if (scene())
        scene()->setUnderlayImage(&m_working, QPointF(0, 0));
}

// Turns the working image into a mask: the segments become white and the rest black.
void ToolBarWShade::opEdit()
{
    if (!segmentsUsable())
        return;
    const quint32 white = QColor(Qt::white).rgb();
    // The map is only read, so painting one segment cannot disturb the match of the next.
    for (const QColor& colour : std::as_const(m_colours))
        replaceCOLORKEY32(m_working.bits(), m_segmentMap.constBits(), int(m_working.bytesPerLine()),
                          int(m_segmentMap.bytesPerLine()), m_segmentMap.width(), m_segmentMap.height(), 0, 0, 0,
                          0, colour.rgb(), white);
    // Here the working image is its own key: a pixel just painted white stays, while a grey one
    // outside the segments becomes black.
    forceColorCOLORKEY32(m_working.bits(), m_working.constBits(), int(m_working.bytesPerLine()),
                         int(m_working.bytesPerLine()), m_segmentMap.width(), m_segmentMap.height(), 0, 0, 0, 0,
                         white, QColor(Qt::black).rgb());
    if (scene())
        scene()->setUnderlayImage(&m_working, QPointF(0, 0));
    clearSegments();
    label2->clear();
    toggleButtonState(false);
}

void ToolBarWShade::opPyrSeg()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (scene())
        scene()->SceneClearLasso();
    clearSegments();
    // Segmentation runs on a copy and m_working keeps the picture from before it, which opDelete
    // can put back.
    QImage copy = m_working.copy();
    const ProcessHost::DetectionLimits limits = m_host->detectionLimits();
    PyrMeanSeg(copy, limits.meanSPColors, limits.meanSRColors, limits.meanLVColors);
    if (scene())
        scene()->setUnderlayImage(&copy, QPointF(0, 0));
    thumbnail(label2, copy, label2->size());
    // Tells opRefresh to take the picture now in the scene as it is, without putting m_working
    // back first.
    m_segmented = true;
    // A new underlay returns the scene to "Select", which may have taken the wait cursor away.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Drops the lasso and its segments and shows m_working again. Colours already painted by
// iDoubleClicked or opEdit are part of m_working and stay.
void ToolBarWShade::opDelete()
{
    if (scene())
        scene()->SceneClearLasso();
    clearSegments();
    if (scene())
        scene()->setUnderlayImage(&m_working, QPointF(0, 0));
}

void ToolBarWShade::opRefresh()
{
    // Has to come before the underlay is read: without a segmentation the scene first gets
    // m_working back, and that is what is then read.
    if (!m_segmented)
        opDelete();
    if (scene())
        m_working = scene()->getUnderlayImage();
    thumbnail(label1, m_working, label1->size());
    thumbnail(label2, m_working, label1->size());
    clearSegments();
}

// UnColor is left out because it follows the list of colours, not the state of the page.
void ToolBarWShade::toggleButtonState(bool enabled)
{
    for (QToolButton* button : {toolButtonTOOLS, toolButtonPYRSEG, toolButtonDELETE, toolButtonREFRESH})
        button->setEnabled(enabled);
}

// Every page of the selector offers these; nothing here reacts to them.
void ToolBarWShade::videoStarted(void*, cameraInfos*) {}
void ToolBarWShade::videoStopped(void*) {}
void ToolBarWShade::prepareSettings() {}
void ToolBarWShade::unprepareSettings() {}
void ToolBarWShade::updateUI() {}

void ToolBarWShade::contextMenuEvent(QContextMenuEvent* event)
{
    // With a target set, the event is handled there; otherwise accepting it keeps it from going on
    // to the parent widget.
    if (m_contextTarget)
        QCoreApplication::sendEvent(m_contextTarget, event);
    else
        event->accept();
}
