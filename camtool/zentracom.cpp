/*
 * Runs a toolbar window that controls a camera over a serial link with text commands such as
 * "FOCUS 120". Construction takes a port choice, builds the controls and, for a confirmed port,
 * opens the link, checks that the camera answers and loads its settings into the camera object and
 * the sliders. After that, control signals update the camera object and send commands, gated by
 * linkUp. A failure in command() or exchange() ends in linkLost(), which closes the link and
 * disables the controls; sends made directly on the link only warn and leave it open. Two
 * single-shot timers read zoom and focus back after a movement.
 */
#include "zentracom.h"

#include "cameraexchange.h"
#include "cameraprotocol.h"
#include "widgora/ctkpopupwidget.h"
#include "replyparse.h"
#include "system/serialports.h"
#include "ui_zentracom.h"
#include "zentracomport.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplashScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Cap on the position PostGetZoom stores: a reply of 30000 is kept as 24576.
constexpr qint32 zoomMax = 24576;
// Distance one press of the minus or plus button moves the focus, in slider units.
constexpr int focusStep = 10;
constexpr int splashAlignment = Qt::AlignBottom | Qt::AlignHCenter;

// Status text after a lost link; the specific reason goes into the label's tooltip.
const QString errorText = QStringLiteral("ERROR:Try to Restart Application");

void warningBox(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::warning(owner, title, text, QMessageBox::Ok);
}

// Shared by the windows of the process and never null: setAskOperator puts warningBox back when it
// is given a null pointer. Replacing it lets warnings be handled without a modal box.
Zentracom::AskOperator s_ask = warningBox;

// Joins keyword and number with one space, so "MEM_SAVE" and 2 give "MEM_SAVE 2".
QString withNumber(const char *keyword, qint32 n)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(keyword)).arg(n);
}

} // namespace

// Resources of a static library are registered by hand; outside any namespace, as the macro
// declares the registration function where it stands.
static void initResources()
{
    Q_INIT_RESOURCE(zentracom);
}

// Takes effect for the next warning in every window, since the handler is not kept per instance.
// Null restores the message box.
void Zentracom::setAskOperator(AskOperator ask)
{
    s_ask = ask ? ask : warningBox;
}

// Asks for the port before building anything. The dialog writes into choice through the pointer,
// and the inner scope destroys it before construct() runs. The result of exec() is not needed
// here, because construct() looks at choice.confirmed.
Zentracom::Zentracom(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    PortChoice choice;
    {
        selector dialog(&choice, SerialPorts::availablePorts(), zentracomPortSetup());
        dialog.exec();
    }
    construct(choice);
}

// Takes a ready port choice and shows no dialog; the rest of the set-up is the same.
Zentracom::Zentracom(const PortChoice &choice, QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    construct(choice);
}

// Shared by both constructors, and its order matters. setupUi must come before fillToolBar, which
// uses the form's tool bar; camera must exist before buildControls, which reads the light level
// from it; timers and controls must exist before sonyVisca, whose failure path stops and disables
// them.
void Zentracom::construct(const PortChoice &choice)
{
    initResources();
    ui = std::make_unique<Ui::ZentracomClass>();
    ui->setupUi(this);
    setWindowTitle(tr("Zentracom : optrix Tool"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    camera = std::make_unique<cameraInfos>();

    portName = choice.portName;
    portNumber = choice.portNumber;
    portLocation = choice.location;

    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint));

    // Started by sonyZoomStop. Starting a running timer restarts it, so another stop within the
    // second postpones the read and a single PostGetZoom follows the last one.
    zoomTimer = new QTimer(this);
    zoomTimer->setSingleShot(true);
    zoomTimer->setInterval(1000);
    connect(zoomTimer, &QTimer::timeout, this, &Zentracom::PostGetZoom);
    // Gives the autofocus run of sonyFocusOnePush six seconds before xPostGetFocus switches back
    // to manual focus.
    onePushTimer = new QTimer(this);
    onePushTimer->setSingleShot(true);
    onePushTimer->setInterval(6000);
    connect(onePushTimer, &QTimer::timeout, this, &Zentracom::xPostGetFocus);

    buildControls();
    fillToolBar();

    // Only a port the selector listed and the operator confirmed is opened; COM1 is a port like
    // any other.
    if (choice.confirmed && !portLocation.isEmpty())
        sonyVisca();
}

// Timers are stopped before the link is closed, so no delayed read can be started on a closed
// link.
Zentracom::~Zentracom()
{
    zoomTimer->stop();
    onePushTimer->stop();
    if (link.isOpen())
        link.closeLink();
}

// Both values are in milliseconds and replace the 1000 and 6000 set in construct().
void Zentracom::setDelays(int zoomReadMs, int onePushMs)
{
    zoomTimer->setInterval(zoomReadMs);
    onePushTimer->setInterval(onePushMs);
}

