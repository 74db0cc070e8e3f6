#include "textitem.h"

#include "inerttextdocument.h"
#include "operatordialogs.h"
#include "textitemdialog.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTextCursor>

TextItem::TextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setDocument(new InertTextDocument(this));
    setFont(QFont(QStringLiteral("Courier"), 12, QFont::Normal, false));
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges);
}

void TextItem::setAngle(double angle)
{
    if (!isSelected() || qFuzzyCompare(angle, m_angle))
        return;
    m_angle = angle;
    updateTransform();
}

void TextItem::setShearHorizontal(double shear)
{
    setShear(shear, m_shearVertical);
}

void TextItem::setShearVertical(double shear)
{
    setShear(m_shearHorizontal, shear);
}

void TextItem::setShear(double horizontal, double vertical)
{
    if (!isSelected() || (qFuzzyCompare(horizontal, m_shearHorizontal) && qFuzzyCompare(vertical, m_shearVertical)))
        return;
    m_shearHorizontal = horizontal;
    m_shearVertical = vertical;
    updateTransform();
}

void TextItem::updateTransform()
{
    QTransform t;
    t.shear(m_shearHorizontal, m_shearVertical);
    t.rotate(m_angle);
    setTransform(t);
}

void TextItem::edit()
{
    if (m_editBlock)
        return;
    QWidget* window = nullptr;
    if (QGraphicsScene* s = scene(); s && !s->views().isEmpty())
        window = s->views().constFirst()->window();
    TextItemDialog dialog(this, scene(), window);
    if (execOperatorDialog(dialog) == QDialog::Accepted)
        emit dirty();
}

QVariant TextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedChange) {
        // Inside a note the selection belongs to the note.
        if (QGraphicsItem* owner = parentItem()) {
            owner->setSelected(value.toBool());
            return QVariant(false);
        }
    }
    return QGraphicsTextItem::itemChange(change, value);
}

void TextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void TextItem::focusInEvent(QFocusEvent* event)
{
    if (QGraphicsItem* owner = parentItem())
        owner->setData(0, true);
    QGraphicsTextItem::focusInEvent(event);
}

void TextItem::focusOutEvent(QFocusEvent* event)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    emit lostFocus();
    QGraphicsTextItem::focusOutEvent(event);
}
