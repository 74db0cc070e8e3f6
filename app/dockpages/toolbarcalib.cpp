/*
 * Drives the calibration panel: it turns a reference length and its length in pixels into the
 * ratios kept in globalCalibration, which the constructor creates and most methods read or write
 * directly. A choice in the calibration menu reaches opCalib, which finds a circle or keeps a
 * default square and puts a rectangle in the scene; computeCalibration makes the ratios, then
 * comboBoxUnitChanged restates them in the operator's unit and tells the scene. updateUI copies
 * the calibration into the form and takeFormFields goes the other way, so edits must be taken
 * before a refresh. Locking applies a rectangle whose length is not yet in the calibration, and
 * saving asks first when such a rectangle is still waiting.
 */
#include "toolbarcalib.h"

#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "calibration.h"
#include "detections/circlefinders.h"
#include "widgora/ctkpopupwidget.h"
#include "processhost.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "videointerface.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Serves both as the row in comboBoxUnit and as the unit number given to unitName and
// unitFactorToMM, so the two numberings must stay equal.
constexpr int millimeterEntry = 1;
// Spin box range of a reference distance, in millimetres.
constexpr double largestReference = 16384.0;

// Guards the divisions and products of the calibration: zero, negative, NaN and infinite values
// are refused. The finite test is what stops infinity, which would pass the comparison with 0.
bool usable(double v)
{
    return std::isfinite(v) && v > 0;
}

// Stands behind m_circleFinder until setCircleFinder replaces it. The results come back through
// sizes and centres, and opCalib reads the first entry of both.
bool defaultCircleFinder(QImage& image, QList<QPointF>& sizes, QList<QPointF>& centres)
{
    // The colours only fill the detector's signature; it clears them.
    QList<QColor> colours{QColor(0, 0, 0, 0),   QColor(255, 255, 255, 0), QColor(255, 0, 0, 0),
                          QColor(0, 255, 0, 0), QColor(0, 0, 255, 0),     QColor(128, 128, 128, 0)};
    // Filled because the detector wants somewhere to put its measures; the list is dropped on
    // return.
    QList<_mesuresObjet> objects;
    return operateCircles(image, colours, sizes, centres, objects, 200, 50, 50, 200, 10, nullptr);
}

