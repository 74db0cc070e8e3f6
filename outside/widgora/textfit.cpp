#include "textfit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace {

bool placedByLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(widget)) >= 0;
}

bool showsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() && !label->wordWrap();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty();
    return qobject_cast<const QComboBox*>(widget) != nullptr;
}

// Grows widget so that its children, as placed, lie inside its contents; the caller goes on to its
// parent (deepest first).
void growToChildren(QWidget* widget, QWidget* root)
{
    if (widget->layout() || (widget != root && widget->isWindow()))
        return;
    // Only plain holders: a spin box or a text edit places its own parts.
    const QMetaObject* kind = widget->metaObject();
    if (widget != root && kind != &QWidget::staticMetaObject && kind != &QFrame::staticMetaObject
        && kind != &QGroupBox::staticMetaObject)
        return;
    QRect needed;
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            needed |= child->geometry();
    const QRect contents = widget->contentsRect();
    const int right = needed.right() - contents.right();
    const int bottom = needed.bottom() - contents.bottom();
    if (needed.isNull() || (right <= 0 && bottom <= 0))
        return;
    const QSize grown = widget->size() + QSize(qMax(0, right), qMax(0, bottom));
    if (widget == root || placedByLayout(widget)) {
        widget->setMinimumSize(widget->minimumSize().expandedTo(grown));
        widget->resize(widget->size().expandedTo(grown));
    } else {
        widget->resize(grown);
    }
}

} // namespace

void growToText(QWidget* root)
{
    if (!root)
        return;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* widget : all) {
        if (widget->isWindow() || placedByLayout(widget) || !showsText(widget))
            continue;
        QSize hint = widget->sizeHint();
        // A combo box is as wide as the form made it: its longest entry may be any length.
        if (qobject_cast<QComboBox*>(widget))
            hint.setWidth(widget->width());
        if (hint.width() > widget->width() || hint.height() > widget->height())
            widget->resize(widget->size().expandedTo(hint).boundedTo(widget->maximumSize()));
    }
    // Deepest first, so a frame grows around what grew inside it before its own frame follows.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (!(*it)->isWindow())
            growToChildren(*it, root);
    growToChildren(root, root);
}
