/*
 * Lays out, draws and selects pictured options in rows, as the base for pickers. A derived
 * populateOptions() clears the options, adds new ones and ends with finishConstruction(), which
 * computes the cells and restores a selection. Clicks and the step methods go through the virtual
 * setSelected(), so a derived class can report its own value. Pictures, tool tips and cells are
 * parallel lists sharing row and column, so they must grow and shrink together.
 */
#include "widgetbase.h"

#include <QDebug>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

QList<int> distributeSizes(const QList<int>& sizes, int length)
{
    const int n = int(sizes.size());
    QList<int> positions;
    if (n == 0)
        return positions;
    if (n == 1) {
        positions << (sizes.first() <= length ? 1 : 0);
        return positions;
    }
    int sum = 0;
    for (int size : sizes)
        sum += size;
    positions.reserve(n);
    // Without a free pixel at each end the sizes are put edge to edge from 0: 10, 20 and 10 over
    // 30 give 0, 10 and 30, running past the end.
    if (length < sum + 2) {
        positions << 0;
        for (int k = 1; k < n; ++k)
            positions << positions.last() + sizes.at(k - 1);
        return positions;
    }
    // Two pixels of every cell are its border.
    const int spare = length - sum - 2 * n;
    // n is at least 2 here, so the divisor is not zero. Three sizes of 10 over 40 leave 4 spare, a
    // gap of 2 and positions 1, 13 and 25.
    const int gap = spare / (n - 1);
    int remainder = 0;
    int first = 0;
    if (gap * (n - 1) < spare) {
        remainder = spare - gap * (n - 1);
        first = (n - remainder - 1) / 2;
    }
    positions << 1;
    for (int k = 1; k < n; ++k) {
        int next = positions.last() + sizes.at(k - 1) + gap;
        if (remainder > 0 && k >= first && k < first + remainder)
            ++next;
        positions << next;
    }
    return positions;
}

