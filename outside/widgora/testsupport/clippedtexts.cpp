#include "clippedtexts.h"

#include "widgora/textfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <QtMath>

#include <utility>

namespace {

struct Shown
{
    QString text;
    QSize needed; // at the widget's font
    QRect place;  // where the widget draws it
};

QString described(const QWidget* widget, const QString& what)
{
    return QStringLiteral("%1 (%2): %3").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()), what);
}

QSize textSize(const QWidget* widget, const QString& text, bool mnemonic)
{
    return QFontMetrics(widget->font()).size(mnemonic ? int(Qt::TextShowMnemonic) : 0, text);
}

// A label's text and the rect QLabel lays it into: contents less margin and indent.
bool labelText(const QLabel* label, Shown* shown)
{
    if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
        return false;
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        shown->text = document.toPlainText();
        shown->needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        shown->text = label->text();
        shown->needed = textSize(label, label->text(), label->buddy() != nullptr);
    }
    const int margin = label->margin();
    QRect rect = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + indent);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - indent);
        if (align & Qt::AlignTop)
            rect.setTop(rect.top() + indent);
        if (align & Qt::AlignBottom)
            rect.setBottom(rect.bottom() - indent);
    }
    shown->place = rect;
    return true;
}

// Where a push button, check box or radio button draws its text: the style's contents rect, which
// for the last two leaves out the indicator, less the icon and a menu's arrow.
bool buttonText(const QAbstractButton* button, Shown* shown)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox*>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        element = QStyle::SE_RadioButtonContents;
    } else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        element = QStyle::SE_PushButtonContents;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    } else {
        return false;
    }
    QRect rect = button->style()->subElementRect(element, &option, button);
    if (!button->icon().isNull())
        rect.setLeft(rect.left() + button->iconSize().width() + 4);
    if (option.features & QStyleOptionButton::HasMenu)
        rect.setRight(rect.right() - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button));
    shown->text = button->text();
    shown->needed = textSize(button, button->text(), true);
    shown->place = rect;
    return true;
}

// A tool button shows its text when told to or when it has no picture; the style's button rect
// leaves out the menu part and the frame, a picture beside the text takes its width.
bool toolButtonText(const QToolButton* button, Shown* shown)
{
    const Qt::ToolButtonStyle style = button->toolButtonStyle();
    const bool picture = !button->icon().isNull() || button->arrowType() != Qt::NoArrow;
    if (style == Qt::ToolButtonIconOnly && picture)
        return false;
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.toolButtonStyle = style;
    option.arrowType = button->arrowType();
    option.subControls = QStyle::SC_ToolButton;
    if (button->popupMode() == QToolButton::MenuButtonPopup) {
        option.subControls |= QStyle::SC_ToolButtonMenu;
        option.features |= QStyleOptionToolButton::MenuButtonPopup;
    }
    QRect rect = button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, button);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    rect.adjust(frame, frame, -frame, -frame);
    if (picture && style == Qt::ToolButtonTextBesideIcon)
        rect.setLeft(rect.left() + button->iconSize().width() + 4);
    else if (picture && style == Qt::ToolButtonTextUnderIcon)
        rect.setTop(rect.top() + button->iconSize().height());
    shown->text = button->text();
    shown->needed = textSize(button, button->text(), true);
    shown->place = rect;
    return true;
}

// The current text of a combo box in its edit field, less the item's icon.
bool comboText(const QComboBox* combo, Shown* shown)
{
    if (combo->currentText().isEmpty())
        return false;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    QRect rect = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    if (!option.currentIcon.isNull())
        rect.setLeft(rect.left() + combo->iconSize().width() + 4);
    shown->text = combo->currentText();
    shown->needed = textSize(combo, shown->text, false);
    shown->place = rect;
    return true;
}

// A spin box's text in its line edit, for the value shown and for the widest of its limits:
// the operator may reach either. The line edit keeps a margin of 2 pixels either side.
bool spinText(const QAbstractSpinBox* spin, Shown* shown)
{
    const QLineEdit* edit = spin->findChild<QLineEdit*>();
    if (!edit || !edit->isVisible())
        return false;
    const QStringList texts = spinBoxTexts(spin);
    const QFontMetrics metrics(edit->font());
    shown->text = texts.first();
    shown->needed = QSize(0, metrics.height());
    for (const QString& text : std::as_const(texts)) {
        const int width = metrics.horizontalAdvance(text);
        if (width > shown->needed.width()) {
            shown->text = text;
            shown->needed.setWidth(width);
        }
    }
    const QMargins margins = edit->textMargins();
    QRect rect = edit->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
    shown->place = QRect(edit->mapTo(spin, rect.topLeft()), rect.size());
    return true;
}

// The part of the widget that its ancestors up to root leave visible, in its own coordinates. A
// scroll area's viewport scrolls what it holds instead of cutting it.
QRect visiblePart(const QWidget* widget, const QWidget* root)
{
    QRect visible = widget->rect();
    QPoint offset; // the widget's origin in the current ancestor's coordinates
    const QWidget* child = widget;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        offset += child->pos();
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget()))
            if (area->viewport() == ancestor)
                break;
        visible &= ancestor->rect().translated(-offset);
        if (ancestor == root || ancestor->isWindow())
            break;
        child = ancestor;
    }
    return visible;
}

