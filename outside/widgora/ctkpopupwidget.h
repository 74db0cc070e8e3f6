#pragma once

#include "ctkbasepopupwidget.h"

// The sliding pop-up with automatic showing and hiding on hover of its base widget.
class ctkPopupWidget : public ctkBasePopupWidget
{
    Q_OBJECT
public:
    explicit ctkPopupWidget(QWidget* parent = nullptr);
    ~ctkPopupWidget() override;

    void setBaseWidget(QWidget* widget) override;

    bool autoShow() const { return m_autoShow; }
    void setAutoShow(bool on);
    bool autoHide() const { return m_autoHide; }
    void setAutoHide(bool on);

    // Milliseconds the pointer may be outside before the pop-up closes.
    static constexpr int hideDelay = 200;

public Q_SLOTS:
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pointerInside() const;
    void checkLeave();

    bool m_autoShow = true;
    bool m_autoHide = true;
    QTimer* m_hideTimer = nullptr;
};