WidgetBase::WidgetBase(QWidget* parent, const QString& objectName)
    : QFrame(parent)
{
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Gives a derived constructor a known size to build pictures from before any layout has run.
    // finishConstruction() lifts the maximum again; 66 stays the minimum.
    setFixedSize(66, 66);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

WidgetBase::~WidgetBase() = default;

void WidgetBase::newRow()
{
    m_pictures.append(QList<QPixmap>());
    m_toolTips.append(QList<QString>());
    m_cells.append(QList<QRect>());
}

void WidgetBase::addOption(const QPixmap& picture, const QString& toolTip)
{
    if (m_pictures.isEmpty())
        newRow();
    m_pictures.last().append(picture);
    m_toolTips.last().append(toolTip);
    // The null rectangle holds the place until arrangeCells() fills it; it contains no point, so
    // cellAt() cannot hit it.
    m_cells.last().append(QRect());
}

void WidgetBase::clearOptions()
{
    m_pictures.clear();
    m_toolTips.clear();
    m_cells.clear();
}

void WidgetBase::populateOptions()
{
}

void WidgetBase::arrangeCells()
{
    // Calling newRow() after each option leaves an empty last row, which would otherwise count as
    // one more row in the layout.
    while (!m_pictures.isEmpty() && m_pictures.last().isEmpty()) {
        m_pictures.removeLast();
        m_toolTips.removeLast();
        m_cells.removeLast();
    }
    if (m_pictures.isEmpty())
        return;
    const int w = width();
    const int h = height();
    QList<int> rowHeights;
    for (const QList<QPixmap>& row : std::as_const(m_pictures)) {
        int tallest = 0;
        for (const QPixmap& picture : row)
            tallest = qMax(tallest, picture.height());
        rowHeights << tallest;
    }
    const QList<int> rowTops = distributeSizes(rowHeights, h);
    const int rows = int(m_pictures.size());
    for (int i = 0; i < rows; ++i) {
        const QList<QPixmap>& row = m_pictures.at(i);
        QList<int> widths;
        for (const QPixmap& picture : row)
            widths << picture.width();
        const QList<int> lefts = distributeSizes(widths, w);
        const int y = rowTops.at(i);
        for (int j = 0; j < row.size(); ++j) {
            const int x = lefts.at(j);
            // A cell reaches to the start of the next, the last one to a pixel before the edge: a
            // lone picture 32 wide in a width of 66 starts at 1 and gets a cell 64 wide.
            int cellWidth;
            if (j + 1 < row.size())
                cellWidth = lefts.at(j + 1) - x;
            else
                cellWidth = x + row.at(j).width() < w ? w - 1 - x : row.at(j).width();
            int cellHeight;
            if (i + 1 < rows)
                cellHeight = rowTops.at(i + 1) - y;
            else
                cellHeight = y + row.at(j).height() < h ? h - 1 - y : row.at(j).height();
            m_cells[i][j] = QRect(x, y, cellWidth, cellHeight);
        }
    }
    update();
}

bool WidgetBase::finishConstruction(int row, int col)
{
    arrangeCells();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // clearOptions() keeps the selected indexes, so a rebuild first tries the same option again.
    // On first construction they are -1 and refused, and the caller's choice follows. The call is
    // virtual, so an override may report its value again after a rebuild.
    if (setSelected(m_selectedRow, m_selectedCol) || setSelected(row, col) || setSelected(0, 0))
        return true;
    qDebug() << "WidgetBase::finishConstruction() can't even fall back to setSelected(row=0,col=0)";
    return false;
}

bool WidgetBase::setSelected(int row, int col)
{
    if (row < 0 || col < 0 || row >= m_pictures.size() || col >= m_pictures.at(row).size())
        return false;
    // Selecting the same cell again succeeds without optionSelected; an override still sees true
    // and can emit its own signal.
    if (row == m_selectedRow && col == m_selectedCol)
        return true;
    const int oldRow = m_selectedRow;
    const int oldCol = m_selectedCol;
    m_selectedRow = row;
    m_selectedCol = col;
    // After a rebuild the old indexes may lie outside the new cells.
    if (oldRow >= 0 && oldRow < m_cells.size() && oldCol >= 0 && oldCol < m_cells.at(oldRow).size())
        update(m_cells.at(oldRow).at(oldCol));
    update(m_cells.at(row).at(col));
    emit optionSelected(row, col);
    return true;
}

bool WidgetBase::selectPreviousOption()
{
    if (m_selectedRow < 0 || m_selectedCol < 0)
        return false;
    int row = m_selectedRow;
    int col = m_selectedCol - 1;
    // Left of the first column comes the last option of the row above; at the very first option
    // the selection stays.
    if (col < 0) {
        --row;
        if (row < 0 || m_pictures.at(row).isEmpty())
            return false;
        col = int(m_pictures.at(row).size()) - 1;
    }
    return setSelected(row, col);
}

bool WidgetBase::selectNextOption()
{
    if (m_selectedRow < 0 || m_selectedCol < 0)
        return false;
    int row = m_selectedRow;
    int col = m_selectedCol + 1;
    if (col >= m_pictures.at(row).size()) {
        ++row;
        col = 0;
        if (row >= m_pictures.size() || m_pictures.at(row).isEmpty())
            return false;
    }
    return setSelected(row, col);
}

void WidgetBase::setBaseColorDeprecated(QColor colour)
{
    m_baseColor = colour;
    populateOptions();
}

void WidgetBase::setFgColor(QColor colour)
{
    m_fgColor = colour;
    // The colour is painted into the pictures, so they are rebuilt once it is stored.
    populateOptions();
}

void WidgetBase::setBgColor(QColor colour)
{
    m_bgColor = colour;
    populateOptions();
}

bool WidgetBase::cellAt(const QPoint& point, int& row, int& col) const
{
    for (int i = 0; i < m_cells.size(); ++i)
        for (int j = 0; j < m_cells.at(i).size(); ++j)
            if (m_cells.at(i).at(j).contains(point)) {
                row = i;
                col = j;
                return true;
            }
    return false;
}

QPoint WidgetBase::picturePosition(int row, int col) const
{
    const QRect cell = m_cells.at(row).at(col);
    const QPixmap& picture = m_pictures.at(row).at(col);
    // A picture 32 wide in a cell 64 wide at 1 starts at 17. The indexes are not checked, so they
    // must name an existing cell.
    return QPoint(cell.left() + (cell.width() - picture.width()) / 2,
                  cell.top() + (cell.height() - picture.height()) / 2);
}

bool WidgetBase::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        int col = -1;
        if (cellAt(help->pos(), row, col) && !m_toolTips.at(row).at(col).isEmpty())
            QToolTip::showText(help->globalPos(), m_toolTips.at(row).at(col));
        else
            QToolTip::hideText();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void WidgetBase::mousePressEvent(QMouseEvent* event)
{
    // Ignored first, so that other buttons and presses outside the cells go on to the parent.
    event->ignore();
    if (event->button() != Qt::LeftButton)
        return;
    int row = -1;
    int col = -1;
    if (!cellAt(event->position().toPoint(), row, col))
        return;
    setSelected(row, col);
    event->accept();
}

void WidgetBase::paintEvent(QPaintEvent* event)
{
    // Painting leaves the focus where it is: taking it and giving it back made a focused
    // neighbour repaint, and this picker with it, without end.
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        for (int j = 0; j < m_cells.at(i).size(); ++j) {
            const QRect cell = m_cells.at(i).at(j);
            if (i == m_selectedRow && j == m_selectedCol) {
                QColor highlight = palette().color(QPalette::Highlight);
                highlight.setAlpha(255);
                painter.fillRect(cell, highlight);
            }
            painter.drawPixmap(picturePosition(i, j), m_pictures.at(i).at(j));
        }
    }
}