// Creates the controls and connects them; fillToolBar places them afterwards. The objects have the
// window or one of its children as parent, so Qt deletes them with it. Initial values are set
// before the signals are connected, so building the window sends no command.
void Zentracom::buildControls()
{
    exitAct = new QAction(QIcon(QStringLiteral(":/images/exit.png")), tr("Exit"), this);
    exitAct->setObjectName(QStringLiteral("exitAction"));
    exitAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    exitAct->setStatusTip(tr("Exit the module"));
    connect(exitAct, &QAction::triggered, this, &Zentracom::closeApp);
    // The window carries it so its shortcut works; no menu shows it.
    addAction(exitAct);
    closeAct = new QAction(QIcon(QStringLiteral(":/images/close.png")), tr("Close"), this);
    closeAct->setObjectName(QStringLiteral("closeAction"));
    closeAct->setStatusTip(tr("Close the module"));
    connect(closeAct, &QAction::triggered, this, &Zentracom::AppClose);
    addAction(closeAct);
    aboutAct = new QAction(QIcon(QStringLiteral(":/images/splash.png")), tr("&About"), this);
    aboutAct->setStatusTip(tr("About..."));
    connect(aboutAct, &QAction::triggered, this, &Zentracom::about);

    miscCombo = new QComboBox(this);
    miscCombo->setObjectName(QStringLiteral("miscCombo"));
    // The position of an entry is its meaning: miscCommands switches on the index, so reordering
    // or inserting entries requires the same change there.
    miscCombo->addItems({tr("none"), tr("ResetCAM"), tr("ReloadCAM"), tr("MemSave1"), tr("MemSave2"),
                         tr("MemSave3"), tr("MemLoad1"), tr("MemLoad2"), tr("MemLoad3")});
    miscCombo->setStatusTip(tr("Misc Commands"));
    miscCombo->setCurrentIndex(0);
    connect(miscCombo, &QComboBox::currentIndexChanged, this, &Zentracom::miscCommands);

    speedAct = new QAction(QIcon(QStringLiteral(":/images/speed.png")), tr("Speed"), this);
    speedAct->setObjectName(QStringLiteral("speedAction"));
    speedAct->setToolTip(tr("Zoom Speed"));
    speedBox = new QSpinBox(this);
    speedBox->setObjectName(QStringLiteral("speedBox"));
    speedBox->setRange(0, 7);
    speedBox->setSingleStep(1);
    speedBox->setValue(zoomSpeed);
    speedBox->setToolTip(tr("Zoom Speed"));
    connect(speedBox, &QSpinBox::valueChanged, this, &Zentracom::speedSpinBox);

    zoomInButton = new QToolButton(this);
    zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
    zoomInButton->setIcon(QIcon(QStringLiteral(":/images/zoomtele.png")));
    zoomInButton->setToolTip(QStringLiteral("Sony ZoomIn"));
    // Press and release form a pair: the zoom runs while the button is held, and the release sends
    // the stop that also clears zoomRunning.
    connect(zoomInButton, &QToolButton::pressed, this, &Zentracom::sonyZoomIn);
    connect(zoomInButton, &QToolButton::released, this, &Zentracom::sonyZoomStop);
    zoomOutButton = new QToolButton(this);
    zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
    zoomOutButton->setIcon(QIcon(QStringLiteral(":/images/zoomwide.png")));
    zoomOutButton->setToolTip(QStringLiteral("Sony ZoomOut"));
    connect(zoomOutButton, &QToolButton::pressed, this, &Zentracom::sonyZoomOut);
    connect(zoomOutButton, &QToolButton::released, this, &Zentracom::sonyZoomStop);

    focusSlider = new QSlider(Qt::Horizontal, this);
    focusSlider->setObjectName(QStringLiteral("focusSlider"));
    focusSlider->setRange(0, int(cameraInfos::focusMax));
    focusSlider->setMaximumWidth(96);
    focusSlider->setValue(int(cameraInfos::focusMax));
    // sliderReleased fires once at the end of a drag, so a drag sends one command rather than one
    // per step, and setValue() from code sends none. qOverload selects the setFocus without
    // arguments, which reads the slider itself.
    connect(focusSlider, &QSlider::sliderReleased, this, qOverload<>(&Zentracom::setFocus));

    onePushAct = new QAction(QIcon(QStringLiteral(":/images/visible.png")), tr("&Sony FocusOnePush"), this);
    onePushAct->setObjectName(QStringLiteral("onePushAction"));
    onePushAct->setToolTip(tr("Sony FocusOnePush..."));
    connect(onePushAct, &QAction::triggered, this, &Zentracom::sonyFocusOnePush);

    focusMinusButton = new QToolButton(this);
    focusMinusButton->setObjectName(QStringLiteral("focusMinusButton"));
    focusMinusButton->setText(QStringLiteral("-"));
    focusMinusButton->setToolTip(QStringLiteral("FocusStep-"));
    connect(focusMinusButton, &QToolButton::pressed, this, &Zentracom::sonyfocusMinus);
    focusPlusButton = new QToolButton(this);
    focusPlusButton->setObjectName(QStringLiteral("focusPlusButton"));
    focusPlusButton->setText(QStringLiteral("+"));
    focusPlusButton->setToolTip(QStringLiteral("FocusStep+"));
    connect(focusPlusButton, &QToolButton::pressed, this, &Zentracom::sonyfocusPlus);

    crossButton = new QToolButton(this);
    crossButton->setObjectName(QStringLiteral("crossButton"));
    crossButton->setIcon(QIcon(QStringLiteral(":/images/crosshair.png")));
    crossButton->setToolTip(QStringLiteral("Cross"));
    // Makes a right click emit customContextMenuRequested, which opens the cross menu, while a
    // left press toggles the cross.
    crossButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(crossButton, &QToolButton::pressed, this, &Zentracom::sonyCross);
    connect(crossButton, &QToolButton::customContextMenuRequested, this, &Zentracom::MenuCrossAction);

    const QIcon lightIcon(QStringLiteral(":/images/light.png"));
    lightButton = new QToolButton(this);
    lightButton->setObjectName(QStringLiteral("lightButton"));
    lightButton->setIcon(lightIcon);
    lightButton->setToolTip(QStringLiteral("Light"));

    lightPopup = new ctkPopupWidget(lightButton);
    lightPopup->setObjectName(QStringLiteral("lightPopup"));
    lightSwitch = new QToolButton(lightPopup);
    lightSwitch->setObjectName(QStringLiteral("lightSwitch"));
    lightSwitch->setIcon(lightIcon);
    lightSwitch->setToolTip(QStringLiteral("Light"));
    connect(lightSwitch, &QToolButton::pressed, this, &Zentracom::sonyLight);
    lightSlider = new QSlider(Qt::Horizontal, lightPopup);
    lightSlider->setObjectName(QStringLiteral("lightSlider"));
    lightSlider->setRange(1, 100);
    // Starts from the level in the camera object, which is why that object has to exist before the
    // controls.
    lightSlider->setValue(camera->values[cameraInfos::LightLevel]);
    connect(lightSlider, &QSlider::sliderReleased, this, &Zentracom::setLight);
    auto *lightLayout = new QGridLayout(lightPopup);
    lightLayout->addWidget(lightSwitch, 0, 0);
    lightLayout->addWidget(lightSlider, 0, 1);
    lightPopup->setOrientation(Qt::Horizontal);
    lightPopup->adjustSize();
    lightPopup->setEffectDuration(0);
    lightPopup->setAutoShow(true);
    lightPopup->setAutoHide(true);

    const QIcon contrastIcon(QStringLiteral(":/images/image.png"));
    contrastButton = new QToolButton(this);
    contrastButton->setObjectName(QStringLiteral("contrastButton"));
    contrastButton->setIcon(contrastIcon);
    contrastButton->setToolTip(QStringLiteral("XTend"));
    connect(contrastButton, &QToolButton::pressed, this, &Zentracom::setContrastMode);

    contrastPopup = new ctkPopupWidget(contrastButton);
    contrastPopup->setObjectName(QStringLiteral("contrastPopup"));
    exposureButton = new QToolButton(contrastPopup);
    exposureButton->setObjectName(QStringLiteral("exposureButton"));
    exposureButton->setIcon(contrastIcon);
    exposureButton->setToolTip(QStringLiteral("XTend"));
    connect(exposureButton, &QToolButton::pressed, this, &Zentracom::setExposureMode);
    irisLabel = new QLabel(tr("Iris "), contrastPopup);
    brightLabel = new QLabel(tr("Bright "), contrastPopup);
    gainLabel = new QLabel(tr("Gain "), contrastPopup);
    // Builds a slider owned by the contrast pop-up. The range is set before the value, because
    // QSlider clamps a value to the range it has at that moment.
    const auto makeSlider = [this](const char *name, int low, int high, int value) {
        auto *slider = new QSlider(Qt::Horizontal, contrastPopup);
        slider->setObjectName(QLatin1String(name));
        slider->setRange(low, high);
        slider->setValue(value);
        return slider;
    };
    irisSlider = makeSlider("irisSlider", 5, 7, 5);
    brightSlider = makeSlider("brightSlider", 0, 14, 0);
    gainSlider = makeSlider("gainSlider", 0, 14, 0);
    connect(irisSlider, &QSlider::sliderReleased, this, &Zentracom::setIris);
    connect(brightSlider, &QSlider::sliderReleased, this, &Zentracom::setBright);
    connect(gainSlider, &QSlider::sliderReleased, this, &Zentracom::setGain);
    auto *contrastLayout = new QGridLayout(contrastPopup);
    contrastLayout->addWidget(exposureButton, 0, 0);
    contrastLayout->addWidget(irisLabel, 0, 1);
    contrastLayout->addWidget(irisSlider, 0, 2);
    contrastLayout->addWidget(brightLabel, 0, 3);
    contrastLayout->addWidget(brightSlider, 0, 4);
    contrastLayout->addWidget(gainLabel, 0, 5);
    contrastLayout->addWidget(gainSlider, 0, 6);
    contrastPopup->setOrientation(Qt::Horizontal);
    contrastPopup->adjustSize();
    contrastPopup->setEffectDuration(0);
    contrastPopup->setAutoShow(true);
    contrastPopup->setAutoHide(true);

    overviewAct = new QAction(QIcon(QStringLiteral(":/images/videodisplay.png")), tr("Overview"), this);
    overviewAct->setObjectName(QStringLiteral("overviewAction"));
    overviewAct->setToolTip(tr("Overview"));
    connect(overviewAct, &QAction::triggered, this, &Zentracom::setOverviewMode);

    // Brings the new controls in line with the link state; sonyVisca enables them later if the
    // camera answers.
    setControlsEnabled(linkUp);
}

