/*
 * Puts a dialog around a customgraphicsview that shows the scene it is given. The zoom buttons and
 * the leading view's click and move signals go straight to that view's slots, while the select and
 * lock buttons and the attach combo box pass through the dialog's own slots. The attach mode, the
 * lock and the video state live in the view, not here. The select button changes nothing in this
 * dialog: it is passed on as a signal.
 */
#include "alternateview.h"
#include "ui_alternateview.h"

#include "camerainfos.h"
#include "scene/scenehost.h"

#include <QGraphicsScene>

alternateView::alternateView(QWidget* parent, QObject* mainView, QGraphicsScene* scene)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::SecondView>())
    , m_mainView(mainView)
    , m_scene(scene)
{
    m_ui->setupUi(this);

    // CustomizeWindowHint switches off the default title bar hints, so the cleared bits for the
    // system menu, minimize, maximize and help buttons stay cleared.
    setWindowFlags((windowFlags()
                    & ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                        | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint))
                   | Qt::CustomizeWindowHint);
    setMouseTracking(false);

    customgraphicsview* view = m_ui->graphicsView;
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setScene(m_scene);

    // Before the connections, so that building the dialog does not report a choice.
    m_ui->comboBoxATTACHMODE->setCurrentIndex(view->getAttachMode());

    connect(m_ui->toolButtonFULL, &QToolButton::pressed, view, &customgraphicsview::resetScale);
    connect(m_ui->toolButtonFITIN, &QToolButton::pressed, view, &customgraphicsview::fitScale);
    connect(m_ui->toolButtonZOOMPLUS, &QToolButton::pressed, view, &customgraphicsview::zoomPlus);
    connect(m_ui->toolButtonZOOMMINUS, &QToolButton::pressed, view, &customgraphicsview::zoomMinus);
    connect(m_ui->toolButtonSELECT, &QToolButton::pressed, this, &alternateView::setSelect);
    connect(m_ui->toolButtonLOCK, &QToolButton::pressed, this, &alternateView::opLock);
    connect(m_ui->comboBoxATTACHMODE, &QComboBox::currentIndexChanged, this, &alternateView::opAttaching);
    // By name: any object with the main view's two signals can lead.
    if (mainView) {
        connect(mainView, SIGNAL(viewMouseClick(QPointF)), view, SLOT(MouseClick(QPointF)));
        connect(mainView, SIGNAL(viewMouseMoved(QPointF)), view, SLOT(MouseMove(QPointF)));
    }

    m_ui->toolButtonVisibility->setEnabled(false);
}

alternateView::~alternateView() = default;

customgraphicsview* alternateView::graphicsView() const
{
    return m_ui->graphicsView;
}

// The combo box index arrives here as the mode, so its entries must stand in the order of
// AttachMode: index 2 makes the view follow clicks and moves.
void alternateView::opAttaching(int mode)
{
    m_ui->graphicsView->setAttachMode(mode);
}

void alternateView::resetScale()
{
    m_ui->graphicsView->resetScale();
}

void alternateView::setSelect()
{
    emit selectToolRequested();
}

void alternateView::opLock()
{
    m_ui->graphicsView->setLocked(!m_ui->graphicsView->isLocked());
}

void alternateView::setScrollBars()
{
    m_ui->graphicsView->setScrollBars();
}

// Only the running flag is passed on: together with the lock it stops MouseMove() from centring
// the view.
void alternateView::videoStarted(void* sender, cameraInfos* infos)
{
    Q_UNUSED(sender)
    Q_UNUSED(infos)
    m_ui->graphicsView->setVideoRunning(true);
}

void alternateView::videoStopped(void* sender)
{
    Q_UNUSED(sender)
    m_ui->graphicsView->setVideoRunning(false);
}