// The first widget drawn over rect (in widget's coordinates): a sibling of the widget or of one of
// its ancestors up to root that comes later, and so paints after it. Null when none does.
const QWidget* coveredBy(const QWidget* widget, const QWidget* root, const QRect& rect)
{
    QPoint offset;
    const QWidget* child = widget;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        offset += child->pos();
        const QObjectList& siblings = ancestor->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i > 0 && i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && !sibling->isHidden()
                && sibling->geometry().translated(-offset).intersects(rect))
                return sibling;
        }
        if (ancestor == root || ancestor->isWindow())
            break;
        child = ancestor;
    }
    return nullptr;
}

// A button, combo box or spin box draws its frame at its own edge: one lying against its window's
// right or bottom edge shows no border there and looks cut off.
bool touchesWindowEdge(const QWidget* widget)
{
    if (!qobject_cast<const QPushButton*>(widget) && !qobject_cast<const QComboBox*>(widget)
        && !qobject_cast<const QAbstractSpinBox*>(widget))
        return false;
    const QWidget* window = widget->window();
    if (window == widget)
        return false;
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return place.right() >= window->width() - 1 || place.bottom() >= window->height() - 1;
}

// A group box's title (and its check box) must lie inside the box: the style places the title
// at its full width, beyond the box's edge when the box is too narrow.
void groupBoxTitle(const QGroupBox* box, QStringList* clipped)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(box->alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    if (box->isCheckable()) {
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
        option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    }
    QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    if (box->isCheckable())
        title |= box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, box);
    const QSize needed = textSize(box, box->title(), true);
    if (!box->rect().contains(title) || needed.width() > title.width())
        clipped->append(described(box, box->title()));
}

// The names in a tree's first column, on every row the operator can see by scrolling (the rows of
// expanded parents): each row's text, font, icon and margins as the delegate measures them, within
// the column's width less the row's indentation.
void treeNames(const QTreeView* tree, const QModelIndex& parent, QStringList* clipped)
{
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (tree->isRowHidden(row, parent))
            continue;
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        const int small = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(small, small);
        option.rect = tree->visualRect(index);
        const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
        if (needed > option.rect.width())
            clipped->append(described(tree, QStringLiteral("%1 [needs %2, has %3]")
                                                .arg(index.data().toString())
                                                .arg(needed)
                                                .arg(option.rect.width())));
        if (tree->isExpanded(index))
            treeNames(tree, index, clipped);
    }
}

} // namespace

QStringList clippedTexts(const QWidget* root)
{
    QStringList clipped;
    if (!root)
        return clipped;
    QList<const QWidget*> all{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        if (!child->isWindow())
            all << child;
    for (const QWidget* widget : std::as_const(all)) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        Shown shown;
        bool hasText = false;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            hasText = labelText(label, &shown);
        else if (const auto* toolButton = qobject_cast<const QToolButton*>(widget))
            hasText = !toolButton->text().isEmpty() && toolButtonText(toolButton, &shown);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            hasText = !button->text().isEmpty() && buttonText(button, &shown);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            hasText = comboText(combo, &shown);
        else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
            hasText = spinText(spin, &shown);
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            groupBoxTitle(box, &clipped);
        else if (const auto* tree = qobject_cast<const QTreeView*>(widget); tree && tree->model())
            treeNames(tree, tree->rootIndex(), &clipped);
        if (!hasText)
            continue;
        // What the widget's ancestors cut off (a lower part, a right edge) is lost as well.
        if (widget != root)
            shown.place &= visiblePart(widget, root);
        const QWidget* parent = widget->parentWidget();
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            alignment = label->alignment();
        else if (qobject_cast<const QPushButton*>(widget))
            alignment = Qt::AlignCenter;
        const QRect textRect = QStyle::alignedRect(widget->layoutDirection(), alignment,
                                                   shown.needed.boundedTo(shown.place.size()), shown.place);
        // Only the glyphs' own pixels matter: the line's space above and below may be covered.
        const QFontMetrics metrics(widget->font());
        const QRect ink = metrics.tightBoundingRect(shown.text);
        const QRect glyphs(textRect.left(), textRect.top() + metrics.ascent() + ink.top(), textRect.width(),
                           ink.height());
        const QWidget* cover = widget != root ? coveredBy(widget, root, glyphs) : nullptr;
        if (cover)
            clipped << described(widget, shown.text + QStringLiteral(" [covered by ") + cover->objectName()
                                             + QStringLiteral("]"));
        else if (widget != root && parent && !parent->rect().contains(widget->geometry()))
            clipped << described(widget, shown.text + QStringLiteral(" [reaches out of ") + parent->objectName()
                                             + QStringLiteral("]"));
        else if (touchesWindowEdge(widget))
            clipped << described(widget, shown.text + QStringLiteral(" [against the window's edge]"));
        else if (shown.needed.width() > shown.place.width() || shown.needed.height() > shown.place.height())
            clipped << described(widget, QStringLiteral("%1 [needs %2x%3, has %4x%5]")
                                             .arg(shown.text)
                                             .arg(shown.needed.width())
                                             .arg(shown.needed.height())
                                             .arg(shown.place.width())
                                             .arg(shown.place.height()));
    }
    return clipped;
}

QStringList clippedTexts(const QList<QWidget*>& windows)
{
    QStringList clipped;
    for (const QWidget* window : windows) {
        const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                            : window->objectName();
        for (const QString& text : clippedTexts(window))
            clipped << name + QStringLiteral(" > ") + text;
    }
    return clipped;
}