// The order of the calls is the order from left to right. The exit, close and about actions are
// not placed here; exit and close are attached to the window itself.
void Zentracom::fillToolBar()
{
    QToolBar *bar = ui->mainToolBar;
    bar->setIconSize(QSize(32, 32));
    bar->addWidget(miscCombo);
    bar->addAction(speedAct);
    bar->addWidget(speedBox);
    bar->addWidget(zoomOutButton);
    bar->addWidget(zoomInButton);
    bar->addWidget(focusMinusButton);
    bar->addWidget(focusSlider);
    bar->addWidget(focusPlusButton);
    bar->addAction(onePushAct);
    bar->addSeparator();
    bar->addWidget(contrastButton);
    bar->addSeparator();
    bar->addWidget(crossButton);
    bar->addWidget(lightButton);
    bar->addAction(overviewAct);
    bar->addSeparator();
    bar->addWidget(statusLabel);
    bar->setMovable(false);
}

// Switches the controls that need a link. The focus minus and plus buttons are not listed because
// their handlers check whether focusSlider is enabled, and lightSlider is left out because it
// follows the light being on or off.
void Zentracom::setControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{miscCombo, zoomInButton, zoomOutButton, focusSlider,
                                                       crossButton, lightButton, contrastButton, speedBox})
        w->setEnabled(on);
    for (QAction *a : {onePushAct, speedAct, overviewAct})
        a->setEnabled(on);
    // An open pop-up would stay usable under a disabled base widget: inactive also closes it.
    lightPopup->setActive(on);
    contrastPopup->setActive(on);
}

