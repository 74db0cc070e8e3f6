/*
 * Shows memory and process figures beside the user's settings and stores the settings on APPLY.
 * The constructor copies the record into widgets and its colours into members; the slots change
 * only those, and closingOK() copies them back, so leaving without APPLY keeps the record as it
 * was. The figures are filled in once and do not follow the system while the dialog is open.
 * Without a record the figures still show, but APPLY is disabled. The record is borrowed and must
 * outlive the dialog's use.
 */
#include "coresettings.h"

#include "results/reportdialog.h"
#include "scene/askoperator.h"
#include "usersettings.h"

#include <QFileDialog>

#include <cmath>

namespace {

// A percentage of two 64-bit figures, without overflow.
int percent(quint64 part, quint64 whole)
{
    // The product needs 128 bits, as a part above about 1.8e17 times 100 no longer fits 64.
    // Limiting part to whole caps the result at 100, and a whole of 0 gives 0. Fractions are
    // dropped: 3 of 8 gives 37.
    return whole ? int((unsigned __int128)qMin(part, whole) * 100 / whole) : 0;
}

QString kib(quint64 bytes)
{
    return QString::number(bytes / 1024);
}

QString pagesInKib(quint64 pages, quint64 pageSize)
{
    // Multiplying before dividing loses nothing for pages smaller than 1024 bytes: 3 pages of 512
    // give 1, while dividing first would give 0.
    const unsigned __int128 k = (unsigned __int128)pages * pageSize / 1024;
    // QString::number() has no 128-bit form, so a larger result is shown as the highest 64-bit
    // value instead of losing its upper bits.
    return QString::number(k > ~quint64(0) ? ~quint64(0) : quint64(k));
}

} // namespace

