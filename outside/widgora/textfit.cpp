#include "textfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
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

namespace {

// The text as drawn: a mnemonic's '&' is not shown, "&&" shows one.
QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

// Where a button draws its text, or an empty rect when the button is not one whose text we know
// the place of.
QRect buttonTextRect(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(button))
        element = QStyle::SE_PushButtonContents;
    else
        return {};
    QRect rect = button->style()->subElementRect(element, &option, button);
    if (!button->icon().isNull())
        rect.setLeft(rect.left() + button->iconSize().width() + 4);
    return rect;
}

} // namespace

QStringList clippedTexts(const QWidget* root)
{
    QStringList clipped;
    if (!root)
        return clipped;
    QList<const QWidget*> all{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        all << child;
    for (const QWidget* widget : std::as_const(all)) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        const QWidget* parent = widget->parentWidget();
        if (widget != root && parent && !widget->isWindow() && showsText(widget)
            && !parent->rect().contains(widget->geometry()))
            clipped << widget->objectName() + QStringLiteral(": reaches out of ") + parent->objectName();
        QString text;
        QRect place;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            text = label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())
                ? label->text()
                : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            if (label->buddy())
                text = shownText(text);
            const int margin = label->margin() + (label->indent() > 0 ? label->indent() : 0);
            place = label->contentsRect().adjusted(margin, label->margin(), -margin, -label->margin());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            text = shownText(button->text());
            place = buttonTextRect(button);
            if (place.isNull())
                continue;
        } else {
            continue;
        }
        const QFontMetrics metrics(widget->font());
        int widest = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            widest = qMax(widest, metrics.horizontalAdvance(line));
        if (widest > place.width() || metrics.height() * int(lines.size()) > place.height())
            clipped << widget->objectName() + QStringLiteral(": ") + text;
    }
    return clipped;
}