// Iris and gain can be set in manual exposure only; the bright slider is not touched and stays
// usable in both modes.
void Zentracom::setExposureControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{irisSlider, gainSlider, irisLabel, gainLabel})
        w->setEnabled(on);
}

// Also clears the tooltip, so the reason left by an earlier link loss does not hang under a newer
// message.
void Zentracom::showStatus(const QString &text)
{
    statusLabel->setText(text);
    statusLabel->setToolTip(QString());
}

void Zentracom::warn(const QString &text)
{
    s_ask(this, tr("WARNING"), text);
}

// Sends without waiting for a reply. On false the link is already closed and the label shows the
// error, so callers must not call showStatus afterwards or they would overwrite it.
bool Zentracom::command(const QString &text)
{
    if (link.sendCommand(text) == SerialLink::Ok)
        return true;
    linkLost();
    return false;
}

// Like command(), but also waits for the reply, and a missing reply costs the link too. Only its
// arrival is checked, not its text.
bool Zentracom::exchange(const QString &text)
{
    if (!command(text))
        return false;
    int pos = 0;
    if (link.readReply(CameraProtocol::replyCount, pos) == SerialLink::Ok)
        return true;
    linkLost();
    return false;
}

// Common end of a failed exchange, also reached when the link never opened, hence the isOpen test.
// Stopping both timers keeps a pending read from running later, and clearing zoomRunning keeps a
// zoom cut off by the failure from blocking the zoom buttons for good.
void Zentracom::linkLost()
{
    zoomTimer->stop();
    onePushTimer->stop();
    // Fetched before the link is closed, so that the tooltip tells of the failure and not of the
    // closing.
    const QString reason = link.errorText();
    if (link.isOpen())
        link.closeLink();
    linkUp = false;
    zoomRunning = false;
    setControlsEnabled(false);
    statusLabel->setText(errorText);
    statusLabel->setToolTip(reason);
}

