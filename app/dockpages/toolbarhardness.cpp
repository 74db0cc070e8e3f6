/*
 * Keeps the Vickers hardness panel in step with one current mark in the scene. A load picked in
 * the combo box is sent to that mark, which is then measured again; a result arrives through
 * ItemChanged(), which reads the diagonals and the load back from the mark, fills the fields and
 * colours a limit that is passed. NewToolOnMouseDown() and opUpdate() choose the current mark, and
 * a lock held by the mark blocks load changes. Showing the page swaps the host's tool edition mode
 * and leaving it restores the saved one. Save() exports the scene's Vickers marks, not just the
 * current one.
 */
#include "toolbarhardness.h"

#include "framework/abstractbaseitem.h"
#include "calibration.h"
#include "config/numberentry.h"
#include "csvwriters.h"
#include "framework/itemfactory.h"
#include "processhost.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "shell/fileutils.h"
#include "vickerschargerecord.h"


#include <algorithm>

namespace {

constexpr double standardGravity = 0.00980665; // newtons per gram-force
constexpr double newtonsPerPoundForce = 4.448222;

const char limitMark[] = "color: blue; background-color: yellow";

// The text is a rounded label and newtons is the value that reaches the mark: picking "0.098"
// sends 0.09806.
struct Load
{
    const char* text;
    double newtons;
};
// QT_TRANSLATE_NOOP only marks a text for extraction; the constructor's tr() looks it up, so the
// context given here must stay the class name. The order counts too, since the constructor
// preselects an entry by its index.
const Load loads[] = {
    {QT_TRANSLATE_NOOP("ToolBarHardness", "0.098"), 0.09806}, {QT_TRANSLATE_NOOP("ToolBarHardness", "0.245"), 0.24516},
    {QT_TRANSLATE_NOOP("ToolBarHardness", "0.49"), 0.49033},  {QT_TRANSLATE_NOOP("ToolBarHardness", "0.98"), 0.98066},
    {QT_TRANSLATE_NOOP("ToolBarHardness", "1.96"), 1.96132},  {QT_TRANSLATE_NOOP("ToolBarHardness", "2.94"), 2.94198},
    {QT_TRANSLATE_NOOP("ToolBarHardness", "4.9"), 4.90332},   {QT_TRANSLATE_NOOP("ToolBarHardness", "9.8"), 9.80665},
};

// Text that is no number is no limit.
double limitOf(const QLineEdit* edit)
{
    return NumberEntry::read(edit->text()).value_or(0.0);
}

} // namespace

// The analysis pages' pictures live in the static application library.
void registerAnalysisResources()
{
    // The macro declares an external function and must be expanded outside any namespace, so this
    // helper cannot move into the anonymous one above. Without the call the linker may leave a
    // static library's resources out.
    Q_INIT_RESOURCE(analysis);
}