// The parent argument is not used: the dialog has no parent widget, so none will delete it and its
// creator has to.
coreSettings::coreSettings(QWidget *, UserSettings *settings, int applicationMode, const SystemFigures &figures)
    : QDialog(nullptr)
    , m_settings(settings)
{
    setupUi(this);
    // CustomizeWindowHint turns off the default title bar hints, so that the removal of the system
    // menu and the close button can take effect.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
    setFixedSize(541, 615);

    showFigures(figures);
    for (QLineEdit *edit : {lineEditDOCPATH, lineEditIMAGEPATH, lineEditSMILEYSPATH})
        edit->setEnabled(false);
    spinBoxTIFF->setRange(0, 1);
    spinBoxTIFF->setEnabled(false);

    ColorChooser *const swatches[] = {colorChooserDefault, colorChooserGrid, colorChooserLock, colorChooserUnlock,
                                      colorChooserCrossHair};
    if (m_settings) {
        const UserSettings &s = *m_settings;
        // Stored as a factor and shown as a percentage: 0.25 appears as 25, and closingOK()
        // divides by 100 again.
        doubleSpinBoxVWRATIO->setValue(s.VWorkshopMUL * 100.0);
        // The grid spins show whole pixels; APPLY stores what they show.
        spinBoxGRIDX->setValue(int(std::trunc(qBound(-1e9, s.GridX, 1e9))));
        // The bounds come before the cast because converting a double beyond int's range is
        // undefined. trunc() cuts toward zero: 12.7 shows 12 and -12.7 shows -12.
        spinBoxGRIDY->setValue(int(std::trunc(qBound(-1e9, s.GridY, 1e9))));
        // A spin box moves a value outside its range to the nearest limit, and APPLY then stores
        // that limit.
        spinBoxMAXOBJECTS->setValue(s.MaxObjects);
        spinBoxMINAREA->setValue(s.mMinAreaObjects);
        spinBoxMARK->setValue(s.DefMarkerSize);
        spinBoxPRECISION->setValue(s.precisionNumber);
        spinBoxJPEG->setValue(s.DevExtendFlags);

        // The members start from the record because a swatch reports only what the operator picks;
        // a colour left alone is thus written back from here.
        m_defaultColor = s.DefColor;
        m_gridColor = s.GridColor;
        m_lockColor = s.DefLockColor;
        m_unlockColor = s.DefUnlockColor;
        m_crossHairColor = s.CrossHairColor;
        // Must keep the order of `swatches`, as the loop pairs the two arrays by index.
        const QColor colors[] = {m_defaultColor, m_gridColor, m_lockColor, m_unlockColor, m_crossHairColor};
        for (int i = 0; i < 5; ++i) {
            swatches[i]->setColor(colors[i]);
            swatches[i]->update();
        }

        comboBoxSTYLETOOLBAR->setCurrentIndex(s.usePopUp);
        comboBoxREPORTMODEL->setCurrentIndex(s.reportModel);

        comboBoxSTYLE->clear();
        const QStringList styles{QStringLiteral("plastique"), QStringLiteral("oxStyle"), QStringLiteral("lightgray"),
                                 QStringLiteral("darkgray")};
        for (int i = 0; i < styles.size(); ++i)
            comboBoxSTYLE->addItem(QIcon(), styles[i], i);
        // findText() gives -1 for a text the box lacks, which qMax() turns into the first entry.
        // An unknown style therefore shows as "plastique", and APPLY stores that.
        comboBoxSTYLE->setCurrentIndex(qMax(0, comboBoxSTYLE->findText(s.style)));
        comboBoxIMAGEFORMAT->setCurrentIndex(qMax(0, comboBoxIMAGEFORMAT->findText(s.ImageExt)));

        // Only 2 ticks the box. closingOK() writes 2 or 1, so another stored value becomes 1 on
        // APPLY.
        checkBoxEmbeddedScreen->setChecked(s.SecondDisplay == 2);
        checkBoxACTIVESTATE->setChecked(s.AutoActiveState != 0);
        // Display only, yet closingOK() still reads it: a non-zero state is stored back as 1.
        checkBoxACTIVESTATE->setEnabled(false);

        lineEditDOCPATH->setText(s.docPath);
        lineEditIMAGEPATH->setText(s.imagePath);
        lineEditSMILEYSPATH->setText(s.userPath);

        HEADERbutton->setEnabled(applicationMode >= 3);
        colorChooserGrid->setEnabled(false);
    } else {
        // The element type is spelled out because the widgets are of different classes, from which
        // no common type could be deduced.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 spinBoxMARK, spinBoxPRECISION, checkBoxACTIVESTATE, checkBoxEmbeddedScreen, spinBoxGRIDX,
                 spinBoxGRIDY, comboBoxIMAGEFORMAT, comboBoxSTYLE, comboBoxSTYLETOOLBAR, doubleSpinBoxVWRATIO,
                 pushButtonDOCPATH, pushButtonIMAGEPATH, pushButtonSMILEYSPATH, APPLYButton, HEADERbutton})
            w->setEnabled(false);
        for (ColorChooser *swatch : swatches)
            swatch->setEnabled(false);
    }
    for (ColorChooser *swatch : swatches)
        swatch->setStatusTip(tr("ColorPicker"));

    // These buttons act on pressed, so a slot runs when the mouse button goes down, not when it is
    // released.
    connect(pushButtonDOCPATH, &QPushButton::pressed, this, &coreSettings::docPath);
    connect(pushButtonIMAGEPATH, &QPushButton::pressed, this, &coreSettings::imagePath);
    connect(pushButtonSMILEYSPATH, &QPushButton::pressed, this, &coreSettings::smileysPath);
    connect(APPLYButton, &QPushButton::pressed, this, &coreSettings::closingOK);
    connect(HEADERbutton, &QPushButton::pressed, this, &coreSettings::reportHeader);
    connect(colorChooserDefault, &ColorChooser::sendColor, this, &coreSettings::DefaultColorChanged);
    connect(colorChooserGrid, &ColorChooser::sendColor, this, &coreSettings::GridColorChanged);
    connect(colorChooserLock, &ColorChooser::sendColor, this, &coreSettings::LockColorChanged);
    connect(colorChooserUnlock, &ColorChooser::sendColor, this, &coreSettings::UnlockColorChanged);
    connect(colorChooserCrossHair, &ColorChooser::sendColor, this, &coreSettings::CrossHairColorChanged);
}

void coreSettings::showFigures(const SystemFigures &f)
{
    const MemoryStatusRecord &m = f.status;
    const PerformanceRecord &p = f.performance;
    progressBarMemoryUsed->setRange(0, 100);
    // A progress bar ignores a value outside its range, so a load above 100 would leave the old
    // reading without this limit.
    progressBarMemoryUsed->setValue(int(qMin<quint64>(m.memoryLoad, 100)));
    // Percentages, so the bars work whatever the size of the figures.
    progressBarMemoryFree->setRange(0, 100);
    progressBarMemoryFree->setValue(percent(m.availableVirtual, m.totalVirtual));
    progressBarMemoryReserved->setRange(0, 100);
    progressBarMemoryReserved->setValue(percent(p.commitTotal, p.commitLimit));

    // The two working set figures come in bytes, the memory figures after them in pages, hence the
    // two converters; the last three are plain counts.
    lineEditWorkingSize->setText(kib(f.process.workingSet));
    lineEditWorkingPeak->setText(kib(f.process.peakWorkingSet));
    lineEditSysCache->setText(pagesInKib(p.systemCache, p.pageSize));
    lineEditKernelTotal->setText(pagesInKib(p.kernelTotal, p.pageSize));
    lineEditCommitTotal->setText(pagesInKib(p.commitTotal, p.pageSize));
    lineEditCommitLimit->setText(pagesInKib(p.commitLimit, p.pageSize));
    lineEditCommitPeak->setText(pagesInKib(p.commitPeak, p.pageSize));
    lineEditHandleCount->setText(QString::number(p.handleCount));
    lineEditThreadCount->setText(QString::number(p.threadCount));
    lineEditProcessCount->setText(QString::number(p.processCount));
    for (QLineEdit *edit : {lineEditWorkingSize, lineEditWorkingPeak, lineEditSysCache, lineEditKernelTotal,
                            lineEditCommitTotal, lineEditCommitLimit, lineEditCommitPeak, lineEditHandleCount,
                            lineEditThreadCount, lineEditProcessCount})
        edit->setEnabled(false);
}