// The caller owns the splash screen, which disappears at the latest when the returned pointer is
// destroyed.
std::unique_ptr<QSplashScreen> Zentracom::showSplash(const QString &message)
{
    auto splash = std::make_unique<QSplashScreen>(QPixmap(QStringLiteral(":/images/splash.png")));
    splash->show();
    splash->showMessage(message, splashAlignment, Qt::white);
    return splash;
}

void Zentracom::about() {}

void Zentracom::closeApp()
{
    close();
}

void Zentracom::AppClose()
{
    close();
}

void Zentracom::OnTimer() {}

// Opens the chosen port and brings camera and window to a common start: manual focus and automatic
// exposure. linkUp has to be true before get_infosZEB, which refuses to run without it, and the
// controls are released last, once the settings are loaded.
void Zentracom::sonyVisca()
{
    linkUp = false;
    // The && matters: the camera is queried only if the port could be opened.
    if (link.openLink(portLocation) == SerialLink::Ok && CameraProtocol::isAlive(link))
        linkUp = true;
    if (!linkUp) {
        // Nothing answered as the camera: let the port go and say so.
        linkLost();
        return;
    }
    camera->comPort = portNumber;
    camera->cameraModel = QStringLiteral("ZENTRA");
    camera->cameraSerial = QString::number(cameraInfos::fixedNumber);
    // A stored 1 stands for FOCUS_M and 0 for FOCUS_A, as setFocusMode reads it. A failed send
    // here warns but does not give up the link.
    camera->values[cameraInfos::FocusMode] = 1;
    if (link.sendCommand(QStringLiteral("FOCUS_M")) != SerialLink::Ok)
        warn(tr("FOCUS_M Failed !"));
    camera->values[cameraInfos::ExposureMode] = 0;
    if (link.sendCommand(QStringLiteral("EXPOSURE_A")) != SerialLink::Ok)
        warn(tr("EXPOSURE_A Failed !"));
    setExposureControlsEnabled(camera->values[cameraInfos::ExposureMode] != 0);
    get_infosZEB(camera.get());
    setControlsEnabled(linkUp);
}

// The speed is remembered even without a link. A failed send only warns, so the link stays open
// and the controls stay enabled.
void Zentracom::speedSpinBox(int n)
{
    zoomSpeed = n;
    if (!linkUp)
        return;
    const QString text = withNumber("ZOOM_SPEED", n);
    if (link.sendCommand(text) != SerialLink::Ok) {
        warn(tr("ZOOM_SPEED Failed !"));
        return;
    }
    showStatus(text);
}

// Ignored while a zoom button is held, so a direct position does not interfere with a running
// movement.
void Zentracom::setZoom(int n)
{
    if (!linkUp || zoomRunning)
        return;
    camera->zoom = n;
    command(withNumber("ZOOM_DIRECT", n));
}

// zoomRunning blocks the opposite button and setZoom until sonyZoomStop. It is set before sending
// because a failed command() runs linkLost, which clears it again; set afterwards, it would stay
// true on a dead link.
void Zentracom::sonyZoomIn()
{
    if (!linkUp || zoomRunning)
        return;
    zoomRunning = true;
    if (command(QStringLiteral("ZOOM_TELE")))
        showStatus(QStringLiteral("ZOOM_TELE"));
}

void Zentracom::sonyZoomOut()
{
    if (!linkUp || zoomRunning)
        return;
    zoomRunning = true;
    if (command(QStringLiteral("ZOOM_WIDE")))
        showStatus(QStringLiteral("ZOOM_WIDE"));
}

// Ends the movement started by either zoom button. The reply to the stop is read here with its
// result unused; the position itself is fetched when zoomTimer runs out.
void Zentracom::sonyZoomStop()
{
    if (!linkUp)
        return;
    zoomRunning = false;
    if (!command(QStringLiteral("ZOOM_STOP")))
        return;
    int pos = 0;
    link.readReply(CameraProtocol::replyCount, pos);
    zoomTimer->start();
    showStatus(QStringLiteral("ZOOM_STOP"));
}

// Takes the value from the slider, so code that changes the focus must move the slider before
// calling this.
void Zentracom::setFocus()
{
    camera->focus = focusSlider->value();
    setFocus(focusSlider->value());
}

// The value is stored even when the link is down; only sending needs the link.
void Zentracom::setFocus(int n)
{
    camera->focus = n;
    if (!linkUp)
        return;
    const QString text = withNumber("FOCUS", n);
    if (command(text))
        showStatus(text);
}

// Sends the stored focus with up to six significant digits instead of a whole number: 512.5 goes
// out as "FOCUS 512.5", 300 as "FOCUS 300".
void Zentracom::setRealFocus()
{
    if (!linkUp)
        return;
    const QString text = QStringLiteral("FOCUS ") + QString::number(camera->focus, 'g', 6);
    if (command(text))
        showStatus(text);
}

