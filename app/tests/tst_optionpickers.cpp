/*
 * Checks two option pickers, one for line widths and one for dash styles, through their common
 * base WidgetBase and through their own setters and signals. Geometry comes first: the cells, the
 * places of the pictures and the spreading of sizes along a length. Selection follows, by setter,
 * mouse click and stepping. Two kinds of signal are told apart: optionSelected tells that the
 * selection moved, while lineWidthChanged and lineDashStyleChanged report a value even when the
 * row stays. Tests that click, ask for tool tips or watch the focus first show the widget and wait
 * for its window.
 */
#include "dockpages/widgetdashstyle.h"
#include "dockpages/widgetlinewidth.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints while it is being counted.
        return false;
    }
};

// Rows of a picture holding any pixel that is not transparent.
QList<int> paintedRows(const QImage& picture)
{
    // The inner loop leaves a row at its first painted pixel, so a row is listed once and the list
    // rises from top to bottom, ready to compare with a written one. A picture with nothing
    // painted gives an empty list.
    QList<int> rows;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0) {
                rows << y;
                break;
            }
    return rows;
}

} // namespace

class tst_OptionPickers : public QObject
{
    Q_OBJECT
private slots:
    void cellsOfTheWorkedExample();
    void distribution_data();
    void distribution();
    void widthBarsCoverTheirRows_data();
    void widthBarsCoverTheirRows();
    void dashLinesLieOnRowThree();
    void newPickerSelectsTheFirstRow();
    void setCurrent_data();
    void setCurrent();
    void clickingTheSelectedRowReportsAgain();
    void clicksOutsideTheCellsChangeNothing();
    void stepping();
    void toolTips();
    void foregroundColourRebuildsAndReports();
    void paintingLeavesTheFocusAlone();
};

void tst_OptionPickers::cellsOfTheWorkedExample()
{
    WidgetLineWidth width(nullptr, QStringLiteral("wA"));
    WidgetDashStyle dash(nullptr, QStringLiteral("wB"));
    QCOMPARE(width.objectName(), QStringLiteral("wA"));
    for (WidgetBase* picker : {static_cast<WidgetBase*>(&width), static_cast<WidgetBase*>(&dash)}) {
        QCOMPARE(picker->size(), QSize(66, 66));
        // Each cell reaches down to the top of the next: 1 + 12 = 13, 13 + 12 = 25, 25 + 11 = 36,
        // 36 + 11 = 47. The last one takes what remains, 47 + 18 = 65, which leaves a border of
        // one pixel in the 66.
        const QList<int> tops{1, 13, 25, 36, 47};
        const QList<int> heights{12, 12, 11, 11, 18};
        // A picture 9 high is centred in its cell, rounding down: the first cell gives 1 + (12 -
        // 9) / 2 = 2, the last 47 + (18 - 9) / 2 = 51. Across, 1 + (64 - 32) / 2 = 17 in every
        // row.
        const QList<int> pictureTops{2, 14, 26, 37, 51};
        QCOMPARE(picker->optionCells().size(), 5);
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(picker->optionCells().at(row).size(), 1);
            QCOMPARE(picker->optionCells().at(row).at(0), QRect(1, tops.at(row), 64, heights.at(row)));
            QCOMPARE(picker->optionPictures().at(row).at(0).size(), QSize(32, 9));
            QCOMPARE(picker->picturePosition(row, 0), QPoint(17, pictureTops.at(row)));
        }
        QCOMPARE(picker->minimumSize(), QSize(66, 66));
        // The size of 66 is a floor and not a fixed size: a layout may still stretch the picker.
        QCOMPARE(picker->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
}

void tst_OptionPickers::distribution_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("none") << QList<int>{} << 66 << QList<int>{};
    QTest::newRow("one that fits") << QList<int>{32} << 66 << QList<int>{1};
    // An item longer than the space starts at 0, without the margin of 1 that a fitting item gets.
    QTest::newRow("one too long") << QList<int>{70} << 66 << QList<int>{0};
    // The gaps between items of 9 are 3, 3, 2 and 2: what does not divide evenly goes to the first
    // gaps, one pixel each.
    QTest::newRow("five rows of the pickers") << QList<int>{9, 9, 9, 9, 9} << 66 << QList<int>{1, 13, 25, 36, 47};
    // The sizes add up to 30 + 30 + 10 = 70, the whole length. With nothing to spare the items lie
    // end to end from 0.
    QTest::newRow("packed when they do not fit") << QList<int>{30, 30, 10} << 70 << QList<int>{0, 30, 60};
    QTest::newRow("even spread, no remainder") << QList<int>{10, 10, 10} << 42 << QList<int>{1, 14, 27};
    // The sizes fill 30 of 33, yet the starts are only 9 apart for items of 10, so neighbours
    // share a pixel. This pins the exact arithmetic; a change that clamps the gap at zero would
    // fail here.
    QTest::newRow("negative spare overlaps") << QList<int>{10, 10, 10} << 33 << QList<int>{1, 10, 19};
}