ToolBarHardness::ToolBarHardness(QWidget* parent, int tabIndex, QWidget* mainView, MesureScene* scene,
                                 ProcessHost* host)
    : DockToolBar(tr("Hardness"), parent)
    , DockPage(tabIndex, mainView, scene)
    , m_scene(scene)
    , m_host(host)
{
    // m_host is used without a null check from here on, so this has to come before the first call
    // on it.
    m_host = givenOrOwn(m_host, m_ownHost);
    // ItemChanged() and Save() dereference globalCalibration unchecked, so it has to exist before
    // either can run.
    createGlobalCalibration();
    // Comes before setupUi() so that any icon set there can already find its picture.
    registerAnalysisResources();
    setupUi(this);
    m_savedEditionMode = m_host->toolEditionMode();
    setMovable(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    setViewButtonTips(this);
    lineEditMAX->setToolTip(tr("Maximum Value or Zero"));
    lineEditMIN->setToolTip(tr("Minimum Value or Zero"));
    comboBoxCHARGE->setToolTip(tr("Charge Menu"));
    toolButtonUPDATE->setToolTip(tr("Update"));
    toolButtonKEYBOARD->setToolTip(QString());

    NumberEntry::fit(lineEditMAX);
    NumberEntry::fit(lineEditMIN);

    clearResults();

    // The newton value travels as the entry's data; sendLoad() reads that and never parses the
    // translated label.
    for (const Load& load : loads)
        comboBoxCHARGE->addItem(QIcon(), tr(load.text), load.newtons);
    // Index 3 is the "0.98" entry, 0.98066 N. It is set before the connection below, so
    // CHARGEchanged() does not run during construction.
    comboBoxCHARGE->setCurrentIndex(3);
    connect(comboBoxCHARGE, &QComboBox::currentIndexChanged, this, &ToolBarHardness::CHARGEchanged);

    toolButtonTOOLS->setIcon(QIcon(getIconFor(QStringLiteral("VickersPItem"))));
    toolButtonTOOLS->setToolTip(tr("VickersP"));
    toolButtonLOCK->setToolTip(tr("Lock/Unlock"));
    toolButtonUPDATE->setToolTip(tr("Update"));

    connect(toolButtonTOOLS, &QToolButton::pressed, this, &ToolBarHardness::opPolygon4);
    connect(toolButtonLOCK, &QToolButton::pressed, this, &ToolBarHardness::opLock);
    connect(toolButtonUPDATE, &QToolButton::pressed, this, &ToolBarHardness::opUpdate);
    connect(toolButtonSAVE, &QToolButton::pressed, this, &ToolBarHardness::Save);

    // These fields only show results. The two limit fields are not in the list and stay open to
    // typing.
    for (QLineEdit* edit : {lineEditCHARGE, lineEditD1, lineEditD2, lineEditD1D2, lineEditVALUE, lineEditCHARGE2,
                            lineEditPOUNDF, lineEditPOND, lineEditKPOND})
        edit->setEnabled(false);
}

// Defaulted here because the header only forward declares ProcessHost, and m_ownHost needs the
// complete type to delete it.
ToolBarHardness::~ToolBarHardness() = default;

void ToolBarHardness::clearResults()
{
    for (QLineEdit* edit : {lineEditD1, lineEditD2, lineEditD1D2, lineEditVALUE})
        edit->setText(QStringLiteral("0"));
}

void ToolBarHardness::clearLimitMarks()
{
    lineEditMAX->setStyleSheet(QString());
    lineEditMIN->setStyleSheet(QString());
}

void ToolBarHardness::setCurrentItem(AbstractBaseItem* item)
{
    // The old mark's deletion must not clear the fields once another mark fills them. Dropping the
    // connection first also keeps it single when the same mark is set again.
    if (m_current)
        disconnect(m_current, &QObject::destroyed, this, nullptr);
    m_current = item;
    // A mark deleted in the scene leaves nothing to show.
    if (item)
        connect(item, &QObject::destroyed, this, [this] {
            // A QPointer is already null by the time destroyed() is emitted, so m_current needs no
            // reset here.
            clearResults();
            toolButtonLOCK->setIcon(QIcon(QStringLiteral(":/lock_open.png")));
        });
}

void ToolBarHardness::sendLoad(AbstractBaseItem* item)
{
    // The record lives on the stack: the pointer handed over is valid only during the call.
    VickersChargeRecord record;
    record.load = comboBoxCHARGE->currentData().toDouble();
    item->setSpecificparameters(QStringLiteral("VICKERS"), &record);
}

// ---- results -------------------------------------------------------------------------------------

void ToolBarHardness::ItemChanged(void* item, QString what, void* result)
{
    // This test has to come before the casts: result is read as a double only for "VICKERS", and a
    // caller must pass item as a pointer converted from AbstractBaseItem*, as opUpdate() does.
    if (what != QLatin1String("VICKERS") || !item || !result)
        return;
    auto* mark = static_cast<AbstractBaseItem*>(item);
    clearLimitMarks();
    const double hv = *static_cast<const double*>(result);
    const double d1 = mark->accessmesure(Mesure::Distance1);
    const double d2 = mark->accessmesure(Mesure::Distance2);
    const double load = mark->accessmesure(Mesure::Vickers::LoadNewtons);
    const int p = globalCalibration->precisionNumber;
    // Hardness and the converted values get at least three decimals, while the diagonals follow
    // the calibration: precision 2 gives 2 and 3 decimals, precision 4 gives 4 for both.
    const int q = std::max(p, 3);
    lineEditD1->setText(QString::number(d1, 'f', p));
    lineEditD2->setText(QString::number(d2, 'f', p));
    lineEditD1D2->setText(QString::number((d1 + d2) / 2, 'f', p));
    lineEditVALUE->setText(QString::number(hv, 'f', q));
    lineEditCHARGE->setText(QString::number(load, 'f', q));
    // Newtons to gram-force: the 9.80665 N entry shows as 1000.
    lineEditCHARGE2->setText(QString::number(load / standardGravity, 'f', q));
    lineEditPOUNDF->setText(QString::number(hv / newtonsPerPoundForce, 'f', q));
    lineEditPOND->setText(QString::number(hv / standardGravity, 'f', q));
    lineEditKPOND->setText(QString::number(hv * 0.001 / standardGravity, 'f', q));

    // A limit of 0 is no limit.
    const double upper = limitOf(lineEditMAX);
    // The unrounded value is compared, and strictly: with a maximum of 500, a hardness of 500
    // stays unmarked and 500.0001 is marked, although three decimals show both as 500.000.
    if (upper != 0 && hv > upper)
        lineEditMAX->setStyleSheet(QString::fromLatin1(limitMark));
    const double lower = limitOf(lineEditMIN);
    if (lower != 0 && hv < lower)
        lineEditMIN->setStyleSheet(QString::fromLatin1(limitMark));
}

void ToolBarHardness::videoStarted(void*, cameraInfos*) {}
void ToolBarHardness::videoStopped(void*) {}
void ToolBarHardness::updateUI() {}

// ---- pages ---------------------------------------------------------------------------------------

// Each finished mark returns the scene to selection while the page is shown.
void ToolBarHardness::onSelectedFromTab()
{
    // The mode has to be read before it is replaced, or leaving the page would have nothing of the
    // operator's to restore.
    m_savedEditionMode = m_host->toolEditionMode();
    m_host->setToolEditionMode(AbstractBaseItem::FinishedBackToSelect);
}

void ToolBarHardness::onUnSelectedFromTab()
{
    m_host->setToolEditionMode(m_savedEditionMode);
    // Ends a mark tool that is still armed, so that it does not carry over to the next page.
    if (m_scene)
        m_scene->SetSelect(QStringLiteral("Select"), 0);
}

// The leave step belongs to leaving this page: run on every other change it would put back a
// mode the operator chose on another page.
void ToolBarHardness::tabSelectionChanged(int index)
{
    if (isCurrentPage(index)) {
        m_shown = true;
        onSelectedFromTab();
    } else if (m_shown) {
        // Cleared so that the leave step runs once per visit: going from this page to a second and
        // then to a third restores the mode on the first change only.
        m_shown = false;
        onUnSelectedFromTab();
    }
}

// ---- marks ---------------------------------------------------------------------------------------

void ToolBarHardness::setLockStateTool(bool mLockerState)
{
    if (!m_current)
        return;
    // The mark itself holds the lock, so it keeps its state while other marks are current; the
    // button only mirrors it.
    m_current->setInternalLock(mLockerState);
    toolButtonLOCK->setIcon(QIcon(mLockerState ? QStringLiteral(":/lock.png") : QStringLiteral(":/lock_open.png")));
}

QList<AbstractBaseItem*> ToolBarHardness::get_VickersP()
{
    QList<AbstractBaseItem*> marks;
    if (!m_scene)
        return marks;
    for (QGraphicsItem* g : m_scene->getOverlayItems()) {
        // toGraphicsObject() gives null for plain graphics items and qobject_cast passes null
        // through, so such overlays drop out at the test below.
        auto* item = qobject_cast<AbstractBaseItem*>(g->toGraphicsObject());
        if (item && item->getType() == QLatin1String("VickersPItem"))
            marks.append(item);
    }
    return marks;
}

void ToolBarHardness::CHARGEchanged(int)
{
    // A locked mark keeps its load. The new choice still stands in the combo box and goes to the
    // next mark drawn.
    if (!m_current || m_current->getInternalLock())
        return;
    clearLimitMarks();
    // The load has to reach the mark before it is measured again, or the hardness would come from
    // the old one.
    sendLoad(m_current);
    m_current->computeMesures(nullptr);
}

void ToolBarHardness::opPolygon4()
{
    // Lets go of the previous mark, so a load chosen before the next mark is drawn does not alter
    // it.
    setCurrentItem(nullptr);
    toolButtonLOCK->setIcon(QIcon(QStringLiteral(":/lock_open.png")));
    if (m_scene)
        m_scene->SetSelect(QStringLiteral("VickersPItem"), 0);
    clearLimitMarks();
    if (m_scene)
        m_scene->setModified();
}

void ToolBarHardness::NewToolOnMouseDown(AbstractBaseItem* item)
{
    if (!item)
        return;
    // The mark becomes current as soon as the mouse is pressed, and gets the load before its
    // diagonals are finished.
    setCurrentItem(item);
    sendLoad(item);
}

void ToolBarHardness::opLock()
{
    if (m_current)
        setLockStateTool(!m_current->getInternalLock());
}

void ToolBarHardness::opUpdate()
{
    if (!m_scene)
        return;
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty())
        return;
    auto* item = qobject_cast<AbstractBaseItem*>(selected.first()->toGraphicsObject());
    // Choosing the mark that is already current does nothing.
    if (!item || item->getType() != QLatin1String("VickersPItem") || item == m_current)
        return;
    setCurrentItem(item);
    // Feeds the stored hardness through the same path as a fresh result. The mark's load is read,
    // not rewritten, so the load field may differ from the combo box.
    double hardness = item->accessmesure(Mesure::Vickers::Hardness);
    ItemChanged(item, QStringLiteral("VICKERS"), &hardness);
    toolButtonLOCK->setIcon(
        QIcon(item->getInternalLock() ? QStringLiteral(":/lock.png") : QStringLiteral(":/lock_open.png")));
}

// ---- export --------------------------------------------------------------------------------------

void ToolBarHardness::Save()
{
    // A current mark is required even though every Vickers mark in the scene is exported.
    if (!m_current)
        return;
    const QString proposed =
        defaultFilePath(m_host->documentsFolder(), m_host->currentFileName(), QStringLiteral(".csv"));
    const QString path = askOperatorSaveFile(this, tr("Select CSV"), proposed, tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    const QString separator = m_host->csvSeparator();
    // The D1/D2 column is in millimetres whatever the calibration's unit: micrometres per pixel.
    const double micronsPerPixel = globalCalibration->calibrationUnitBase * 1000.0;
    // A calibrationUnitBase of 0.0005 gives 0.5 micrometres per pixel. The file is opened only
    // after a successful write.
    if (!exportCSV_Vickers(get_VickersP(), micronsPerPixel, path, separator)) {
        askOperator({QMessageBox::Warning, QStringLiteral("WARNING"),
                     tr("The file %1 could not be written.").arg(path), QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    // An empty separator setting is opened as a semicolon; a longer one counts by its first
    // character.
    m_host->openCsvFile(path, separator.isEmpty() ? QChar(u';') : separator.at(0));
}