// Starts autofocus and returns at once; xPostGetFocus finishes the job when onePushTimer fires.
// Until then the disabled slider also locks the minus and plus buttons, which test it.
void Zentracom::sonyFocusOnePush()
{
    if (!linkUp)
        return;
    if (link.sendCommand(QStringLiteral("FOCUS_A")) != SerialLink::Ok) {
        warn(tr("FocusOnePush Failed !"));
        return;
    }
    int pos = 0;
    link.readReply(CameraProtocol::replyCount, pos);
    focusSlider->setEnabled(false);
    onePushTimer->start();
    showStatus(QStringLiteral("FocusOnePush : please wait..."));
}

void Zentracom::sonyfocusMinus()
{
    if (!focusSlider->isEnabled())
        return;
    // Stops at the lower end: 25 becomes 15, 4 becomes 0. The slider is moved next because
    // setFocus() reads it back, and the move itself sends nothing, so one press gives one command.
    camera->focus = std::max(0.0, camera->focus - focusStep);
    focusSlider->setValue(int(camera->focus));
    setFocus();
}

void Zentracom::sonyfocusPlus()
{
    if (!focusSlider->isEnabled())
        return;
    // Stops at focusMax, so a press less than ten below the end goes exactly to the end.
    camera->focus = std::min(cameraInfos::focusMax, camera->focus + focusStep);
    focusSlider->setValue(int(camera->focus));
    setFocus();
}

void Zentracom::PostGetZoom()
{
    // The timer is stopped at a link loss; this guards a call that comes some other way.
    if (!linkUp)
        return;
    qint32 value = 0;
    if (!CameraProtocol::query(link, "RZOOM_POS", value)) {
        warn(tr("RZOOM_POS Failed !"));
        return;
    }
    camera->zoom = std::min(value, zoomMax);
    showStatus(QStringLiteral("RZOOM_POS"));
}

// Reads the focus the camera reports and moves the slider to it without sending anything back. A
// failed query warns and leaves the stored focus and the slider as they were.
void Zentracom::PostGetFocus()
{
    if (!linkUp)
        return;
    qint32 value = 0;
    if (!CameraProtocol::query(link, "RFOCUS_POS", value)) {
        warn(tr("RFOCUS_POS Failed !"));
        return;
    }
    // The type is given explicitly because value is an integer and focusMax a double, from which
    // std::min could not deduce one type.
    camera->focus = std::min<double>(value, cameraInfos::focusMax);
    {
        const QSignalBlocker blocker(focusSlider);
        focusSlider->setValue(int(camera->focus));
    }
    showStatus(QStringLiteral("RFOCUS_POS"));
}

// Second half of sonyFocusOnePush: returns the camera to manual focus, then reads where the
// autofocus ended.
void Zentracom::xPostGetFocus()
{
    if (!linkUp)
        return;
    int pos = 0;
    bool finished = false;
    // The order is fixed by short-circuit evaluation: the buffer is examined only after a reply
    // was read into it and pos was set. A reply that does not begin with "OK" counts as a failure.
    if (link.sendCommand(QStringLiteral("FOCUS_M")) != SerialLink::Ok
        || link.readReply(CameraProtocol::replyCount, pos) != SerialLink::Ok
        || !ReplyParse::beginsWith(link.buffer(), SerialLink::BufferSize, std::size_t(pos), "OK"))
        warn(tr("FOCUS_M Failed !"));
    else
        finished = true;
    // Done after success and failure alike; otherwise a failed switch would leave the slider and
    // the step buttons locked.
    focusSlider->setEnabled(linkUp);
    if (finished) {
        showStatus(QStringLiteral("FocusOnePush finishing"));
        PostGetFocus();
    }
}

// Flips the stored state first and then sends it, so the state also changes without a link.
// applyCrossChoice relies on this toggling.
void Zentracom::sonyCross()
{
    qint32 &on = camera->values[cameraInfos::CrossOn];
    on = on ? 0 : 1;
    if (!linkUp)
        return;
    const QString text = on ? QStringLiteral("CROSS_ON") : QStringLiteral("CROSS_OFF");
    if (command(text))
        showStatus(text);
}

// Toggles like sonyCross. The level slider follows the light once the command went out: usable
// when on, disabled when off.
void Zentracom::sonyLight()
{
    qint32 &on = camera->values[cameraInfos::LightOn];
    on = on ? 0 : 1;
    if (!linkUp)
        return;
    const QString text = on ? QStringLiteral("LIGHT_ON") : QStringLiteral("LIGHT_OFF");
    if (!command(text))
        return;
    lightSlider->setEnabled(on != 0);
    showStatus(text);
}

void Zentracom::setLight()
{
    camera->values[cameraInfos::LightLevel] = lightSlider->value();
    if (!linkUp)
        return;
    const QString text = withNumber("LIGHT_SET", lightSlider->value());
    if (exchange(text))
        showStatus(text);
}