void tst_OptionPickers::distribution()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, length);
    QFETCH(QList<int>, positions);
    QCOMPARE(distributeSizes(sizes, length), positions);
}

void tst_OptionPickers::widthBarsCoverTheirRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("rows");
    // The row names are the line widths. A bar of width w starts at row 4 - w / 2 in whole
    // numbers, so an even width has its extra row above the middle: 2 covers rows 3 and 4, and 8
    // covers rows 0 to 7 of the 9.
    QTest::newRow("1") << 0 << QList<int>{4};
    QTest::newRow("2") << 1 << QList<int>{3, 4};
    QTest::newRow("3") << 2 << QList<int>{3, 4, 5};
    QTest::newRow("5") << 3 << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("8") << 4 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

void tst_OptionPickers::widthBarsCoverTheirRows()
{
    QFETCH(int, row);
    QFETCH(QList<int>, rows);
    WidgetLineWidth picker(nullptr, QStringLiteral("wA"));
    const QImage picture = picker.optionPictures().at(row).at(0).toImage();
    QCOMPARE(paintedRows(picture), rows);
    // The bar spans the whole width, in black.
    const int y = rows.first();
    // The first and last columns of the 32 are both read, so a bar that stops short at either end
    // fails.
    QCOMPARE(picture.pixel(0, y), qRgba(0, 0, 0, 255));
    QCOMPARE(picture.pixel(31, y), qRgba(0, 0, 0, 255));
}

void tst_OptionPickers::dashLinesLieOnRowThree()
{
    WidgetDashStyle picker(nullptr, QStringLiteral("wB"));
    for (int row = 0; row < 5; ++row) {
        const QImage picture = picker.optionPictures().at(row).at(0).toImage();
        // A 3-pixel pen centred on row 3.
        QCOMPARE(paintedRows(picture), (QList<int>{2, 3, 4}));
    }
    // Solid covers the row; dotted leaves gaps.
    auto covered = [&](int row) {
        // Counts the painted pixels along row 3, the middle of the pen, where a gap in the pattern
        // shows as a transparent pixel.
        const QImage picture = picker.optionPictures().at(row).at(0).toImage();
        int n = 0;
        for (int x = 0; x < picture.width(); ++x)
            n += qAlpha(picture.pixel(x, 3)) != 0;
        return n;
    };
    QCOMPARE(covered(0), 32);
    // Index 2 is the dotted style. Only an upper bound is asked for, since the exact dots depend
    // on how Qt draws the pattern.
    QVERIFY(covered(2) < 24);
}

