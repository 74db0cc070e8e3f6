#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>

// A framed grid of pictured options with one selected. Derived pickers build the options in
// populateOptions() and report their own value when the selection is set through setSelected.
class WidgetBase : public QFrame
{
    Q_OBJECT
public:
    WidgetBase(QWidget* parent, const QString& objectName);
    ~WidgetBase() override;

    int selectedRow() const { return m_selectedRow; }
    int selectedCol() const { return m_selectedCol; }

    // The cells as arranged, row by row; for tests and tool tips.
    const QList<QList<QRect>>& optionCells() const { return m_cells; }
    const QList<QList<QPixmap>>& optionPictures() const { return m_pictures; }
    // Where the picture of a cell is drawn.
    QPoint picturePosition(int row, int col) const;

Q_SIGNALS:
    void optionSelected(int row, int col);

public Q_SLOTS:
    virtual bool setSelected(int row, int col);
    bool selectPreviousOption();
    bool selectNextOption();
    void setBaseColorDeprecated(QColor colour);
    void setFgColor(QColor colour);
    void setBgColor(QColor colour);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    virtual void populateOptions();
    void newRow();
    void addOption(const QPixmap& picture, const QString& toolTip);
    void clearOptions();
    bool finishConstruction(int row, int col);

    QColor foregroundColor() const { return m_fgColor; }

private:
    void arrangeCells();
    // The first cell containing the point, row by row; false when none does.
    bool cellAt(const QPoint& point, int& row, int& col) const;

    QColor m_baseColor = Qt::black;
    QColor m_fgColor = Qt::black;
    QColor m_bgColor = Qt::black;
    QList<QList<QPixmap>> m_pictures;
    QList<QList<QString>> m_toolTips;
    QList<QList<QRect>> m_cells;
    int m_selectedRow = -1;
    int m_selectedCol = -1;
};

// Positions of n sizes laid out over a length: packed when they do not fit, else spread with
// equal gaps, the remainder given to the middle gaps.
QList<int> distributeSizes(const QList<int>& sizes, int length);