// Does not toggle: it sends the mode already stored in the camera object, so the caller sets that
// first.
void Zentracom::setFocusMode()
{
    if (!linkUp)
        return;
    const QString text = camera->values[cameraInfos::FocusMode] ? QStringLiteral("FOCUS_M")
                                                                : QStringLiteral("FOCUS_A");
    if (exchange(text))
        showStatus(text);
}

// Toggles only with a link up. Nonzero means manual, which releases the iris and gain controls;
// zero means automatic and locks them.
void Zentracom::setExposureMode()
{
    if (!linkUp)
        return;
    qint32 &mode = camera->values[cameraInfos::ExposureMode];
    mode = mode ? 0 : 1;
    const QString text = mode ? QStringLiteral("EXPOSURE_M") : QStringLiteral("EXPOSURE_A");
    setExposureControlsEnabled(mode != 0);
    if (command(text))
        showStatus(text);
}

void Zentracom::setOverviewMode()
{
    if (!linkUp)
        return;
    qint32 &state = camera->values[cameraInfos::Overview];
    state = state ? 0 : 1;
    const QString text = state ? QStringLiteral("OVERVIEW_GO") : QStringLiteral("OVERVIEW_RET");
    if (exchange(text))
        showStatus(text);
}

void Zentracom::setContrastMode()
{
    if (!linkUp)
        return;
    qint32 &type = camera->values[cameraInfos::SCurveType];
    // Alternates between 5 and 6, and any other stored value leads to 5: from 0 the presses give
    // 5, 6, 5.
    type = type == 5 ? 6 : 5;
    const QString text = withNumber("SCURVE_TYPE", type);
    if (exchange(text))
        showStatus(text);
}

// Common path of the bright, gain and iris sliders. index is the slot in camera->values that
// belongs to the keyword; unlike the focus, the level is stored only while the link is up.
void Zentracom::sendLevel(const char *keyword, QSlider *slider, int index)
{
    if (!linkUp)
        return;
    camera->values[std::size_t(index)] = slider->value();
    const QString text = withNumber(keyword, slider->value());
    if (command(text))
        showStatus(text);
}

void Zentracom::setBright()
{
    sendLevel("BRIGHT_SET", brightSlider, cameraInfos::BrightLevel);
}

void Zentracom::setGain()
{
    sendLevel("GAIN_SET", gainSlider, cameraInfos::GainLevel);
}

void Zentracom::setIris()
{
    sendLevel("IRIS_SET", irisSlider, cameraInfos::IrisLevel);
}

void Zentracom::MEM_SAVE(int n)
{
    if (!linkUp)
        return;
    const QString text = withNumber("MEM_SAVE", n);
    // Shown before the exchange on purpose: if that fails, linkLost writes the error last and it
    // stays visible.
    showStatus(text);
    exchange(text);
}

void Zentracom::MEM_RECALL(int n)
{
    if (!linkUp)
        return;
    const QString text = withNumber("MEM_RECALL", n);
    showStatus(text);
    exchange(text);
}

// The number attached to each entry is what applyCrossChoice decodes: 0 and 1 switch, 2 and 3 set
// the length, 4 to 10 pick the colour.
void Zentracom::fillCrossMenu(QMenu *menu)
{
    const auto add = [menu](const QString &text, int choice) {
        menu->addAction(text)->setData(choice);
    };
    add(tr("OFF"), 0);
    add(tr("ON"), 1);
    menu->addSeparator();
    add(tr("Long"), 2);
    add(tr("Short"), 3);
    menu->addSeparator();
    // Colours are numbered in list order, White 4 to Cyan 10, so their order must match the colour
    // numbers sent to the camera.
    int choice = 4;
    for (const QString &colour : {tr("White"), tr("Green"), tr("Blue"), tr("Red"), tr("Yellow"),
                                  tr("Purple"), tr("Cyan")})
        add(colour, choice++);
}

void Zentracom::MenuCrossAction(QPoint)
{
    QMenu menu(this);
    fillCrossMenu(&menu);
    // The position passed in is relative to the button, while exec() needs screen coordinates,
    // hence the cursor position. A dismissed menu returns null and changes nothing.
    if (const QAction *chosen = menu.exec(QCursor::pos()))
        applyCrossChoice(chosen->data().toInt());
}

void Zentracom::applyCrossChoice(int choice)
{
    qint32 *values = camera->values.data();
    switch (choice) {
    case 0:
    case 1:
        // sonyCross toggles: set the opposite of the wish first
        values[cameraInfos::CrossOn] = choice == 0 ? 1 : 0;
        sonyCross();
        return;
    case 2:
    case 3:
        // Long (2) is stored as 0 and Short (3) as 1, with or without a link.
        values[cameraInfos::CrossLength] = choice - 2;
        if (linkUp)
            command(choice == 2 ? QStringLiteral("CROSS_LONG") : QStringLiteral("CROSS_SHORT"));
        return;
    default:
        if (choice < 4 || choice > 10)
            return;
        // Menu numbers 4 to 10 become colours 1 to 7: Green is entry 5 and goes out as
        // "CROSS_COLOR 2".
        values[cameraInfos::CrossColor] = choice - 3;
        if (linkUp)
            command(withNumber("CROSS_COLOR", choice - 3));
        return;
    }
}