void tst_OptionPickers::newPickerSelectsTheFirstRow()
{
    WidgetLineWidth width(nullptr, QStringLiteral("wA"));
    WidgetDashStyle dash(nullptr, QStringLiteral("wB"));
    QCOMPARE(width.selectedRow(), 0);
    QCOMPARE(width.selectedCol(), 0);
    QCOMPARE(dash.selectedRow(), 0);
    width.show();
    QVERIFY(QTest::qWaitForWindowExposed(&width));
    const QImage shown = width.grab().toImage();
    const QColor highlight = width.palette().color(QPalette::Highlight);
    // The point (3, 5) lies in the first cell but left of its picture, which starts at 17, so it
    // shows the bare background of the selected row. The point (3, 20) is the same place in the
    // second cell, which covers rows 13 to 24 and must not be highlighted.
    QCOMPARE(QColor(shown.pixel(3, 5)).rgb(), QColor(highlight.red(), highlight.green(), highlight.blue()).rgb());
    QVERIFY(QColor(shown.pixel(3, 20)).rgb() != QColor(highlight.rgb()).rgb());
}

void tst_OptionPickers::setCurrent_data()
{
    QTest::addColumn<bool>("dash");
    QTest::addColumn<bool>("noEmit");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("row");
    // The value the picker's own signal must carry, or -1 when that signal must stay silent. The
    // next column counts optionSelected.
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("moved");
    QTest::newRow("width 8") << false << false << 8 << 4 << 8 << 1;
    // The widths on offer are 1, 2, 3, 5 and 8, so asking for 4 leaves the first row selected and
    // sends nothing.
    QTest::newRow("width 4 is not offered") << false << false << 4 << 0 << -1 << 0;
    QTest::newRow("width 8 without report") << false << true << 8 << 4 << -1 << 1;
    // Row 0 is already selected: the value is reported again, but optionSelected stays silent
    // because nothing moved.
    QTest::newRow("width 1 again reports") << false << false << 1 << 0 << 1 << 0;
    QTest::newRow("dash-dot") << true << false << 4 << 3 << 4 << 1;
    // Dash styles count from 1, one more than their row, so 0 and 6 are the values just outside
    // the five.
    QTest::newRow("style 0") << true << false << 0 << 0 << -1 << 0;
    QTest::newRow("style 6") << true << false << 6 << 0 << -1 << 0;
    QTest::newRow("dot without report") << true << true << 3 << 2 << -1 << 1;
}

void tst_OptionPickers::setCurrent()
{
    QFETCH(bool, dash);
    QFETCH(bool, noEmit);
    QFETCH(int, value);
    QFETCH(int, row);
    QFETCH(int, reported);
    QFETCH(int, moved);
    WidgetLineWidth width(nullptr, QStringLiteral("wA"));
    WidgetDashStyle style(nullptr, QStringLiteral("wB"));
    WidgetBase* picker = dash ? static_cast<WidgetBase*>(&style) : &width;
    // The signals belong to the derived classes while picker points to the base, so they are named
    // by string and looked up in the object's own meta-object at run time. The spies come after
    // construction and see only the call under test.
    QSignalSpy values(picker, dash ? SIGNAL(lineDashStyleChanged(int)) : SIGNAL(lineWidthChanged(int)));
    QSignalSpy options(picker, &WidgetBase::optionSelected);
    if (dash)
        noEmit ? style.setCurrentDashStyleNoEmit(value) : style.setCurrentDashStyle(value);
    else
        noEmit ? width.setCurrentLineWidthNoEmit(value) : width.setCurrentLineWidth(value);
    QCOMPARE(picker->selectedRow(), row);
    QCOMPARE(values.count(), reported < 0 ? 0 : 1);
    if (reported >= 0)
        QCOMPARE(values.first().at(0).toInt(), reported);
    QCOMPARE(options.count(), moved);
    if (moved)
        QCOMPARE(options.first(), (QList<QVariant>{row, 0}));
}

void tst_OptionPickers::clickingTheSelectedRowReportsAgain()
{
    WidgetLineWidth picker(nullptr, QStringLiteral("wA"));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy values(&picker, &WidgetLineWidth::lineWidthChanged);
    QSignalSpy options(&picker, &WidgetBase::optionSelected);
    // Y 5 lies in the first cell, which is selected from the start; y 50 below lies in the last,
    // which begins at 47.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.first().at(0).toInt(), 1);
    QCOMPARE(options.count(), 0);
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(30, 50));
    QCOMPARE(picker.selectedRow(), 4);
    QCOMPARE(values.last().at(0).toInt(), 8);
}

