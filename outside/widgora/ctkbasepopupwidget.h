#pragma once

#include <QFrame>
#include <QPointer>

class QTimer;
class QVariantAnimation;

// A frame that slides out beside a base widget. It is a tool window of its own, so it never
// takes the focus from the window under it. With automatic showing it opens while the pointer
// rests on the base widget and closes once the pointer has left both; an inactive pop-up never
// opens.
class ctkBasePopupWidget : public QFrame
{
    Q_OBJECT
public:
    explicit ctkBasePopupWidget(QWidget* parent = nullptr);
    ~ctkBasePopupWidget() override;

    QWidget* baseWidget() const { return m_baseWidget; }
    virtual void setBaseWidget(QWidget* widget);

    // Horizontal opens to the right of the base widget, vertical below it.
    Qt::Orientations orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientations orientation);

    // Milliseconds the slide takes; 0 shows at once.
    int effectDuration() const { return m_effectDuration; }
    void setEffectDuration(int milliseconds);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    // Whether the slide of the last opening has ended.
    bool isOpen() const;

public Q_SLOTS:
    virtual void showPopup();
    virtual void hidePopup();

Q_SIGNALS:
    void popupOpened(bool open);

protected:
    // Where the pop-up stands when fully open, in global coordinates.
    QRect openGeometry() const;
    QPointer<QWidget> m_baseWidget;

private:
    void applyReveal(double fraction);

    Qt::Orientations m_orientation = Qt::Vertical;
    int m_effectDuration = 333;
    bool m_active = true;
    QVariantAnimation* m_slide = nullptr;
};
