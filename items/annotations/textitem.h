#pragma once

#include <QGraphicsTextItem>

// The editable text of a note: typed in place, or edited as rich text in TextItemDialog by a
// double click. Its document loads no resource named in the HTML.
class TextItem : public QGraphicsTextItem
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle)
    Q_PROPERTY(double shearHorizontal READ shearHorizontal WRITE setShearHorizontal)
    Q_PROPERTY(double shearVertical READ shearVertical WRITE setShearVertical)

public:
    enum { Type = UserType + 3 };

    explicit TextItem(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }

    double angle() const { return m_angle; }
    double shearHorizontal() const { return m_shearHorizontal; }
    double shearVertical() const { return m_shearVertical; }
    // While blocked, edit() opens nothing (a note that follows a measured item).
    bool editBlocked() const { return m_editBlock; }
    void setEditBlocked(bool block) { m_editBlock = block; }
    // Typing in place: the editor takes the keyboard focus, with the whole text selected (so the
    // first key replaces it) or the cursor at its end. Not while blocked.
    void startEditing(bool selectAll);
    // While true, the keys go to the text, not to the scene's commands.
    bool isEditing() const;

Q_SIGNALS:
    void dirty();
    void lostFocus();
    void selectedChange(QGraphicsItem* item);

public Q_SLOTS:
    void setAngle(double angle);
    void setShearHorizontal(double shear);
    void setShearVertical(double shear);
    void setShear(double horizontal, double vertical);
    void edit();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateTransform();

    double m_angle = 0;
    double m_shearHorizontal = 0;
    double m_shearVertical = 0;
    bool m_editBlock = false;
    // Between startEditing and the loss of the focus.
    bool m_typing = false;
};
