#include "textitem.h"

#include "inerttextdocument.h"
#include "operatordialogs.h"
#include "textitemdialog.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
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

void TextItem::startEditing(bool selectAll)
{
    if (m_editBlock)
        return;
    // The flags also make the item focusable again, which losing the focus took away.
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setCursor(Qt::IBeamCursor);
    m_typing = true;
    if (QGraphicsScene* s = scene())
        s->setFocus(Qt::OtherFocusReason);
    setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    if (selectAll)
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

bool TextItem::isEditing() const
{
    return m_typing && hasFocus();
}

void TextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // While typing, a click moves the cursor. Otherwise, where the note can be selected, the
    // first click selects it (and drags it), and a click on the selected note types in it where
    // the click was. The scene has already given the focus to any editable text under the click.
    const QGraphicsItem* owner = parentItem();
    if (event->button() == Qt::LeftButton && owner && (owner->flags() & ItemIsSelectable) && !m_typing) {
        if (owner->isSelected() && !m_editBlock) {
            startEditing(false);
        } else {
            setTextInteractionFlags(Qt::NoTextInteraction);
            if (hasFocus())
                clearFocus();
        }
    }
    QGraphicsTextItem::mousePressEvent(event);
}

void TextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void TextItem::keyPressEvent(QKeyEvent* event)
{
    // Escape ends the typing; the focus going away does the rest (see focusOutEvent).
    if (event->key() == Qt::Key_Escape && isEditing()) {
        clearFocus();
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void TextItem::focusInEvent(QFocusEvent* event)
{
    if (QGraphicsItem* owner = parentItem())
        owner->setData(0, true);
    QGraphicsTextItem::focusInEvent(event);
}

void TextItem::focusOutEvent(QFocusEvent* event)
{
    m_typing = false;
    setTextInteractionFlags(Qt::NoTextInteraction);
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    emit lostFocus();
    QGraphicsTextItem::focusOutEvent(event);
}