// Stands behind m_valueQuestion until setValueQuestion replaces it. The dialog's range is left
// wide, negatives included, because opASK converts the answer to millimetres and tests the limits
// there with a message of its own.
std::optional<double> askValue(const QString& title, const QString& label, double initial)
{
    bool ok = false;
    const double value = QInputDialog::getDouble(nullptr, title, label, initial, -2147483647, 2147483647, 4, &ok);
    // A cancelled dialog still returns a number, so the flag is what separates a cancel from an
    // unchanged value that was confirmed.
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

void registerAnalysisResources();

ToolBarCalib::ToolBarCalib(QWidget* parent, int tabIndex, QWidget* mainView, MesureScene* scene, ProcessHost* host)
    : DockToolBar(tr("Tools"), parent)
    , DockPage(tabIndex, mainView, scene)
    , m_scene(scene)
    , m_host(host)
    , m_circleFinder(defaultCircleFinder)
    , m_valueQuestion(askValue)
{
    // The methods below use m_host without a null check, so this comes before anything that asks
    // for the mode or the camera, updateUI included.
    m_host = givenOrOwn(m_host, m_ownHost);
    // Must come before updateUI at the end of the constructor, which dereferences
    // globalCalibration.
    createGlobalCalibration();
    registerAnalysisResources();
    setupUi(this);
    setMovable(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    // The boxes get their ranges and starting values before their signals are connected further
    // down, so these values are not written into the calibration. updateUI then replaces them with
    // the calibration's own.
    doubleSpinRADIUS->setDecimals(4);
    doubleSpinRADIUS->setRange(0.0001, largestReference);
    doubleSpinRADIUS->setSingleStep(0.001);
    doubleSpinRADIUS->setValue(4);
    doubleSpinPIXELS->setDecimals(4);
    doubleSpinPIXELS->setRange(0.0001, largestReference);
    doubleSpinPIXELS->setValue(4);
    doubleSpinDIST->setRange(0, largestReference);
    doubleSpinDIST->setSingleStep(0.001);
    doubleSpinDIST->setValue(0);

    // Off for everybody at first; updateUI turns toolButtonSave on for an administrator, while the
    // other fields here only display.
    for (QWidget* w : std::initializer_list<QWidget*>{doubleSpinPIXELS, lineEditUnitValue, lineEditUnitPX,
                                                      lineEditZOOMPOS, lineEditFOCUSPOS, toolButtonSave})
        w->setEnabled(false);

    Calibration::unitsAvailable(m_units);
    // Drawn as list rows, which take the window's highlight colours: drawn as menu entries under
    // the page's own style sheet, the highlighted one came out white on white.
    comboBoxUnit->setItemDelegate(new QStyledItemDelegate(comboBoxUnit));
    // Shown in the operator's language; the calibration keeps the unit's stored name.
    for (const auto& unit : m_units)
        comboBoxUnit->addItem(QIcon(), LengthUnits::displayName(unit.first), unit.first);
    // Chosen before currentIndexChanged is connected, so the calibration keeps its unit here;
    // updateUI selects the entry matching the stored unit name.
    comboBoxUnit->setCurrentIndex(millimeterEntry);

    m_calibMenu = new QMenu;
    auto* automatic = new QAction(QIcon(QStringLiteral(":/calibration.png")), tr("AUTO"), this);
    // The number is what calibrationSupport reads back: 1 selects the manual mode, 0 the automatic
    // one.
    automatic->setData(0);
    auto* manual = new QAction(QIcon(QStringLiteral(":/calibration.png")), tr("MANUAL"), this);
    manual->setData(1);
    m_calibMenu->addAction(automatic);
    m_calibMenu->addAction(manual);

    m_popup = new ctkPopupWidget(toolButtonCalib);
    m_popupLayout = new QGridLayout(m_popup);
    m_popupLayout->addWidget(m_calibMenu, 0, 0);
    m_popup->setOrientation(Qt::Horizontal);
    m_popup->adjustSize();
    m_popup->setEffectDuration(0);
    m_popup->setAutoShow(true);
    m_popup->setAutoHide(true);

    connect(doubleSpinRADIUS, &QDoubleSpinBox::valueChanged, this, &ToolBarCalib::SpinRADIUSChanged);
    connect(comboBoxUnit, &QComboBox::currentIndexChanged, this, &ToolBarCalib::comboBoxUnitChanged);
    connect(toolButtonLOCKER, &QToolButton::pressed, this, &ToolBarCalib::opLockUnlock);
    connect(m_calibMenu, &QMenu::triggered, this, &ToolBarCalib::calibrationSupport);
    // A choice closes the pop-up, as it closes a menu.
    connect(m_calibMenu, &QMenu::triggered, m_popup, &QWidget::hide);
    connect(toolButtonSave, &QToolButton::pressed, this, &ToolBarCalib::opSave);
    connect(toolButtonREFRESH, &QToolButton::pressed, this, &ToolBarCalib::opRefresh);
    connect(toolButtonASK, &QToolButton::pressed, this, &ToolBarCalib::opASK);

    for (QWidget* w : std::initializer_list<QWidget*>{msHEAD, opDATE, lineEditCamera, lineEditSN})
        w->setEnabled(false);
    const bool admin = isAdministrator();
    for (QWidget* w : std::initializer_list<QWidget*>{opNAME, msMODE, msNAME, lineEditLens, lineEditFocal,
                                                      doubleSpinDIST})
        w->setEnabled(admin);

    toolButtonCalib->setToolTip(tr("setup calibration : automatic on circle or manual"));
    toolButtonLOCKER->setToolTip(tr("validate & fix calibration"));
    toolButtonSave->setToolTip(tr("save current calibration"));
    toolButtonREFRESH->setToolTip(tr("refresh"));
    doubleSpinRADIUS->setToolTip(tr("mesure in Millimeters"));
    doubleSpinPIXELS->setToolTip(tr("mesure in Pixels"));
    lineEditUnitValue->setToolTip(tr("Unit value"));
    comboBoxUnit->setToolTip(tr("available Units"));
    lineEditUnitPX->setToolTip(tr("Pixel value"));
    opNAME->setToolTip(tr("operator name"));
    msNAME->setToolTip(tr("calibration name (used for saving)"));
    msMODE->setToolTip(tr("calibration mode : automatic or manual"));
    opDATE->setToolTip(tr("calibration date"));
    msHEAD->setToolTip(tr("video interface name"));
    lineEditCamera->setToolTip(tr("camera name"));
    lineEditLens->setToolTip(tr("lens name"));
    lineEditZOOMPOS->setToolTip(tr("zoom value"));
    lineEditFOCUSPOS->setToolTip(tr("focus value"));
    lineEditSN->setToolTip(tr("camera serial number"));
    lineEditFocal->setToolTip(tr("focal name"));
    doubleSpinDIST->setToolTip(tr("distance to object value"));
    toolButtonASK->setToolTip(tr("enter calibration value in Units"));

    updateUI();
}

ToolBarCalib::~ToolBarCalib()
{
    // The rectangle sits in the scene and would stay there after the panel is gone.
    removeRectangle();
    // Adding the menu to the pop-up's layout gave it a parent. Deleted here, before the base
    // classes delete their children, it leaves that parent's list and is not deleted twice.
    delete m_calibMenu;
}

AbstractBaseItem* ToolBarCalib::calibrationRectangle() const
{
    return m_rectangle.data();
}

// Asks the host at each call instead of keeping the answer, so a change of mode counts from the
// next call on. Mode 3 passes, mode 2 does not.
bool ToolBarCalib::isAdministrator() const
{
    return m_host->applicationMode() > 2;
}

void ToolBarCalib::tell(const QString& title, const QString& text) const
{
    askOperator({QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

// ---- showing -------------------------------------------------------------------------------------

void ToolBarCalib::updateUI()
{
    Calibration& c = *globalCalibration;
    VideoInterface* video = m_host->activeVideo();
    const bool admin = isAdministrator();
    toolButtonLOCKER->setIcon(QIcon(locked ? QStringLiteral(":/lock.png") : QStringLiteral(":/lock_open.png")));
    // One switch per change of state: the lock itself, the tools page's video lock and every
    // later refresh all come through here.
    if (video && locked != m_controlsOff) {
        if (locked)
            video->disableControls();
        else
            video->enableControls();
    }
    m_controlsOff = locked;
    toolButtonASK->setEnabled(!locked && admin);
    toolButtonCalib->setEnabled(!locked && admin);
    doubleSpinRADIUS->setEnabled(!locked && admin);
    toolButtonLOCKER->setEnabled(true);
    toolButtonSave->setEnabled(admin);
    toolButtonREFRESH->setEnabled(video != nullptr);

    // The unit's number is used as the row, so m_units must list its units numbered from 0 in
    // order. When the row really changes, comboBoxUnitChanged runs at this point and may recompute
    // the reference and ratios, which is why the fields are filled after it.
    for (const auto& unit : m_units)
        if (unit.second == c.calibrationUnitName)
            comboBoxUnit->setCurrentIndex(unit.first);

    // The fields show the calibration; filling them must not write their rounding back.
    const QSignalBlocker blockRadius(doubleSpinRADIUS);
    const QSignalBlocker blockDistance(doubleSpinDIST);
    doubleSpinRADIUS->setValue(c.circleRadiusAbs);
    doubleSpinPIXELS->setValue(c.circleRadiusInPixels);
    showRatios();
    doubleSpinDIST->setValue(c.referenceDistancePos);
    lineEditZOOMPOS->setText(QString::number(c.cameraState.zoom, 'g', 6));
    lineEditFOCUSPOS->setText(QString::number(c.cameraState.focus, 'g', 6));
    opNAME->setText(c.operatorName);
    msMODE->setText(c.operationMode);
    msHEAD->setText(c.cameraState.moduleName);
    opDATE->setText(c.operationDate);
    msNAME->setText(c.operationName);
    lineEditCamera->setText(c.cameraState.cameraModel);
    lineEditSN->setText(c.cameraState.cameraSerial);
    lineEditLens->setText(c.operatedLensModel);
    lineEditFocal->setText(c.operatedLensFocal);
}

void ToolBarCalib::showRatios()
{
    const Calibration& c = *globalCalibration;
    doubleSpinPIXELS->setValue(c.circleRadiusInPixels);
    // Read-only, in the notation of the spin boxes beside them, which take the operator's
    // language's when shown: its decimal separator, no group separator.
    QLocale notation;
    notation.setNumberOptions(notation.numberOptions() | QLocale::OmitGroupSeparator);
    lineEditUnitValue->setText(notation.toString(c.pixelsPerCalibrationUnit, 'f', 4));
    lineEditUnitPX->setText(notation.toString(c.pixelsPerMM, 'f', 2));
}

// Makes the unit entry current and runs the unit change even when the entry already is: a
// computation leaves millimetres per pixel behind, whatever the entry shows.
void ToolBarCalib::setUnitEntry(int index)
{
    if (comboBoxUnit->currentIndex() == index) {
        comboBoxUnitChanged(index);
        return;
    }
    // The change of row runs comboBoxUnitChanged through its signal; calling it here as well would
    // run the conversion twice.
    comboBoxUnit->setCurrentIndex(index);
}

// ---- pages ---------------------------------------------------------------------------------------

void ToolBarCalib::tabSelectionChanged(int index)
{
    enterOrLeave(index);
}

// Without an answering camera the form keeps what it shows, whereas opRefresh redraws it even
// then.
void ToolBarCalib::onSelectedFromTab()
{
    cameraInfos infos;
    if (!fetchCameraInfos(infos))
        return;
    takeCameraState(infos);
    updateUI();
}

void ToolBarCalib::onUnSelectedFromTab()
{
    removeRectangle();
}

void ToolBarCalib::removeRectangle()
{
    if (!m_rectangle)
        return;
    // The item is deleted later, from the event loop. In placeRectangle m_rectangle already points
    // to the new rectangle by then, and a late notice to onObjectDelete would clear that pointer.
    disconnect(m_rectangle, &AbstractBaseItem::objectDeleted, this, &ToolBarCalib::onObjectDelete);
    m_rectangle->deleteLater();
    m_rectangle = nullptr;
}

// Reached when the rectangle goes without removeRectangle, for example after a lock. opCalib
// disabled the unit choice, so it is given back here even if no computation took place.
void ToolBarCalib::onObjectDelete(void*, QString type, quint32)
{
    if (type == QLatin1String("RectCalibItem"))
        m_rectangle = nullptr;
    comboBoxUnit->setEnabled(true);
}

// ---- camera --------------------------------------------------------------------------------------

bool ToolBarCalib::fetchCameraInfos(cameraInfos& infos) const
{
    VideoInterface* video = m_host->activeVideo();
    return video && video->getCameraInfos(&infos);
}

// updateUI runs whether or not a camera answers and writes the stored values over the form, so
// text typed in it is lost unless takeFormFields ran before.
void ToolBarCalib::opRefresh()
{
    cameraInfos infos;
    if (fetchCameraInfos(infos)) {
        m_host->showStatus(QStringLiteral("Refresh"));
        takeCameraState(infos);
        m_host->setCameraSetting(infos.cameraModel);
        globalCalibration->cameraState.zoom = infos.zoom;
        globalCalibration->cameraState.focus = infos.focus;
    }
    updateUI();
}

void ToolBarCalib::VideozoomChange(void*, double zoom)
{
    // Stored as the camera reports it, with one field rewritten; a full updateUI would replace
    // whatever the operator is typing in the others.
    globalCalibration->cameraState.zoom = zoom;
    lineEditZOOMPOS->setText(QString::number(zoom, 'g', 6));
}

void ToolBarCalib::VideofocusChange(void*, double focus)
{
    globalCalibration->cameraState.focus = focus;
    lineEditFOCUSPOS->setText(QString::number(focus, 'g', 6));
}

void ToolBarCalib::VideovalueChange(void*, QString key, QVariant value)
{
    if (key != QLatin1String("DEVICESELECT"))
        return;
    m_host->createMenuBars(QStringList());
    Calibration& c = *globalCalibration;
    const QString model = value.toString();
    if (model == c.cameraState.cameraModel)
        return;
    tell(QStringLiteral("DEVICE SELECT"), tr("camera has changed: use update button"));
    // Just the model is taken over here; the rest of the camera's state waits for the refresh, as
    // the message tells the operator.
    c.cameraState.cameraModel = model;
    m_host->setCameraSetting(model);
    if (VideoInterface* video = m_host->activeVideo()) {
        const QStringList commands = video->commandList();
        if (!commands.isEmpty())
            m_host->createMenuBars(commands);
    }
    if (isVisible()) {
        lineEditCamera->setText(c.cameraState.cameraModel);
        lineEditSN->setText(c.cameraState.cameraSerial);
    }
}

void ToolBarCalib::calibCheck() {}

// ---- units and the reference ---------------------------------------------------------------------

void ToolBarCalib::SpinRADIUSChanged(double value)
{
    // The value is in the current unit and the ratios stay as they are. Until a computation,
    // circleRadiusInMM no longer matches it, and rectanglePixelsToApply uses that difference to
    // notice a newly typed reference.
    globalCalibration->circleRadiusAbs = value;
}

// The reference keeps its length in pixels and in millimetres; only the unit it is told in
// changes. Every ratio follows from millimetres per pixel.
void ToolBarCalib::comboBoxUnitChanged(int index)
{
    if (index < 0)
        return;
    Calibration& c = *globalCalibration;
    // Remembers the latest choice, including a switch made by the program. Code that moves to
    // millimetres for a while must therefore set m_unitToRestore again afterwards, as opASK does.
    m_unitToRestore = index;
    c.calibrationType = index;
    c.calibrationUnitName = Calibration::unitName(index);
    c.factorToMM = Calibration::unitFactorToMM(index);
    // Before a usable ratio exists, only the unit's number, name and factor change and the
    // reference keeps its figure.
    if (usable(c.calibrationUnitBase)) {
        if (usable(c.circleRadiusInPixels)) {
            // With 0.05 mm per pixel and 200 pixels the reference is 10 mm; in a unit of 10 mm it
            // reads 1. The length comes from the ratio in use, so a reference typed since the last
            // computation is replaced.
            c.circleRadiusInMM = c.calibrationUnitBase * c.circleRadiusInPixels;
            c.circleRadiusAbs = c.circleRadiusInMM / c.factorToMM;
        }
        // Holds units per pixel: 0.05 mm per pixel in a unit of 10 mm gives 0.005. The next value
        // is the inverse in millimetres, here 20 pixels per mm, and does not depend on the unit.
        c.pixelsPerCalibrationUnit = c.calibrationUnitBase / c.factorToMM;
        c.pixelsPerMM = 1.0 / c.calibrationUnitBase;
    }
    {
        // Without the blocker SpinRADIUSChanged would store the value as rounded to the box's four
        // decimals.
        const QSignalBlocker block(doubleSpinRADIUS);
        doubleSpinRADIUS->setValue(c.circleRadiusAbs);
    }
    showRatios();
    // Comes last, when the unit and its ratios agree with one another.
    if (m_scene)
        m_scene->SceneSetCalibration();
}

void ToolBarCalib::opASK()
{
    if (locked)
        return;
    Calibration& c = *globalCalibration;
    const int unit = c.calibrationType;
    const std::optional<double> answer =
        m_valueQuestion(tr("Value"), LengthUnits::displayName(unit), doubleSpinRADIUS->value());
    if (!answer)
        return;
    // The limits are tested in millimetres, whatever unit was asked: 2.5 in a unit of 10 mm is 25
    // mm. The upper limit equals the top of the spin box, so an accepted value is not clamped when
    // shown.
    const double mm = *answer * Calibration::unitFactorToMM(unit);
    if (!std::isfinite(mm) || mm <= 0 || mm > largestReference) {
        askOperator({QMessageBox::Warning, QStringLiteral("opASK"),
                     tr("The reference must be above 0 and at most %1 mm.").arg(largestReference),
                     QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    // Millimetres until the next computation, which puts the operator's unit back.
    comboBoxUnit->setCurrentIndex(millimeterEntry);
    // Written after the switch to millimetres, because comboBoxUnitChanged recomputes this field
    // from the old ratio and would overwrite the answer.
    c.circleRadiusAbs = mm;
    {
        const QSignalBlocker block(doubleSpinRADIUS);
        doubleSpinRADIUS->setValue(mm);
    }
    // Also after the switch, which has just put millimetres in this field. computeCalibration
    // reads it to go back to the unit the question was asked in.
    m_unitToRestore = unit;
}

// ---- calibration ---------------------------------------------------------------------------------

void ToolBarCalib::calibrationSupport(QAction* action)
{
    if (!action)
        return;
    // Told apart by their data: the texts are translated.
    const QVariant mode = action->data();
    // An action without data keeps the mode chosen before.
    if (mode.isValid())
        m_manual = mode.toInt() == 1 ? 1 : 0;
    opCalib();
}

void ToolBarCalib::opCalib()
{
    // Calibrating is the administrator's; a locked calibration stays as it is.
    if (!isAdministrator() || locked)
        return;
    takeTypedReference();
    Calibration& c = *globalCalibration;
    comboBoxUnit->setCurrentIndex(millimeterEntry);
    // Held until computeCalibration ends, refused or not, or until onObjectDelete hears that the
    // rectangle is gone.
    comboBoxUnit->setEnabled(false);
    m_host->showStatus(QStringLiteral("Calibration"));
    c.operationDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh:mm:ss"));

    QImage image = m_scene ? m_scene->getUnderlayImage() : QImage();
    // A picture 1001 pixels wide gives 500, so the default square runs from 460 to 540. Without a
    // picture the width is 0 and -1 / 2 truncates to 0, which puts the square around the origin.
    const int cx = (image.width() - 1) / 2;
    const int cy = (image.height() - 1) / 2;
    QRectF rect(cx - 40, cy - 40, 80, 80);

    // Assumed refused in automatic mode until a large enough circle is found, so both failing
    // branches leave it set and a later lock ignores the default square. Manual mode starts with
    // it cleared.
    m_autoRefused = m_manual == 0;
    if (m_manual == 0) {
        QList<QPointF> sizes;
        QList<QPointF> centres;
        // The lists are tested as well as the result, since first() on an empty list is not
        // allowed.
        if (!m_circleFinder(image, sizes, centres) || sizes.isEmpty() || centres.isEmpty()) {
            tell(QStringLiteral("opCalib"), tr("Invalid Operate"));
        } else {
            // The finder's size is the radius.
            const double r = sizes.first().x();
            const QPointF centre = centres.first();
            // The radius must exceed a tenth of the picture's width, rounded down: at 640 pixels
            // the limit is 64, so 64 is refused and 64.5 accepted.
            if (r > (image.width() * 10) / 100) {
                m_autoRefused = false;
                // The square is as wide as the circle's diameter, so half its width gives back the
                // radius. A lock with the square untouched then finds the length already in use.
                rect = QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
                // computeCalibration takes the pixel length from the calibration, so the new one
                // must be stored first; if it is refused, the old one returns and still fits the
                // ratios that were kept.
                const double previous = c.circleRadiusInPixels;
                c.circleRadiusInPixels = r;
                if (!computeCalibration())
                    c.circleRadiusInPixels = previous;
            } else {
                // Too small to trust: the calibration stays as it was.
                tell(QStringLiteral("opCalib"), tr("Untrusted Operate"));
            }
        }
    }
    // Reached after a refusal too: the operator then gets the default square in the middle of the
    // picture.
    placeRectangle(rect);
}

void ToolBarCalib::placeRectangle(const QRectF& rect)
{
    removeRectangle();
    if (!m_scene)
        return;
    _AUTOPOINTPARAMS record;
    record.rect = rect;
    AbstractBaseItem* item = sceneToolCreate(QStringLiteral("RectCalibItem"), nullptr, nextItemId(), &record);
    if (!item)
        return;
    // Held by a QPointer, so it turns null by itself if the scene destroys the item.
    m_rectangle = item;
    item->setTextUsage(false);
    connect(item, &AbstractBaseItem::objectDeleted, this, &ToolBarCalib::onObjectDelete);
    m_scene->fixUpPrimitive(item);
    item->setPen(m_scene->getPen());
    m_scene->addPrimitive(item);
    m_scene->resetSelection();
    // "Select" makes every item movable again: the rectangle is held in place after it.
    m_scene->setMode(QStringLiteral("Select"));
    item->forceSelectionNoMove();
}

// The result can be dropped: computeCalibration gives its own warning, and no pixel length was
// replaced that would have to be put back.
void ToolBarCalib::opCalibCompute()
{
    computeCalibration();
}

// A zero or undefined length on either side would store infinite ratios in every item and file.
bool ToolBarCalib::computeCalibration()
{
    Calibration& c = *globalCalibration;
    const double mm = c.factorToMM * c.circleRadiusAbs;
    if (!usable(c.circleRadiusInPixels) || !usable(mm)) {
        askOperator({QMessageBox::Warning, QStringLiteral("opCalib"),
                     tr("The reference distance and its length in pixels must be above 0; "
                        "the calibration is kept."),
                     QMessageBox::Ok, QMessageBox::NoButton});
        // opCalib may have disabled the choice, and a refusal must not leave it so.
        comboBoxUnit->setEnabled(true);
        return false;
    }
    // Records the reference these ratios were made from; rectanglePixelsToApply compares the typed
    // one with it.
    c.circleRadiusInMM = mm;
    // For a reference of 20 mm over 400 pixels the base is 0.05 mm per pixel and the next line
    // gives 20 pixels per mm. The value per unit is in millimetres only until setUnitEntry divides
    // it by the unit's factor.
    c.pixelsPerCalibrationUnit = c.calibrationUnitBase = mm / c.circleRadiusInPixels;
    c.pixelsPerMM = c.circleRadiusInPixels / mm;
    showRatios();
    // Needs the new base in place. It runs comboBoxUnitChanged even when the row is already right,
    // and through it the scene learns of the new calibration.
    setUnitEntry(m_unitToRestore);
    comboBoxUnit->setEnabled(true);
    return true;
}

// ---- lock and save -------------------------------------------------------------------------------

void ToolBarCalib::opLockUnlock()
{
    if (locked)
        opUnlock();
    else
        opLock();
}

// The reverse of updateUI for the fields an operator can type in. The reference is not among them:
// SpinRADIUSChanged stores it.
void ToolBarCalib::takeFormFields()
{
    Calibration& c = *globalCalibration;
    c.operatorName = opNAME->text();
    c.operationMode = msMODE->text();
    c.operationName = msNAME->text();
    c.operatedLensModel = lineEditLens->text();
    c.operatedLensFocal = lineEditFocal->text();
    c.referenceDistancePos = doubleSpinDIST->value();
}

void ToolBarCalib::opLock()
{
    lockAndApply();
}

// Text typed in Distance Val and not yet entered counts: S, U and the calibration pop-up are used
// without leaving the box.
void ToolBarCalib::takeTypedReference()
{
    if (doubleSpinRADIUS->isEnabled())
        doubleSpinRADIUS->interpretText();
}

std::optional<double> ToolBarCalib::rectanglePixelsToApply() const
{
    // A square left by a refused automatic run does not measure anything, so it is not offered,
    // and neither is a rectangle when the user is not an administrator.
    if (!m_rectangle || m_autoRefused || !isAdministrator())
        return std::nullopt;
    const Calibration& c = *globalCalibration;
    // After AUTO the rectangle is the square around the circle: its half width is the radius.
    const double width = m_rectangle->accessmesureP(Mesure::Box::Width);
    // In manual mode the whole width spans the reference. In automatic mode a square 300 pixels
    // wide stands for a radius of 150.
    const double pixels = m_manual == 1 ? width : width / 2;
    // The reference typed since the last computation counts too, with the rectangle as it was.
    const bool referenceTyped = c.factorToMM * c.circleRadiusAbs != c.circleRadiusInMM;
    // If 400 pixels were computed from 10 mm and 12 is typed since, the width is the same but 400
    // is still returned, so a lock makes 0.03 mm per pixel. A NaN width is returned as well, so
    // that computeCalibration refuses it with its warning.
    if (pixels != c.circleRadiusInPixels || referenceTyped || std::isnan(pixels) ||
        std::isnan(c.circleRadiusInPixels))
        return pixels;
    return std::nullopt;
}

bool ToolBarCalib::lockAndApply()
{
    takeTypedReference();
    // The administrator's edits first: the refresh shows the calibration again over them.
    const bool admin = isAdministrator();
    if (admin)
        takeFormFields();
    // Set before the refresh, because updateUI reads it there to switch the camera's controls off
    // and disable the calibration entries.
    locked = true;
    opRefresh();
    // For other users the lock ends here, without touching the ratios, and counts as successful.
    if (!admin)
        return true;
    bool applied = true;
    const std::optional<double> pixels = rectanglePixelsToApply();
    if (pixels) {
        Calibration& c = *globalCalibration;
        const double previous = c.circleRadiusInPixels;
        c.circleRadiusInPixels = *pixels;
        applied = computeCalibration();
        // A refusal restores the former pixel length but not the lock: the panel stays locked on
        // the calibration that was kept.
        if (!applied)
            c.circleRadiusInPixels = previous;
    }
    if (m_rectangle) {
        // The deletion notice enables the unit choice again.
        m_rectangle->deleteLater();
        // The item lives on until the event loop deletes it; with the pointer cleared now, a save
        // or another lock finds no rectangle left to apply.
        m_rectangle = nullptr;
    }
    return applied;
}

// The ratios are left alone; updateUI gives the camera's controls back and, for an administrator,
// the calibration entries.
void ToolBarCalib::opUnlock()
{
    locked = false;
    updateUI();
}

void ToolBarCalib::opSave()
{
    takeTypedReference();
    // The ratio is computed by the lock: a rectangle placed and not applied yet would otherwise
    // leave the file with the calibration in use, without a word.
    if (const std::optional<double> pixels = rectanglePixelsToApply()) {
        const Calibration& c = *globalCalibration;
        // Shown for comparison with the ratio in use: 400 pixels over a reference of 20 mm gives
        // 20.0000 pixels per mm.
        const double rectanglePerMM = *pixels / (c.factorToMM * c.circleRadiusAbs);
        const QMessageBox::StandardButton answer = askOperator(
            {QMessageBox::Question, QStringLiteral("opSave"),
             tr("The calibration rectangle is not applied: U computes its ratio and locks the calibration.\n"
                "The rectangle gives %1 px per mm, the calibration in use %2 px per mm.")
                 .arg(QString::number(rectanglePerMM, 'f', 4), QString::number(c.pixelsPerMM, 'f', 4)),
             QMessageBox::Apply | QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Apply},
            {{QMessageBox::Apply, tr("Apply it and save")}, {QMessageBox::Save, tr("Save the calibration in use")}});
        if (answer == QMessageBox::Apply) {
            // The computation was refused and has already warned, so no file is written.
            if (!lockAndApply())
                return;
        } else if (answer != QMessageBox::Save) {
            // Cancel ends here. Saving the calibration in use goes on below and leaves the
            // rectangle in the scene, still not applied.
            return;
        }
    }
    cameraInfos infos;
    // The file gets the camera's state as it is at this moment; when no camera answers, the state
    // already stored is saved.
    if (fetchCameraInfos(infos))
        takeCameraState(infos);
    // No refresh happens between here and the save, so names and lens texts typed in the form
    // reach the file even if the calibration was not locked.
    takeFormFields();
    QString path;
    // The save asks and warns itself; the menu and title follow whatever files there are.
    static_cast<void>(globalCalibration->saveCalibration(path));
    m_host->calibrationSaved();
}
