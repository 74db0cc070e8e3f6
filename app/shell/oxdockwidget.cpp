/*
 * Builds a dock panel that shows one page at a time, chosen from a combo box, with a logo above
 * and another below. Entry n of the box belongs to page n of the stack, so pages must be added and
 * removed through insertPage() and removePage(), which change both. Signals in both directions
 * keep the two current indexes equal. The lower logo gives way when the current page needs its
 * space, which is worked out again at each resize and page change.
 */
#include "oxdockwidget.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QSpacerItem *spacer()
{
    // A new item for each call, because the layout it is added to takes ownership and deletes it.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A row with the logo in its middle, between two spacers; the label's text stays empty.
QHBoxLayout *logoRow(QWidget *owner, QLabel *&logo, const char *layoutName, int spacing, const char *labelName,
                     QSize maximum, const QString &picture)
{
    auto *row = new QHBoxLayout();
    row->setObjectName(QLatin1String(layoutName));
    row->setSpacing(spacing);
    row->addItem(spacer());
    // The label is handed back through the reference parameter and belongs to owner, so the caller
    // must not delete it.
    logo = new QLabel(owner);
    logo->setObjectName(QLatin1String(labelName));
    logo->setMaximumSize(maximum);
    logo->setPixmap(QPixmap(picture));
    // The picture is stretched to the label's size, which the maximum set above keeps in bounds.
    logo->setScaledContents(true);
    logo->setAlignment(Qt::AlignCenter);
    row->addWidget(logo);
    row->addItem(spacer());
    return row;
}

} // namespace

OxDockWidget::OxDockWidget(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    // Drops the two empty pages that setupUi() puts in, so that the first inserted page gets index
    // 0 like its entry in the box. removeWidget() only takes a page out of the stack, hence the
    // delete; the count falls each time, so index 0 is always the next one.
    while (stackedWidget->count() > 0) {
        QWidget *page = stackedWidget->widget(0);
        stackedWidget->removeWidget(page);
        delete page;
    }
    // Connected after the placeholder pages are gone, so their removal triggers neither of these
    // two connections.
    connect(cbSelector, &QComboBox::currentIndexChanged, this, &OxDockWidget::currentChanged);
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &OxDockWidget::fitLowerLogo);
}

OxDockWidget::~OxDockWidget() = default;

void OxDockWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("OxDockWidget"));
    resize(367, 818);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(9, 0, 9, 0);

    verticalLayout->addLayout(
        logoRow(this, label, "horizontalLayout_2", 0, "label", QSize(235, 53), QStringLiteral(":/OptrixRev.svg")));

    cbSelector = new QComboBox(this);
    // A plain list delegate: its rows follow the item views' selection colours of the style sheet.
    cbSelector->setItemDelegate(new QStyledItemDelegate(cbSelector));
    cbSelector->setObjectName(QStringLiteral("cbSelector"));
    verticalLayout->addWidget(cbSelector);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(stackedWidget->sizePolicy().hasHeightForWidth());
    stackedWidget->setSizePolicy(policy);
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    stackedWidget->addWidget(page);
    auto *page_2 = new QWidget();
    page_2->setObjectName(QStringLiteral("page_2"));
    stackedWidget->addWidget(page_2);
    verticalLayout->addWidget(stackedWidget);

    verticalLayout->addLayout(
        logoRow(this, label_2, "horizontalLayout", 6, "label_2", QSize(155, 115), QStringLiteral(":/BnxLogo.svg")));

    setWindowTitle(tr("OxDockWidget"));
    label->setText(QString());
    label_2->setText(QString());

    // The box and the stack drive each other. This does not run in circles, because setting an
    // index that is already current emits no signal.
    connect(cbSelector, &QComboBox::currentIndexChanged, stackedWidget, &QStackedWidget::setCurrentIndex);
    connect(stackedWidget, &QStackedWidget::currentChanged, cbSelector, &QComboBox::setCurrentIndex);
    stackedWidget->setCurrentIndex(0);
}

void OxDockWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitLowerLogo();
}

void OxDockWidget::fitLowerLogo()
{
    const QWidget *page = stackedWidget->currentWidget();
    // An empty stack has no current page; the logo then stays as it is.
    if (!page || !label_2)
        return;
    // What the page shows reaches down to its lowest widget: pages are laid out by hand.
    int needed = page->minimumSizeHint().height();
    // Finds the lowest edge in page coordinates: a child at y = 500 with height 40 raises the need
    // to 540. Hidden children and separate windows take no space on the page and are skipped.
    // isVisibleTo() also counts children of a page that is itself not on screen yet.
    for (const QWidget *child : page->findChildren<QWidget *>())
        if (!child->isWindow() && child->isVisibleTo(page))
            needed = qMax(needed, child->mapTo(page, QPoint(0, child->height())).y());
    const int logo = label_2->maximumHeight() + layout()->spacing();
    // Room is the height the stack has, or would have, with the logo hidden, so the decision does
    // not depend on the logo's present state and cannot flip back and forth. The logo takes 115 +
    // 6 = 121: a stack of 600 beside a visible logo and one of 721 without it both give 721, and
    // the logo shows if the page needs at most 600.
    const int room = stackedWidget->height() + (label_2->isVisible() ? logo : 0);
    label_2->setVisible(room - logo >= needed);
}

int OxDockWidget::insertPage(int index, QWidget *page, QString title)
{
    // Pass an index from 0 to count(), so that entry and page land at the same position. The entry
    // goes in first; in an empty box it becomes current at once, so currentChanged goes out before
    // the stack holds the page.
    cbSelector->insertItem(index, title);
    return stackedWidget->insertWidget(index, page);
}

void OxDockWidget::removePage(int index)
{
    // An index outside the list is ignored, so box and stack stay in step.
    if (index < 0 || index >= cbSelector->count())
        return;
    QWidget *page = stackedWidget->widget(index);
    cbSelector->removeItem(index);
    if (page) {
        stackedWidget->removeWidget(page);
        // The stack would keep it as a child and delete it with the window.
        page->setParent(nullptr);
    }
}

int OxDockWidget::count() const
{
    // Counts the box's entries, which match the pages as long as both are changed through this
    // class.
    return cbSelector->count();
}

int OxDockWidget::indexOf(QWidget *page) const
{
    // Gives -1 for a widget that is not one of the pages.
    return stackedWidget->indexOf(page);
}

int OxDockWidget::currentIndex() const
{
    return cbSelector->currentIndex();
}

QString OxDockWidget::pageTitle(int index) const
{
    return cbSelector->itemText(index);
}

QWidget *OxDockWidget::pageAt(int index) const
{
    // Null when the index is out of range; the page stays with the stack.
    return stackedWidget->widget(index);
}

void OxDockWidget::setCurrentIndex(int index)
{
    cbSelector->setCurrentIndex(index);
    // Normally the box's signal has already moved the stack; this covers the case where the box
    // was on the index already and emitted nothing.
    stackedWidget->setCurrentIndex(index);
}
