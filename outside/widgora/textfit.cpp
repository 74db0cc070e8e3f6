#include "textfit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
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
    return qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// How much wider a combo box must be for its current text: a combo box is as wide as the form
// made it otherwise, since its longest entry may be any length.
int comboShortfall(const QComboBox* combo)
{
    if (combo->currentText().isEmpty())
        return 0;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    int place = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        place -= combo->iconSize().width() + 4;
    return QFontMetrics(combo->font()).size(0, combo->currentText()).width() - place;
}

// How much wider a spin box must be for the widest text it may show; its line edit keeps a margin
// of 2 pixels either side.
int spinShortfall(const QAbstractSpinBox* spin)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
        | QStyle::SC_SpinBoxDown;
    const int place =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin).width() - 4;
    const QFontMetrics metrics(spin->font());
    int widest = 0;
    for (const QString& text : spinBoxTexts(spin))
        widest = qMax(widest, metrics.horizontalAdvance(text));
    return widest - place;
}

// The space the form left between what a widget holds and its right and bottom edges.
QSize spareRoom(const QWidget* widget)
{
    QRect held;
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            held |= child->geometry();
    if (held.isNull())
        return {};
    const QRect contents = widget->contentsRect();
    return QSize(qMax(0, contents.right() - held.right()), qMax(0, contents.bottom() - held.bottom()));
}

// Grows widget so that its children, as placed, lie inside its contents, with the spare room its
// form left at its edges; the caller goes on to its parent (deepest first).
void growToChildren(QWidget* widget, QWidget* root, QSize spare = {})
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
    const int right = needed.right() + spare.width() - contents.right();
    const int bottom = needed.bottom() + spare.height() - contents.bottom();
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

QStringList spinBoxTexts(const QAbstractSpinBox* spin)
{
    QStringList texts{spin->text()};
    const QLocale locale = spin->locale();
    if (const auto* integer = qobject_cast<const QSpinBox*>(spin)) {
        for (int limit : {integer->minimum(), integer->maximum()})
            texts << integer->prefix() + locale.toString(limit) + integer->suffix();
    } else if (const auto* real = qobject_cast<const QDoubleSpinBox*>(spin)) {
        for (double limit : {real->minimum(), real->maximum()})
            texts << real->prefix() + locale.toString(limit, 'f', real->decimals()) + real->suffix();
    }
    return texts;
}

void growToText(QWidget* root)
{
    if (!root)
        return;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    // A window's controls must not come to lie against its edge, where their frame looks cut.
    const QSize rootSpare = spareRoom(root);
    for (QWidget* widget : all) {
        if (widget->isWindow() || placedByLayout(widget) || !showsText(widget))
            continue;
        // Measured at the font and style it will be shown with.
        widget->ensurePolished();
        QSize hint = widget->sizeHint();
        if (const auto* combo = qobject_cast<QComboBox*>(widget))
            hint.setWidth(widget->width() + qMax(0, comboShortfall(combo)));
        else if (const auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            hint = QSize(widget->width() + qMax(0, spinShortfall(spin)), widget->height());
        if (hint.width() > widget->width() || hint.height() > widget->height())
            widget->resize(widget->size().expandedTo(hint).boundedTo(widget->maximumSize()));
    }
    // A text that a later sibling (a separator line, a slider) overlaps is raised, so that the
    // sibling no longer paints over its lower part or its end.
    for (QWidget* widget : all) {
        if (widget->isWindow() || placedByLayout(widget) || !showsText(widget) || !widget->parentWidget())
            continue;
        const QObjectList& siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i > 0 && i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && !sibling->isHidden()
                && sibling->geometry().intersects(widget->geometry())) {
                widget->raise();
                break;
            }
        }
    }
    // Deepest first, so a frame grows around what grew inside it before its own frame follows.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (!(*it)->isWindow())
            growToChildren(*it, root);
    growToChildren(root, root, rootSpare);
}
