#pragma once

#include "framework/abstractbaseitem.h"
#include "dockpage.h"
#include "docktoolbar.h"
#include "ui_calib.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class MesureScene;
class ProcessHost;
class QAction;
class QGridLayout;
class QMenu;
class ctkPopupWidget;
struct cameraInfos;

// The calibration page: shows and edits the program's one calibration. The administrator
// calibrates on a detected circle (AUTO) or on a reference rectangle (MANUAL), locks it (the
// camera's controls go off) and saves it as a calibration file.
class ToolBarCalib : public DockToolBar, public Ui_Form, public DockPage
{
    Q_OBJECT

public:
    // Finds round blobs: sizes get (radius, radius), the largest first, centres their centres.
    using CircleFinder = std::function<bool(QImage& image, QList<QPointF>& sizes, QList<QPointF>& centres)>;
    // Asks for the reference length in the given unit; nothing when the operator cancels.
    using ValueQuestion = std::function<std::optional<double>(const QString& title, const QString& label,
                                                              double initial)>;

    // Without a host the panel keeps a user's values to itself.
    ToolBarCalib(QWidget* parent, int tabIndex, QWidget* mainView, MesureScene* scene,
                 ProcessHost* host = nullptr);
    ~ToolBarCalib() override;

    // The calibration is validated: the camera's zoom and focus must not move (the tools page's
    // video lock flips it too, then calls updateUI).
    bool locked = false;

    void setCircleFinder(CircleFinder finder) { m_circleFinder = std::move(finder); }
    void setValueQuestion(ValueQuestion question) { m_valueQuestion = std::move(question); }

    ProcessHost* host() const { return m_host; }
    AbstractBaseItem* calibrationRectangle() const;
    QMenu* calibrationMenu() const { return m_calibMenu; }
    int unitToRestore() const { return m_unitToRestore; }
    bool isManual() const { return m_manual == 1; }

public slots:
    void updateUI();
    void tabSelectionChanged(int index) override;
    void VideozoomChange(void* plugin, double zoom);
    void VideofocusChange(void* plugin, double focus);
    void VideovalueChange(void* plugin, QString key, QVariant value);
    // Kept for the calibration menu's call; nothing to check.
    void calibCheck();

public slots:
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void SpinRADIUSChanged(double value);
    void comboBoxUnitChanged(int index);
    void opCalibCompute();
    void opCalib();
    void opLockUnlock();
    void opLock();
    void opUnlock();
    void opSave();
    void opRefresh();
    void opASK();
    void calibrationSupport(QAction* action);
    void onObjectDelete(void* params, QString type, quint32 guid);

private:
    bool isAdministrator() const;
    bool computeCalibration();
    void setUnitEntry(int index);
    void showRatios();
    void removeRectangle();
    void placeRectangle(const QRectF& rect);
    bool fetchCameraInfos(cameraInfos& infos) const;
    void tell(const QString& title, const QString& text) const;
    void takeFormFields();
    void takeTypedReference();
    // The width in pixels a lock would now compute from: the administrator's rectangle, when it
    // tells another length than the calibration in use or the reference was typed anew since.
    std::optional<double> rectanglePixelsToApply() const;
    // The lock; false when the rectangle's computation was refused.
    bool lockAndApply();

    MesureScene* m_scene = nullptr;
    std::unique_ptr<ProcessHost> m_ownHost;
    ProcessHost* m_host = nullptr;
    QList<QPair<int, QString>> m_units;
    QPointer<AbstractBaseItem> m_rectangle;
    QMenu* m_calibMenu = nullptr;
    ctkPopupWidget* m_popup = nullptr;
    QGridLayout* m_popupLayout = nullptr;
    int m_manual = 0;
    // AUTO refused the picture ("Invalid Operate", "Untrusted Operate"): the rectangle is the
    // default square, not one around a circle, and the lock keeps the calibration.
    bool m_autoRefused = false;
    int m_unitToRestore = 1;
    // Whether the camera's controls were last switched off by this panel.
    bool m_controlsOff = false;
    CircleFinder m_circleFinder;
    ValueQuestion m_valueQuestion;
};