// Reads the settings into target and moves this window's controls to match, under a splash screen
// that also names a failed keyword. Returns true as soon as at least one setting was answered, so
// true does not mean the set is complete.
bool Zentracom::get_infosZEB(cameraInfos *target)
{
    if (!target || !linkUp)
        return false;
    const std::unique_ptr<QSplashScreen> splash =
        showSplash(tr("Loading Camera Settings : please wait..."));
    const auto failed = [&splash](const char *keyword) {
        splash->showMessage(QLatin1String(keyword) + QStringLiteral(" failed!"), splashAlignment, Qt::white);
    };
    const auto stored = [this](const CameraExchange::Query &q, qint32 value) {
        // Signals are blocked because the value comes from the camera; without that, setting
        // speedBox would run speedSpinBox and send the speed straight back.
        const auto setBlocked = [](QWidget *w, qint32 v) {
            const QSignalBlocker blocker(w);
            if (auto *slider = qobject_cast<QSlider *>(w))
                slider->setValue(v);
            else if (auto *box = qobject_cast<QSpinBox *>(w))
                box->setValue(v);
        };
        switch (q.target) {
        case cameraInfos::BrightLevel:
            setBlocked(brightSlider, value);
            break;
        case cameraInfos::GainLevel:
            setBlocked(gainSlider, value);
            break;
        case cameraInfos::IrisLevel:
            setBlocked(irisSlider, value);
            break;
        case cameraInfos::ZoomSpeed:
            // Assigned by hand, since the blocked signal keeps speedSpinBox from doing it.
            zoomSpeed = value;
            setBlocked(speedBox, value);
            break;
        case cameraInfos::LightOn:
            lightSlider->setEnabled(value != 0);
            break;
        case cameraInfos::LightLevel:
            setBlocked(lightSlider, value);
            break;
        default:
            break;
        }
    };
    const int answered = CameraExchange::readState(link, *target, failed, stored);
    splash->close();
    return answered > 0;
}

bool Zentracom::apply_infosZEB(cameraInfos *)
{
    return true;
}

// Puts the defaults into the camera object even without a link, then sends them and moves the
// controls to them. If sending fails, the link is dropped but the controls are still set, so they
// agree with the stored values.
void Zentracom::resetCameraSettings()
{
    initCameraSettings();
    if (!linkUp)
        return;
    std::unique_ptr<QSplashScreen> splash = showSplash(tr("CAMERA RESET : PLEASE WAIT..."));
    if (!CameraExchange::sendSettings(link, *camera)) {
        // The splash is removed before the link is given up, and the reset pointer makes the final
        // close skip it.
        splash->close();
        splash.reset();
        linkLost();
    }
    camera->focus = cameraInfos::focusMax;
    camera->zoom = 0.0;
    const auto &v = camera->values;
    {
        // Keeps the new values from being sent a second time; speedBox in particular would issue a
        // ZOOM_SPEED command.
        const QSignalBlocker b1(lightSlider), b2(brightSlider), b3(gainSlider), b4(irisSlider), b5(speedBox);
        lightSlider->setValue(v[cameraInfos::LightLevel]);
        brightSlider->setValue(v[cameraInfos::BrightLevel]);
        gainSlider->setValue(v[cameraInfos::GainLevel]);
        irisSlider->setValue(v[cameraInfos::IrisLevel]);
        speedBox->setValue(v[cameraInfos::ZoomSpeed]);
    }
    // "LIGHT_ON" went out: the light is on and its level can be set.
    if (linkUp)
        lightSlider->setEnabled(v[cameraInfos::LightOn] != 0);
    if (splash)
        splash->close();
}

void Zentracom::initCameraSettings()
{
    camera->setDefaults();
}

// The index is the position in miscCombo, and "none" falls through to default. Subtracting 2 or 5
// turns it into memory number 1 to 3: MemSave1 is index 3 and saves to 1, MemLoad2 is index 7 and
// recalls 2.
void Zentracom::miscCommands(int index)
{
    switch (index) {
    case 1:
        resetCameraSettings();
        break;
    case 2:
        get_infosZEB(camera.get());
        break;
    case 3:
    case 4:
    case 5:
        MEM_SAVE(index - 2);
        break;
    case 6:
    case 7:
    case 8:
        MEM_RECALL(index - 5);
        break;
    default:
        break;
    }
}
