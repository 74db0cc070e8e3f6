#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// A round menu that opens around a point: a ring of sectors, one per item, the first centred
// at the top and the others following clockwise. Choosing a sector calls its receiver's slot;
// a choice in the centre (inside the inner radius) or outside the ring only closes the menu.
class QtPieMenu : public QWidget
{
    Q_OBJECT
public:
    QtPieMenu(const QString& title, QWidget* parent = nullptr, const char* name = nullptr, uint innerRadius = 15,
              uint outerRadius = 75);
    ~QtPieMenu() override;

    QString title() const { return m_title; }
    uint innerRadius() const { return m_innerRadius; }
    uint outerRadius() const { return m_outerRadius; }
    void setInnerRadius(uint radius);
    void setOuterRadius(uint radius);

    // member is a slot signature as SLOT() writes it; index -1 appends.
    int insertItem(const QIcon& icon, QObject* receiver, const char* member, int index = -1);
    int count() const { return int(m_items.size()); }

    // The sector at a point given relative to the centre, or -1 for the centre and outside.
    int indexAt(QPoint fromCentre) const;
    // Calls the item's slot; false for an index that is no item.
    bool activateItem(int index);

public Q_SLOTS:
    void popup(const QPoint& globalCentre);

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Item
    {
        QIcon icon;
        QPointer<QObject> receiver;
        QByteArray slot;
    };
    QPoint centre() const;
    void fitSize();

    QString m_title;
    uint m_innerRadius;
    uint m_outerRadius;
    QList<Item> m_items;
    int m_hover = -1;
};