void tst_OptionPickers::clicksOutsideTheCellsChangeNothing()
{
    WidgetDashStyle picker(nullptr, QStringLiteral("wB"));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy values(&picker, &WidgetDashStyle::lineDashStyleChanged);
    QTest::mouseClick(&picker, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    // X 0 is the border left of the cells, which begin at 1. The click before it is inside a cell
    // but uses the right button.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(0, 30));
    QCOMPARE(values.count(), 0);
    QCOMPARE(picker.selectedRow(), 0);
}

void tst_OptionPickers::stepping()
{
    WidgetLineWidth picker(nullptr, QStringLiteral("wA"));
    // Stepping does not wrap: at the first and the last row it returns false and the selection
    // stays.
    QVERIFY(!picker.selectPreviousOption());
    QVERIFY(picker.selectNextOption());
    QCOMPARE(picker.selectedRow(), 1);
    picker.setCurrentLineWidth(8);
    QVERIFY(!picker.selectNextOption());
    QCOMPARE(picker.selectedRow(), 4);
    QVERIFY(picker.selectPreviousOption());
    QCOMPARE(picker.selectedRow(), 3);
}

void tst_OptionPickers::toolTips()
{
    WidgetDashStyle dash(nullptr, QStringLiteral("wB"));
    WidgetLineWidth width(nullptr, QStringLiteral("wA"));
    for (QWidget* picker : {static_cast<QWidget*>(&dash), static_cast<QWidget*>(&width)}) {
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker));
    }
    // The local point picks the cell, here the third, which covers rows 25 to 35; the global one
    // is where a tip is placed. The pickers are shown beforehand so that the mapping refers to a
    // real window.
    QHelpEvent third(QEvent::ToolTip, QPoint(30, 28), dash.mapToGlobal(QPoint(30, 28)));
    QVERIFY(QApplication::sendEvent(&dash, &third));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Dot pattern"));
    QHelpEvent last(QEvent::ToolTip, QPoint(30, 55), width.mapToGlobal(QPoint(30, 55)));
    QVERIFY(QApplication::sendEvent(&width, &last));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("8"));
}

void tst_OptionPickers::foregroundColourRebuildsAndReports()
{
    WidgetLineWidth picker(nullptr, QStringLiteral("wA"));
    picker.setCurrentLineWidth(3);
    // The spy starts after width 3 has been chosen, so the one report counted below comes from the
    // colour change.
    QSignalSpy values(&picker, &WidgetLineWidth::lineWidthChanged);
    picker.setFgColor(Qt::red);
    QCOMPARE(picker.selectedRow(), 2);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.first().at(0).toInt(), 3);
    // The bar of width 3 covers rows 3 to 5, so (5, 4) is inside it and shows the new colour.
    QCOMPARE(picker.optionPictures().at(2).at(0).toImage().pixel(5, 4), qRgba(255, 0, 0, 255));
}

// Painting used to take the focus and give it back: beside a focused line edit that made both
// repaint without end, or left the focus on the picker.
void tst_OptionPickers::paintingLeavesTheFocusAlone()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* picker = new WidgetLineWidth(&window, QStringLiteral("wA"));
    row->addWidget(edit);
    row->addWidget(picker);
    PaintCounter counter;
    picker->installEventFilter(&counter);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Showing the window and moving the focus cause paints of their own. They are dropped here, so
    // the limit of 5 applies to the single update and the 300 ms after it.
    counter.paints = 0;
    picker->update();
    QTest::qWait(300);
    QVERIFY2(counter.paints <= 5, qPrintable(QString::number(counter.paints)));
    QVERIFY(edit->hasFocus());
    QCOMPARE(QApplication::focusWidget(), edit);
}

// The pickers are widgets and need a QApplication, which this macro creates. The moc file is
// included because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_OptionPickers)
#include "tst_optionpickers.moc"