// `start` names the record's field where browsing begins. The choice goes only into the line edit,
// so a second browse before APPLY begins at the stored folder again.
void coreSettings::chooseFolder(QLineEdit *edit, const QString &title, QString UserSettings::*start, bool native)
{
    if (!m_settings)
        return;
    const QString from = m_settings->*start;
    // The lambda refers to this call's local variables, so it must not be kept and run after this
    // function has returned.
    const QString folder = askOperatorOpenFile(title, from, QString(), [&] {
        return native ? QFileDialog::getExistingDirectory(this, title, from,
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
                      : runFolderDialog(this, title, from);
    });
    // An empty answer means no folder was chosen, and the path shown stays.
    if (!folder.isEmpty())
        edit->setText(folder);
}

void coreSettings::docPath()
{
    chooseFolder(lineEditDOCPATH, tr("Select Document Folder"), &UserSettings::docPath, false);
}

void coreSettings::imagePath()
{
    chooseFolder(lineEditIMAGEPATH, tr("Select Image Folder"), &UserSettings::imagePath, false);
}

void coreSettings::smileysPath()
{
    chooseFolder(lineEditSMILEYSPATH, tr("Select User Folder"), &UserSettings::userPath, true);
}

// The colour slots only note the pick for closingOK(); the swatch already shows it when the signal
// arrives.
void coreSettings::DefaultColorChanged(QColor color) { m_defaultColor = color; }
void coreSettings::GridColorChanged(QColor color) { m_gridColor = color; }
void coreSettings::LockColorChanged(QColor color) { m_lockColor = color; }
void coreSettings::UnlockColorChanged(QColor color) { m_unlockColor = color; }
void coreSettings::CrossHairColorChanged(QColor color) { m_crossHairColor = color; }

void coreSettings::reportHeader()
{
    // May live on the stack because exec() returns only once the dialog is closed.
    reportDialog dialog(this);
    dialog.exec();
}

void coreSettings::closingOK()
{
    if (m_settings) {
        UserSettings &s = *m_settings;
        s.SecondDisplay = checkBoxEmbeddedScreen->isChecked() ? 2 : 1;
        s.ImageExt = comboBoxIMAGEFORMAT->currentText();
        s.style = comboBoxSTYLE->currentText();
        // A stored model the box does not offer stays as stored.
        if (comboBoxREPORTMODEL->currentIndex() >= 0)
            s.reportModel = comboBoxREPORTMODEL->currentIndex();
        s.docPath = lineEditDOCPATH->text();
        s.imagePath = lineEditIMAGEPATH->text();
        s.userPath = lineEditSMILEYSPATH->text();
        s.GridX = spinBoxGRIDX->value();
        s.GridY = spinBoxGRIDY->value();
        s.MaxObjects = spinBoxMAXOBJECTS->value();
        s.mMinAreaObjects = spinBoxMINAREA->value();
        // The grid is drawn half transparent, whatever was picked.
        s.GridColor = QColor(m_gridColor.red(), m_gridColor.green(), m_gridColor.blue(), 127);
        s.precisionNumber = spinBoxPRECISION->value();
        s.DevExtendFlags = spinBoxJPEG->value();
        // As with the report model, -1 means nothing is selected, and the stored value is kept.
        if (comboBoxSTYLETOOLBAR->currentIndex() >= 0)
            s.usePopUp = comboBoxSTYLETOOLBAR->currentIndex();
        s.DefColor = m_defaultColor;
        s.DefLockColor = m_lockColor;
        s.DefUnlockColor = m_unlockColor;
        s.CrossHairColor = m_crossHairColor;
        s.DefMarkerSize = spinBoxMARK->value();
        s.AutoActiveState = checkBoxACTIVESTATE->isChecked() ? 1 : 0;
        s.VWorkshopMUL = doubleSpinBoxVWRATIO->value() / 100.0;
    }
    // Only the record in memory has changed by now; the accepted result is what tells the caller
    // so.
    accept();
}
