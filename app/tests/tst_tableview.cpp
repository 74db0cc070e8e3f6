/*
 * Drives the results table alone, with a fake host and simple items, and checks its rows, lookups,
 * sorting, selection, menus and size. Items are made by makeItem and enter the table by AddRow;
 * EditRow and RemoveRow then find the row by identifier, while the item registry leads from an
 * identifier back to its item. Much of the checking concerns keeping these lookups right after
 * sorting, removals and shared identifiers. Rows removed one by one may leave the widget later, so
 * some tests wait for the event loop and others read through the table, which brings it up to
 * date.
 */
#include "results/itemregistry.h"
#include "results/tablehost.h"
#include "results/tableview.h"
#include "tableitems.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Writes each request into one list, so a test can check the order of calls as well as their
// presence: "duplicate" in the menu must give "reset" and then "clone".
class FakeHost : public TableHost
{
public:
    QStringList calls;
    void resetSelection() override { calls << QStringLiteral("reset"); }
    void cloneSelection() override { calls << QStringLiteral("clone"); }
    QString docPath() const override { return folder; }
    QString getCurrentFileName() override { return name; }
    void openCsvEditor(const QString& path, QChar delimiter) override
    {
        calls << QStringLiteral("editor %1 %2").arg(path, delimiter);
    }
    QString folder = QStringLiteral("/tmp");
    QString name = QStringLiteral("untitled");
};

// Answers the next pop-up menu: records its entries, then picks the one with the given text
// (or closes the menu when the text is empty).
struct MenuAnswer
{
    QStringList entries;
    QList<bool> checked;
    bool shown = false;

    // Call this before the menu is opened, since opening it blocks in an event loop of its own;
    // the zero timer fires inside that loop. The lambda keeps a pointer to this object, so the
    // object must live until the timer has run.
    void pick(const QString& text)
    {
        QTimer::singleShot(0, [this, text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without an open menu nothing is recorded and shown stays false, which is how a test
            // proves that no menu came up.
            if (!menu)
                return;
            shown = true;
            QAction* target = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                entries << a->text();
                checked << a->isChecked();
                if (a->text() == text)
                    target = a;
            }
            if (target) {
                // Makes the entry the active one and presses Return, so it is triggered as it
                // would be from the keyboard.
                menu->setActiveAction(target);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // The menu has to be closed in this case too, or the call that opened it would not
                // return and the test would hang.
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
    }
};

} // namespace

// Fixture of the tests: each gets a new table and scene, while the host object stays and has its
// call log cleared.
class tst_TableView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void construction();
    void globalPointerClearedOnDestruction();
    void methodsByName();
    void separator_data();
    void separator();
    void rowTexts_data();
    void rowTexts();
    void nullItemsIgnored();
    void sortByRawValue_data();
    void sortByRawValue();
    void editFindsRowAfterSorting();
    void editedValueReachesTheView();
    void valueTextSetInPlaceReachesTheView();
    void duplicateGuidUpperRowWins();
    void removeRow();
    void lookupsFollowRemovalsAndSorting();
    void removeRowsAsOneByOne_data();
    void removeRowsAsOneByOne();
    void oneByOneRemovalsLeaveTogether();
    void manyScatteredRemovalsKeepTheRest();
    void rename_data();
    void rename();
    void tableSelectionSelectsItem_data();
    void tableSelectionSelectsItem();
    void selectRowOnlyWhileVisible();
    void editedRowShownWhenControlReturns();
    void contextMenu_data();
    void contextMenu();
    void noMenuBetweenRows();
    void columnVisibility_data();
    void columnVisibility();
    void compact();

private:
    RowItem* makeItem(quint32 guid, const QString& name = QString());
    // Rows "a" and "b" with the given first values, added in that order.
    std::pair<RowItem*, RowItem*> addRowsAB(quint32 guidA, double valueA, quint32 guidB, double valueB);
    int rowOf(quint32 guid) const;
    QString cell(int row, int column) const { return m_table->tableWidget()->item(row, column)->text(); }
    QStringList names() const;

    std::unique_ptr<tableview> m_table;
    std::unique_ptr<QGraphicsScene> m_scene;
    // Owns the items beside the scene, which would also delete those it still holds; cleanup
    // therefore empties this before it destroys the scene.
    std::vector<std::unique_ptr<RowItem>> m_items;
    FakeHost m_host;
};

void tst_TableView::init()
{
    m_scene = std::make_unique<QGraphicsScene>();
    m_table = std::make_unique<tableview>();
    m_host.calls.clear();
    m_table->setHost(&m_host);
}

// RemoveRow also takes the item out of the registry, so no pointer to a dead item stays behind for
// the next test. Calling it for an item whose row is already gone does no harm. Table, items and
// scene follow in that order, as the scene must not be the one to delete the items.
void tst_TableView::cleanup()
{
    for (auto& item : m_items)
        m_table->RemoveRow(item.get());
    m_table.reset();
    m_items.clear();
    m_scene.reset();
}

// Puts the item into the scene but not into the table, so tests can also work with items that have
// no row.
RowItem* tst_TableView::makeItem(quint32 guid, const QString& name)
{
    m_items.push_back(std::make_unique<RowItem>(guid, name));
    RowItem* item = m_items.back().get();
    m_scene->addItem(item);
    return item;
}

// Value 1 is shown in column 2, Dist1, the column by which the tests using this helper sort.
// Values are set before AddRow, so the new row shows them from the start.
std::pair<RowItem*, RowItem*> tst_TableView::addRowsAB(quint32 guidA, double valueA, quint32 guidB,
                                                        double valueB)
{
    RowItem* a = makeItem(guidA, QStringLiteral("a"));
    RowItem* b = makeItem(guidB, QStringLiteral("b"));
    a->setValue(1, valueA);
    b->setValue(1, valueB);
    m_table->AddRow(a);
    m_table->AddRow(b);
    return {a, b};
}

// Reads the identifier column from the top and so does not use the table's own lookup, which makes
// it a fair yardstick for that lookup. With a shared identifier it gives the upper row, and -1
// when there is none.
int tst_TableView::rowOf(quint32 guid) const
{
    QTableWidget* w = m_table->tableWidget();
    for (int row = 0; row < w->rowCount(); ++row)
        if (w->item(row, 1) && w->item(row, 1)->text() == QString::number(guid))
            return row;
    return -1;
}

void tst_TableView::construction()
{
    QTableWidget* w = m_table->tableWidget();
    QCOMPARE(m_table->windowTitle(), QStringLiteral("Results View"));
    QCOMPARE(m_table->size(), QSize(1027, 184));
    QCOMPARE(w->columnCount(), 11);
    QCOMPARE(w->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < w->columnCount(); ++c)
        headers << w->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, QStringList({"Name", "Guid", "Dist1", "Dist2", "Angle1", "Angle2", "Area", "Perim",
                                   "Radius1", "Radius2", "Custom"}));
    QCOMPARE(w->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(w->contextMenuPolicy(), Qt::CustomContextMenu);

    const Qt::WindowFlags flags = m_table->windowFlags();
    // CustomizeWindowHint turns off the default window buttons, and the next check makes sure that
    // none was added back: the operator cannot close this window from its title bar.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint)));

    auto* combo = m_table->findChild<QComboBox*>("comboBoxDelimiter");
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    // The shown text is a name, while the separator itself is the data of the entry, so code that
    // needs the character must read the data.
    QCOMPARE(combo->itemText(0), QStringLiteral("pointvirgule"));
    QCOMPARE(combo->itemData(1).toString(), QStringLiteral(","));
    QCOMPARE(combo->currentIndex(), 0);
    // There is nothing to shrink to in an empty table, so the button waits for the first row.
    QVERIFY(!m_table->findChild<QPushButton*>("pushButtonCompact")->isEnabled());
    for (const char* name : {"pushButtonREAD", "pushButtonSAVE", "pushButtonCOPY", "pushButtonSAVEXLS"})
        QVERIFY2(m_table->findChild<QPushButton*>(name), name);
}

// The program's pointer is cleared by the destructor of the table it points to and by no other
// table's. Without that comparison, deleting a second table would cut the program off from its
// first.
void tst_TableView::globalPointerClearedOnDestruction()
{
    auto* other = new tableview;
    setResultsTable(m_table.get());
    delete other; // not the program's table: the pointer stays
    QCOMPARE(resultsTable(), m_table.get());
    m_table.reset();
    QCOMPARE(resultsTable(), nullptr);
    m_table = std::make_unique<tableview>();
}

// The main window and the scene connect to these by name, in this order.
void tst_TableView::methodsByName()
{
    const QMetaObject* mo = &tableview::staticMetaObject;
    // Starts at methodOffset to leave out what QWidget and its bases declare. The signal comes
    // first because moc lists signals before slots, and getRenderSize appears twice because its
    // argument may be left out.
    QStringList methods;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        methods << QString::fromLatin1(mo->method(i).methodSignature());
    QCOMPARE(methods, QStringList({"setDeleteCommand(bool)", "AddRow(AbstractBaseItem*)",
                                   "RemoveRow(AbstractBaseItem*)", "SelectRow(AbstractBaseItem*)",
                                   "EditRow(AbstractBaseItem*,uint)", "Save()", "Read()", "onCompact()",
                                   "onCopy()", "onSaveXLS()", "MenuRequested(QPoint)", "ItemSelectionChanged()",
                                   "ItemCellChanged(int,int)", "OnSectionClicked(int)", "onVisibility()",
                                   "exportCSV(QString&)", "getRenderSize(bool)", "getRenderSize()"}));
    // The parameter name is part of the meta-object as well, so renaming it in the header alone is
    // enough to fail here.
    QCOMPARE(mo->method(mo->indexOfMethod("EditRow(AbstractBaseItem*,uint)")).parameterNames().value(1),
             QByteArray("rowUID"));
}

void tst_TableView::separator_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<QString>("read");
    QTest::newRow("semicolon") << ";" << 0 << ";";
    QTest::newRow("comma") << "," << 1 << ",";
    // Any other text leaves the combo alone, and reading takes the combo's separator again.
    QTest::newRow("tab") << "\t" << 1 << ",";
}

// Starts from the comma, index 1, so the semicolon case has to move the combo back to 0, while the
// tab case shows that an unknown separator leaves it at 1 and "," is read.
void tst_TableView::separator()
{
    QFETCH(QString, given);
    QFETCH(int, comboIndex);
    QFETCH(QString, read);
    m_table->setCSVchar(",");
    m_table->setCSVchar(given);
    QCOMPARE(m_table->findChild<QComboBox*>("comboBoxDelimiter")->currentIndex(), comboIndex);
    QCOMPARE(m_table->getCSVchar(), read);
}

// Up to the second radius the value index is the column less 1; Custom is 10 in both, because
// value 9 has no column. The added text is the one after AddRow and the edited text the one after
// EditRow, and they must agree.
void tst_TableView::rowTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("valueIndex");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("unit");
    // Rounded to the item's 2 decimals: 12.3456 gives 12.35, then a star and the unit. Angles and
    // areas are shown without a unit.
    QTest::newRow("distance rounds, keeps unit") << 2 << 1 << 12.3456 << 2 << "12.35*mm" << "12.35*mm" << "mm";
    QTest::newRow("second distance") << 3 << 2 << 0.5 << 3 << "0.500*mm" << "0.500*mm" << "mm";
    QTest::newRow("angle has no unit") << 4 << 3 << 45.0 << 1 << "45.0" << "45.0" << "mm";
    QTest::newRow("second angle") << 5 << 4 << -90.25 << 2 << "-90.25" << "-90.25" << "mm";
    QTest::newRow("area has no unit") << 6 << 5 << 1234.5678 << 2 << "1234.57" << "1234.57" << "mm";
    QTest::newRow("perimeter") << 7 << 6 << 100.0 << 0 << "100*mm" << "100*mm" << "mm";
    QTest::newRow("first radius") << 8 << 7 << 2.24 << 1 << "2.2*mm" << "2.2*mm" << "mm";
    QTest::newRow("second radius") << 9 << 8 << 7.0 << 2 << "7.00*mm" << "7.00*mm" << "mm";
    // The custom value has the unit and 6 significant digits from the start: an update, such as
    // the calibration refresh after reading a document, leaves the text as it was.
    QTest::newRow("custom") << 10 << 10 << 3.14159265 << 2 << "3.14159*mm" << "3.14159*mm" << "mm";
    QTest::newRow("custom large") << 10 << 10 << 1234567.0 << 2 << "1.23457e+06*mm" << "1.23457e+06*mm" << "mm";
    QTest::newRow("custom zero") << 10 << 10 << 0.0 << 3 << "0*mm" << "0*mm" << "mm";
    // Texts of every length and script read back whole, whether the cell keeps them itself or not.
    QTest::newRow("micrometre sign") << 2 << 1 << 12.3456 << 2 << "12.35*\u00b5m" << "12.35*\u00b5m" << "\u00b5m";
    QTest::newRow("unit beyond Latin-1") << 2 << 1 << 12.3456 << 2 << "12.35*\u043c\u043a\u043c"
                                         << "12.35*\u043c\u043a\u043c" << "\u043c\u043a\u043c";
    // 14 digits, the point, 4 decimals and "*mm" make 22 characters; one more digit in the next
    // case makes 23. The two lie on either side of a length limit, so they must be kept as a pair.
    QTest::newRow("22 characters") << 2 << 1 << 12345678901234.0 << 4 << "12345678901234.0000*mm"
                                   << "12345678901234.0000*mm" << "mm";
    QTest::newRow("23 characters") << 2 << 1 << 123456789012345.0 << 4 << "123456789012345.0000*mm"
                                   << "123456789012345.0000*mm" << "mm";
    QTest::newRow("long unit") << 2 << 1 << 0.5 << 1 << "0.5*thousandths of an inch" << "0.5*thousandths of an inch"
                               << "thousandths of an inch";
}

// Adds one row, compares its texts, flags and registration, then renames the item and edits the
// row to see which cells an update touches.
void tst_TableView::rowTexts()
{
    QFETCH(int, column);
    QFETCH(int, valueIndex);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, added);
    QFETCH(QString, edited);
    QFETCH(QString, unit);

    RowItem* item = makeItem(0x8000'0000u, "D1"); // identifiers above 2^31 read back unsigned
    item->setUnitName(unit);
    item->setDecimals(decimals);
    item->setValue(valueIndex, value);
    item->setValue(9, 99.0); // the diameter has no column
    m_table->AddRow(item);

    QTableWidget* w = m_table->tableWidget();
    QCOMPARE(w->rowCount(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("D1"));
    QCOMPARE(cell(0, 1), QStringLiteral("2147483648"));
    QCOMPARE(cell(0, column), added);
    // The custom value is left out because the table formats it by its own rule of six significant
    // digits and not by the item's decimals.
    if (valueIndex != 10)
        QCOMPARE(cell(0, column), item->mesure2QString(valueIndex));
    QCOMPARE(w->item(0, column)->data(Qt::EditRole).toString(), added); // the key is not the edit role
    // The name is the one cell an operator may type into; measures and identifier are read-only.
    QVERIFY(w->item(0, 0)->flags() & Qt::ItemIsEditable);
    for (int c = 1; c < 11; ++c)
        QVERIFY(!(w->item(0, c)->flags() & Qt::ItemIsEditable));
    QCOMPARE(rowItem(0x8000'0000u), item);
    QVERIFY(m_table->findChild<QPushButton*>("pushButtonCompact")->isEnabled());

    // The rename goes to the item alone. EditRow rewrites the measures but not the name, so the
    // cell must still show "D1".
    item->setGUIDname("renamed");
    m_table->EditRow(item, item->getGUID());
    QCOMPARE(cell(0, column), edited);
    QCOMPARE(cell(0, 0), QStringLiteral("D1")); // name and identifier are left alone
    // EditRow also selects the row. If nothing were selected, value(0) would give an invalid index
    // with row -1, and the check would fail without reading outside the list.
    QCOMPARE(w->selectionModel()->selectedRows().value(0).row(), 0);
}

void tst_TableView::nullItemsIgnored()
{
    m_table->AddRow(nullptr);
    m_table->EditRow(nullptr, 1);
    m_table->RemoveRow(nullptr);
    m_table->SelectRow(nullptr);
    QCOMPARE(m_table->tableWidget()->rowCount(), 0);

    RowItem* item = makeItem(777);
    m_table->EditRow(item, 777); // no row: nothing happens
    QCOMPARE(m_table->tableWidget()->rowCount(), 0);
}

void tst_TableView::sortByRawValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("names");
    // Texts "9.00*mm" "12.35*mm" "12.35*mm" "100.00*mm": as text 100 would come before 12 and 9.
    QTest::newRow("distance ascending") << 2 << 1 << QStringList{"c", "a", "d", "b"};
    // Each click on the same heading turns the order round: up, down, up again.
    QTest::newRow("distance descending") << 2 << 2 << QStringList{"b", "d", "a", "c"};
    QTest::newRow("distance ascending again") << 2 << 3 << QStringList{"c", "a", "d", "b"};
    QTest::newRow("name") << 0 << 1 << QStringList{"a", "b", "c", "d"};
    // As numbers the order is 9, 20, 100, 3000000000. As text 100 would lead, and as signed 32-bit
    // numbers the largest would turn negative and come first.
    QTest::newRow("identifier numeric") << 1 << 1 << QStringList{"d", "b", "a", "c"};
}

void tst_TableView::sortByRawValue()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, names);

    // Items a and d both show "12.35*mm" but measure 12.3456 and 12.351, so only a sort by the raw
    // value puts a before d reliably.
    const struct { const char* name; quint32 guid; double dist; } rows[] = {
        {"a", 100, 12.3456}, {"b", 20, 100.0}, {"c", 3'000'000'000u, 9.0}, {"d", 9, 12.351}};
    for (const auto& r : rows) {
        RowItem* item = makeItem(r.guid, r.name);
        item->setValue(1, r.dist);
        m_table->AddRow(item);
    }
    QCOMPARE(cell(0, 2), QStringLiteral("12.35*mm"));
    for (int i = 0; i < clicks; ++i)
        QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, column));

    QStringList order;
    for (int row = 0; row < 4; ++row)
        order << cell(row, 0);
    QCOMPARE(order, names);
}

// Adds 3, 2 and 1, removes the middle row and sorts upwards, which leaves c in row 0 and a in row
// 1. An edit of a that still went to its old row 0 would overwrite c, so both cells are checked.
void tst_TableView::editFindsRowAfterSorting()
{
    RowItem* a = makeItem(3'000'000'001u, "a");
    RowItem* b = makeItem(11, "b");
    RowItem* c = makeItem(12, "c");
    a->setValue(1, 3);
    b->setValue(1, 2);
    c->setValue(1, 1);
    for (RowItem* item : {a, b, c})
        m_table->AddRow(item);
    m_table->RemoveRow(b);
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    QCOMPARE(cell(0, 0), QStringLiteral("c"));

    a->setValue(1, 42);
    m_table->EditRow(a, a->getGUID());
    QCOMPARE(cell(rowOf(a->getGUID()), 2), QStringLiteral("42.00*mm"));
    QCOMPARE(cell(rowOf(c->getGUID()), 2), QStringLiteral("1.00*mm"));
}

// An edited row tells the views of each value cell that changed, and of none that kept its text;
// the new text and key are what the model answers and what the rows sort by.
void tst_TableView::editedValueReachesTheView()
{
    const auto [a, b] = addRowsAB(31, 2, 32, 5);
    QTableWidget* table = m_table->tableWidget();
    // Connected after the rows were added, so it holds nothing but the notices of the edit.
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy cells(table, &QTableWidget::cellChanged);

    a->setValue(1, 7);
    m_table->EditRow(a, a->getGUID());
    QVERIFY(!changed.isEmpty());
    // Each notice must cover a single cell, and that cell must be Dist1 of row 0: the other
    // measures of the item kept their text and have nothing to announce.
    for (const QList<QVariant>& signal : std::as_const(changed)) {
        QCOMPARE(signal.at(0).toModelIndex(), signal.at(1).toModelIndex());
        QCOMPARE(signal.at(0).toModelIndex().row(), 0);
        QCOMPARE(signal.at(0).toModelIndex().column(), 2);
    }
    QVERIFY(!cells.isEmpty());
    QCOMPARE(cells.last(), (QList<QVariant>{0, 2}));
    QCOMPARE(table->model()->data(table->model()->index(0, 2)).toString(), QStringLiteral("7.00*mm"));
    // With the new key 7 against 5, item a moves below b. With the old key 2 it would have stayed
    // on top.
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    QCOMPARE(cell(0, 0), QStringLiteral("b"));
    QCOMPARE(cell(1, 2), QStringLiteral("7.00*mm"));
}

// A value cell keeps its text and key itself; a text set through the cell while it is in the table
// still reaches the view, and the rows still sort by the key.
void tst_TableView::valueTextSetInPlaceReachesTheView()
{
    const auto [a, b] = addRowsAB(21, 2, 22, 10);
    QTableWidget* table = m_table->tableWidget();
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    // Sets the text without touching the sort key, which stays 2. Sorting therefore still puts a
    // before b with its 10, although the cell now reads 99.
    table->item(0, 2)->setText(QStringLiteral("99.00*mm"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(table->model()->data(table->model()->index(0, 2)).toString(), QStringLiteral("99.00*mm"));
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    QCOMPARE(cell(0, 0), QStringLiteral("a"));
    QCOMPARE(cell(0, 2), QStringLiteral("99.00*mm"));

    // EditRow sets both text and key from the item again, which undoes the text that was put in by
    // hand.
    a->setValue(1, 3);
    m_table->EditRow(a, a->getGUID());
    QCOMPARE(cell(rowOf(a->getGUID()), 2), QStringLiteral("3.00*mm"));
}

// Two items may share an identifier. The registry then knows the one added last, whereas EditRow
// and RemoveRow take the upper row, whichever item is passed in.
void tst_TableView::duplicateGuidUpperRowWins()
{
    RowItem* first = makeItem(500, "first");
    RowItem* second = makeItem(500, "second");
    first->setValue(1, 1);
    second->setValue(1, 2);
    m_table->AddRow(first);
    m_table->AddRow(second);
    QCOMPARE(m_table->tableWidget()->rowCount(), 2);
    QCOMPARE(rowItem(500), second);

    // Descending by distance puts the second item's row on top; the upper row is the one updated.
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    QCOMPARE(cell(0, 0), QStringLiteral("second"));
    // The item is first but the row on top belongs to second, and that row receives the 5.00. The
    // lower row keeps 1.00, even though it was made for this very item.
    first->setValue(1, 5);
    m_table->EditRow(first, 500);
    QCOMPARE(cell(0, 2), QStringLiteral("5.00*mm"));
    QCOMPARE(cell(1, 2), QStringLiteral("1.00*mm"));

    // Removal takes the upper row only.
    m_table->RemoveRow(first);
    QCOMPARE(m_table->tableWidget()->rowCount(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("first"));
    // The registry has a single entry for each identifier and the removal deletes it, so the row
    // that remains has no item to be found by.
    QCOMPARE(rowItem(500), nullptr);
}

// Follows one removal through its side effects: the row, the registration, the linked text and the
// Compact button. The button must stay enabled while a row remains and go off with the last one.
void tst_TableView::removeRow()
{
    auto* compactButton = m_table->findChild<QPushButton*>("pushButtonCompact");
    RowItem* item = makeItem(4'000'000'000u, "m");
    RowItem* other = makeItem(601, "o");
    RowItem* rowless = makeItem(602, "r");
    // Not owned by the test: RemoveRow unlinks the text at once and schedules its deletion. The
    // guarded pointer shows when that happens, which is not before deferred deletions are
    // processed.
    auto* text = new LinkedText;
    QPointer<LinkedText> watch(text);
    m_table->AddRow(item);
    m_table->AddRow(other);
    setLinkedText(item, text);

    m_table->RemoveRow(item);
    QCOMPARE(m_table->tableWidget()->rowCount(), 1);
    QCOMPARE(rowItem(4'000'000'000u), nullptr);
    QCOMPARE(linkedText(item), nullptr);
    QVERIFY(watch); // deleted later, not at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
    QVERIFY(compactButton->isEnabled());

    m_table->RemoveRow(rowless); // no row: nothing removed
    QCOMPARE(m_table->tableWidget()->rowCount(), 1);
    QVERIFY(compactButton->isEnabled());

    m_table->RemoveRow(other);
    QVERIFY(!compactButton->isEnabled());
    m_table->AddRow(other);
    QVERIFY(compactButton->isEnabled());
    m_table->RemoveRow(rowless); // an item without a row also disables it on an empty table
    m_table->RemoveRow(other);
    QVERIFY(!compactButton->isEnabled());
}

// Reads through the table's accessor for each cell, so removals that are still waiting are carried
// out before the names are collected.
QStringList tst_TableView::names() const
{
    QStringList result;
    for (int row = 0; row < m_table->tableWidget()->rowCount(); ++row)
        result << cell(row, 0);
    return result;
}

// Every lookup by identifier (EditRow here) must reach the row that a scan from the top finds,
// after removals at the top, in the middle and at the bottom, sorting, and rows added after both.
void tst_TableView::lookupsFollowRemovalsAndSorting()
{
    std::vector<RowItem*> items;
    // Every seventh item shares its identifier with the one before it; a third lie above 2^31.
    auto guidOf = [](int i) {
        if (i % 7 == 6)
            --i;
        return quint32(1000 + i) + quint32(i % 3) * 1'500'000'000u;
    };
    auto add = [&](int i) {
        RowItem* item = makeItem(guidOf(i), QString::number(i));
        // Gives 0, 37, 74, 10 and so on, so sorting by this value really moves the rows.
        item->setValue(1, (i * 37) % 101);
        m_table->AddRow(item);
        items.push_back(item);
    };
    // Finds the expected row first, then writes a number made from the identifier into Dist2 and
    // looks for it in that row. Items whose rows are all gone are skipped.
    auto checkAll = [&](const char* step) {
        for (RowItem* item : items) {
            const int expected = rowOf(item->getGUID());
            if (expected < 0)
                continue;
            item->setValue(2, item->getGUID() + 0.25);
            m_table->EditRow(item, item->getGUID());
            QVERIFY2(cell(expected, 3) == QString::number(item->getGUID() + 0.25, 'f', 2) + "*mm",
                     qPrintable(QStringLiteral("%1: %2").arg(step, item->getGUIDname())));
        }
    };
    for (int i = 0; i < 150; ++i)
        add(i);
    // Takes rows from the top, the bottom and the middle. Items 5 and 6 share an identifier, as do
    // 75 and 76, so each of these calls removes the upper row that is left of its pair.
    for (int i : {0, 1, 149, 75, 76, 74, 6, 5})
        m_table->RemoveRow(items[size_t(i)]);
    checkAll("removed");
    // A failed check inside the lambda leaves the lambda only, so the test itself has to stop
    // here.
    if (QTest::currentTestFailed())
        return;
    QMetaObject::invokeMethod(m_table.get(), "OnSectionClicked", Q_ARG(int, 2));
    for (int i : {10, 120, 33})
        m_table->RemoveRow(items[size_t(i)]);
    checkAll("sorted, removed");
    if (QTest::currentTestFailed())
        return;
    for (int i = 150; i < 400; ++i)
        add(i);
    for (int i = 150; i < 390; i += 2) // enough removed slots to renumber the rows
        m_table->RemoveRow(items[size_t(i)]);
    checkAll("added, removed");
    if (QTest::currentTestFailed())
        return;
    // Item 20 shares its identifier with 19, so this call also covers a pair of which one row must
    // stay.
    m_table->RemoveRows({items[20], items[21], items[399], items[22], items[151]});
    checkAll("removed together");
    // 150 rows less 8 and 3, plus 250, less 120 and 5, leaves 264.
    QCOMPARE(m_table->tableWidget()->rowCount(), 150 - 8 - 3 + 250 - 120 - 5);
}

void tst_TableView::removeRowsAsOneByOne_data()
{
    QTest::addColumn<QList<int>>("added");    // index of the item per row, top first
    QTest::addColumn<QList<int>>("removed");  // items given, in order; -1 is a null item
    QTest::addColumn<int>("removals");        // removal notices of the model
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QList<int>{0, 1, 2, 3, 4} << 1;
    QTest::newRow("all, shuffled, with rowless and null")
        << QList<int>{0, 1, 2, 3} << QList<int>{3, 5, -1, 0, 2, 1} << 1;
    // Rows 0 and 1 are neighbours and leave in one notice, row 4 in another, which makes 2
    // although three items were given and in another order.
    QTest::newRow("scattered") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{4, 0, 1} << 2;
    // Items 6 and 7 share one identifier: the upper row goes first, whichever item asks.
    QTest::newRow("shared identifier, newer item") << QList<int>{6, 0, 7} << QList<int>{7} << 1;
    // The two rows lie at 0 and 2 with another between them, so they cannot leave as one block.
    QTest::newRow("shared identifier, both") << QList<int>{6, 0, 7, 1} << QList<int>{7, 6} << 2;
    QTest::newRow("none") << QList<int>{0, 1} << QList<int>{} << 0;
}

// Runs the same removals twice, once by RemoveRow for each item and once by a single RemoveRows,
// and requires the same end state. The number of model notices is compared for the joint call
// alone.
void tst_TableView::removeRowsAsOneByOne()
{
    QFETCH(QList<int>, added);
    QFETCH(QList<int>, removed);
    QFETCH(int, removals);

    std::vector<RowItem*> items;
    // Item 7 gets the identifier of item 6, 2,000,000,006. All eight items are made, including
    // those a case does not add to the table.
    for (quint32 i = 0; i < 8; ++i)
        items.push_back(makeItem(i == 7 ? 2'000'000'006u : 2'000'000'000u + i, QStringLiteral("i%1").arg(i)));
    QList<AbstractBaseItem*> given;
    for (int i : removed)
        given << (i < 0 ? nullptr : items[size_t(i)]);

    // What the caller of a removal can observe afterwards: the names left, the registered item for
    // each identifier, which linked texts were deleted and the state of the Compact button.
    struct Outcome
    {
        QStringList rows;
        QList<AbstractBaseItem*> registered;
        QList<bool> textGone;
        bool compactEnabled = false;
    };
    // Builds its own table, so neither run sees rows of the other. Each item gets a linked text,
    // with or without a row, to show whose text a removal deletes.
    auto run = [&](bool together, int* notices) {
        m_table = std::make_unique<tableview>();
        std::vector<QPointer<LinkedText>> texts;
        for (int i : added)
            m_table->AddRow(items[size_t(i)]);
        for (RowItem* item : items) {
            texts.emplace_back(new LinkedText);
            setLinkedText(item, texts.back());
        }
        QSignalSpy spy(m_table->tableWidget()->model(), &QAbstractItemModel::rowsRemoved);
        if (together) {
            m_table->RemoveRows(given);
        } else {
            for (AbstractBaseItem* item : given)
                m_table->RemoveRow(item);
        }
        *notices = int(spy.size());
        // Linked texts are deleted later, so that has to happen before the test asks which ones
        // are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Outcome outcome;
        outcome.rows = names();
        for (size_t i = 0; i < items.size(); ++i) {
            RowItem* item = items[i];
            outcome.registered << rowItem(item->getGUID());
            outcome.textGone << texts[i].isNull();
            // The items outlive the run, so what is left of their registration and linked texts is
            // cleared here; otherwise the second run would start from a different state.
            unregisterRowItem(item);
            if (AbstractBaseItem* text = linkedText(item)) {
                removeLinkedText(item);
                delete text;
            }
        }
        outcome.compactEnabled = m_table->findChild<QPushButton*>("pushButtonCompact")->isEnabled();
        return outcome;
    };
    int oneByOneNotices = 0;
    int togetherNotices = 0;
    const Outcome oneByOne = run(false, &oneByOneNotices);
    const Outcome together = run(true, &togetherNotices);
    QCOMPARE(together.rows, oneByOne.rows);
    QCOMPARE(together.registered, oneByOne.registered);
    QCOMPARE(together.textGone, oneByOne.textGone);
    QCOMPARE(together.compactEnabled, oneByOne.compactEnabled);
    QCOMPARE(together.compactEnabled, !together.rows.isEmpty());
    QCOMPARE(togetherNotices, removals);
}

// Many scattered rows leaving together: the rows that stay keep their order, their cells, the
// selection and the current row, and later edits and removals still find them.
void tst_TableView::manyScatteredRemovalsKeepTheRest()
{
    std::vector<RowItem*> items;
    QStringList kept;
    // Every third item, from 0 to 57, will be removed: 20 of 60, so that no two removed rows are
    // neighbours and 40 stay.
    for (int i = 0; i < 60; ++i) {
        items.push_back(makeItem(quint32(1000 + i), QStringLiteral("s%1").arg(i)));
        items.back()->setValue(1, i);
        m_table->AddRow(items.back());
        if (i % 3 != 0)
            kept << QStringLiteral("s%1").arg(i);
    }
    QTableWidget* w = m_table->tableWidget();
    // Item 31 is both current and selected. Eleven removed rows lie above it (0, 3 and so on to
    // 30), so it must end up in row 20.
    w->setCurrentCell(31, 0);
    w->selectRow(31);
    for (int i = 0; i < 60; i += 3)
        m_table->RemoveRow(items[size_t(i)]);
    // Single removals are carried out by the event loop, and the widget is asked directly here, so
    // the count is given time to settle.
    QTRY_COMPARE(w->rowCount(), 40);
    QCOMPARE(names(), kept);
    for (int row = 0; row < 40; ++row) {
        // Two of each three items stay, so row 0 holds item 1, row 1 item 2, row 2 item 4 and row
        // 20 item 31.
        const int i = row / 2 * 3 + row % 2 + 1;
        QCOMPARE(cell(row, 0), QStringLiteral("s%1").arg(i));
        QCOMPARE(cell(row, 2), QStringLiteral("%1.00*mm").arg(i));
    }
    QCOMPARE(w->currentRow(), 20);
    QCOMPARE(w->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w->selectionModel()->selectedRows().first().row(), 20);

    items[59]->setValue(1, 7);
    m_table->EditRow(items[59], 1059);
    QCOMPARE(cell(39, 2), QStringLiteral("7.00*mm"));
    // Unlike the single removals above, RemoveRows has taken the rows out by the time it returns,
    // so the count is checked without waiting.
    m_table->RemoveRows({items[1], items[58]});
    QCOMPARE(w->rowCount(), 38);
    QCOMPARE(cell(0, 0), QStringLiteral("s2"));
    QCOMPARE(cell(37, 0), QStringLiteral("s59"));
}

// Rows removed one by one leave the widget in runs of neighbours, by the event loop alone or at
// once when something reads the table, and a row added meanwhile goes below the rows that stay.
void tst_TableView::oneByOneRemovalsLeaveTogether()
{
    std::vector<RowItem*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(makeItem(quint32(800 + i), QStringLiteral("r%1").arg(i)));
        m_table->AddRow(items.back());
    }
    QTableWidget* w = m_table->tableWidget();
    QSignalSpy removed(w->model(), &QAbstractItemModel::rowsRemoved);
    for (int i : {3, 7, 2, 4})
        m_table->RemoveRow(items[size_t(i)]);
    // The registration ends with the call itself, even while the row may still be waiting to leave
    // the widget.
    QCOMPARE(rowItem(803), nullptr);
    QTRY_COMPARE(w->rowCount(), 6);
    // Items 2, 3 and 4 are neighbours and leave together, 7 leaves alone: two notices for four
    // calls.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(names(), QStringList({"r0", "r1", "r5", "r6", "r8", "r9"}));

    removed.clear();
    m_table->RemoveRow(items[9]);
    m_table->RemoveRow(items[0]);
    RowItem* added = makeItem(900, QStringLiteral("added"));
    // Adding a row first carries out the two waiting removals, which is why both notices are there
    // without a turn of the event loop and the new row lands directly below r8.
    m_table->AddRow(added);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(names(), QStringList({"r1", "r5", "r6", "r8", "added"}));
    m_table->RemoveRow(items[5]);
    added->setValue(1, 7);
    // The removal of r5 is still waiting when this edit arrives. The edited row must come out as
    // row 3, below r1, r6 and r8, with the new value in it.
    m_table->EditRow(added, 900);
    QCOMPARE(cell(3, 0), QStringLiteral("added"));
    QCOMPARE(cell(3, 2), QStringLiteral("7.00*mm"));
    // One line for the headings and four for the rows, so the text for export leaves out the
    // removed row as well.
    QCOMPARE(m_table->csvText(QStringLiteral(";")).count(QLatin1Char('\n')), 5);
}

void tst_TableView::rename_data()
{
    QTest::addColumn<quint32>("guid");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("itemName");
    QTest::newRow("plain") << quint32(700) << "Gap A" << "Gap A";
    QTest::newRow("empty becomes none") << quint32(701) << "" << "none";
    QTest::newRow("identifier above 2^31") << quint32(0xFFFF'FFFEu) << "top" << "top";
}

// Changes the name cell as an operator would and follows the new name to the item and its linked
// text. The second item shows that the row's identifier, and not the order of adding, decides who
// is renamed.
void tst_TableView::rename()
{
    QFETCH(quint32, guid);
    QFETCH(QString, typed);
    QFETCH(QString, itemName);
    RowItem* item = makeItem(guid, "before");
    // For the largest case this is 0xFFFFFFFF, so the second identifier still fits and does not
    // wrap to 0.
    RowItem* plain = makeItem(guid + 1, "plain");
    LinkedText text;
    m_table->AddRow(plain);
    m_table->AddRow(item);
    setLinkedText(item, &text);

    m_table->tableWidget()->item(1, 0)->setText(typed);
    QCOMPARE(item->getGUIDname(), itemName);
    // The cell keeps what was typed. An empty name turns into "none" in the item and its text,
    // while the cell stays empty.
    QCOMPARE(cell(1, 0), typed);
    QCOMPARE(text.linkCalls, QStringList{itemName + " " + itemName});
    QCOMPARE(text.linkName(), itemName);
    QCOMPARE(plain->getGUIDname(), QStringLiteral("plain"));

    // A row whose item is no longer registered renames nothing.
    unregisterRowItem(item);
    m_table->tableWidget()->item(1, 0)->setText("later");
    QCOMPARE(item->getGUIDname(), itemName);
    // The linked text is a local variable, but RemoveRow in cleanup would schedule a linked text
    // for deletion, so it has to be unlinked before the function ends.
    removeLinkedText(item);
}

void tst_TableView::tableSelectionSelectsItem_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::newRow("value cell") << 3 << true;
    QTest::newRow("identifier cell") << 1 << true;
    QTest::newRow("name cell is for editing") << 0 << false;
}

// Moving the current cell selects the item in the scene, unless the cell is in the name column,
// where a click is meant to start editing.
void tst_TableView::tableSelectionSelectsItem()
{
    QFETCH(int, column);
    QFETCH(bool, selected);
    RowItem* first = makeItem(801);
    RowItem* item = makeItem(3'500'000'000u);
    // Selecting from the table must not make a locked item movable again, which the last check
    // looks at.
    item->setLockstate(true);
    m_table->AddRow(first);
    m_table->AddRow(item);
    m_table->tableWidget()->setCurrentCell(1, column);
    QCOMPARE(item->isSelected(), selected);
    QVERIFY(!first->isSelected());
    if (selected)
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable)); // locked items stay in place
}

// SelectRow works only on a visible table. A request made while it is hidden is dropped, not kept
// for later, so it must be repeated once the table is shown.
void tst_TableView::selectRowOnlyWhileVisible()
{
    RowItem* a = makeItem(901);
    RowItem* b = makeItem(3'900'000'000u);
    m_table->AddRow(a);
    m_table->AddRow(b);
    QTableWidget* w = m_table->tableWidget();

    m_table->SelectRow(b);
    QVERIFY(w->selectionModel()->selectedRows().isEmpty());
    m_table->show();
    QVERIFY(w->selectionModel()->selectedRows().isEmpty()); // not caught up when shown
    m_table->SelectRow(b);
    QCOMPARE(w->selectionModel()->selectedRows().value(0).row(), 1);
}

// An edit selects its row at once; the shown view scrolls to it when control returns, to the last
// of a run of edits.
void tst_TableView::editedRowShownWhenControlReturns()
{
    QList<RowItem*> items;
    for (quint32 i = 0; i < 200; ++i) {
        items << makeItem(1000 + i);
        m_table->AddRow(items.last());
    }
    m_table->resize(400, 300);
    m_table->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
    QTableWidget* w = m_table->tableWidget();
    // Counts a row as seen only if it lies wholly within the viewport, top and bottom edge
    // included.
    const auto inView = [w](int row) {
        const int top = w->rowViewportPosition(row);
        return top >= 0 && top + w->rowHeight(row) <= w->viewport()->height();
    };
    // Makes sure that 200 rows do not fit, as otherwise the scrolling below would prove nothing.
    QVERIFY(!inView(150));

    // The selection is checked right after each edit, before the event loop has run. Scrolling is
    // left until then, so a run of edits moves the view once, to row 180.
    for (int row : {150, 120, 180}) {
        m_table->EditRow(items[row], items[row]->getGUID());
        QCOMPARE(w->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(w->selectionModel()->selectedRows().first().row(), row);
    }
    QTRY_VERIFY(inView(180));
    QCOMPARE(w->currentRow(), 180);

    // Row 5 lies far above, so this shows that the view scrolls up as well, and row 180 has to
    // leave it.
    m_table->EditRow(items[5], items[5]->getGUID());
    QTRY_VERIFY(inView(5));
    QVERIFY(!inView(180));
}

// In each case that picks an entry the host is told to reset the selection first. The last case
// starts from the name cell, where the item is not selected, yet the delete signal is sent all the
// same.
void tst_TableView::contextMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<QStringList>("hostCalls");
    QTest::addColumn<bool>("itemSelected");
    QTest::addColumn<int>("deletes");
    QTest::newRow("closed") << "" << 2 << QStringList{} << false << 0;
    QTest::newRow("select none") << "select none" << 2 << QStringList{"reset"} << false << 0;
    QTest::newRow("select only") << "select only" << 2 << QStringList{"reset"} << true << 0;
    QTest::newRow("duplicate") << "duplicate" << 2 << QStringList{"reset", "clone"} << true << 0;
    QTest::newRow("delete") << "delete" << 2 << QStringList{"reset"} << true << 1;
    QTest::newRow("delete from name cell") << "delete" << 0 << QStringList{"reset"} << false << 1;
}

void tst_TableView::contextMenu()
{
    QFETCH(QString, entry);
    QFETCH(int, currentColumn);
    QFETCH(QStringList, hostCalls);
    QFETCH(bool, itemSelected);
    QFETCH(int, deletes);

    RowItem* item = makeItem(2'200'000'000u);
    m_table->AddRow(item);
    m_table->show();
    QTableWidget* w = m_table->tableWidget();
    w->setCurrentCell(0, currentColumn);
    // Making a value cell current has already selected the item. That is undone here, so a
    // selection found at the end comes from the menu.
    item->setSelected(false);
    QSignalSpy deleteSpy(m_table.get(), &tableview::setDeleteCommand);

    MenuAnswer answer;
    // Prepared before the menu is requested, because that request does not return until the menu
    // has closed.
    answer.pick(entry);
    // The position is relative to the viewport, which is what both visualItemRect gives and
    // MenuRequested takes.
    const QPoint pos = w->visualItemRect(w->item(0, 2)).center();
    QMetaObject::invokeMethod(m_table.get(), "MenuRequested", Q_ARG(QPoint, pos));

    QVERIFY(answer.shown);
    QCOMPARE(answer.entries, QStringList({"select none", "select only", "duplicate", "delete"}));
    QCOMPARE(m_host.calls, hostCalls);
    QCOMPARE(item->isSelected(), itemSelected);
    QCOMPARE(deleteSpy.size(), deletes);
    if (deletes)
        QCOMPARE(deleteSpy.first().first().toBool(), true);
}

void tst_TableView::noMenuBetweenRows()
{
    m_table->AddRow(makeItem(1001));
    m_table->show();
    MenuAnswer answer;
    answer.pick("select none");
    QTableWidget* w = m_table->tableWidget();
    // Twenty pixels below the only row lies empty space of the table; the next check confirms that
    // no cell is there.
    const QPoint below(5, w->visualItemRect(w->item(0, 0)).bottom() + 20);
    QVERIFY(!w->itemAt(below));
    QMetaObject::invokeMethod(m_table.get(), "MenuRequested", Q_ARG(QPoint, below));
    // Lets the timer of pick fire while answer still exists. It finds no menu and so leaves shown
    // false.
    QCoreApplication::processEvents();
    QVERIFY(!answer.shown);
    QVERIFY(m_host.calls.isEmpty());
}

void tst_TableView::columnVisibility_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("column");
    QTest::newRow("identifier") << "Guid" << 1;
    QTest::newRow("first distance") << "Dist1" << 2;
    QTest::newRow("area") << "Area" << 6;
    QTest::newRow("custom") << "Custom" << 10;
}

void tst_TableView::columnVisibility()
{
    QFETCH(QString, entry);
    QFETCH(int, column);
    RowItem* item = makeItem(3'300'000'000u);
    m_table->AddRow(item);
    m_table->show();
    QTableWidget* w = m_table->tableWidget();
    QSize before;
    // The size before hiding is kept, because the width lost must equal the width of the hidden
    // column exactly.
    QMetaObject::invokeMethod(m_table.get(), "getRenderSize", Q_RETURN_ARG(QSize, before));
    const int columnWidth = w->columnWidth(column);
    QVERIFY(columnWidth > 0);

    MenuAnswer hide;
    hide.pick(entry);
    QMetaObject::invokeMethod(m_table.get(), "onVisibility");
    // The name column is missing from the menu, so it cannot be hidden, and entry n belongs to
    // column n + 1.
    QCOMPARE(hide.entries, QStringList({"Guid", "Dist1", "Dist2", "Angle1", "Angle2", "Area", "Perim", "Radius1",
                                        "Radius2", "Custom"}));
    QCOMPARE(hide.checked, QList<bool>(10, true));
    QVERIFY(w->isColumnHidden(column));
    QSize hidden;
    QMetaObject::invokeMethod(m_table.get(), "getRenderSize", Q_RETURN_ARG(QSize, hidden));
    QCOMPARE(hidden.width(), before.width() - columnWidth); // a hidden column counts 0

    // Lookups still read the hidden identifier column.
    item->setValue(1, 8);
    // In the first case the identifier column itself is hidden, and the edit must still find its
    // row by it.
    m_table->EditRow(item, item->getGUID());
    QCOMPARE(cell(0, 2), QStringLiteral("8.00*mm"));

    MenuAnswer show;
    show.pick(entry);
    QMetaObject::invokeMethod(m_table.get(), "onVisibility");
    // The second menu shows one entry unchecked, at column - 1 since Name has no entry. Picking it
    // again brings the column back.
    QCOMPARE(show.checked.count(false), 1);
    QCOMPARE(show.checked.indexOf(false), column - 1);
    QVERIFY(!w->isColumnHidden(column));
    QVERIFY(!w->isColumnHidden(0));
}

// The first click shrinks the window round its contents, the second one only switches the state
// back: the size stays as it was shrunk.
void tst_TableView::compact()
{
    for (quint32 guid = 1101; guid < 1104; ++guid) {
        RowItem* item = makeItem(guid, "short");
        item->setValue(1, 1.5);
        m_table->AddRow(item);
    }
    m_table->show();
    // Sizes are compared only after the window is really on screen, when its layout has settled.
    QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
    const QSize initial = m_table->size();
    auto* button = m_table->findChild<QPushButton*>("pushButtonCompact");
    QVERIFY(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_table->compact());
    const QSize shrunk = m_table->size();
    QVERIFY2(shrunk.width() < initial.width(), qPrintable(QString::number(shrunk.width())));
    // The height aims at 196 but cannot go below what the layout needs, which depends on font and
    // style.
    QCOMPARE(shrunk.height(), qMax(196, m_table->minimumSizeHint().height()));

    QSize rendered;
    QMetaObject::invokeMethod(m_table.get(), "getRenderSize", Q_RETURN_ARG(QSize, rendered));
    QTableWidget* w = m_table->tableWidget();
    int widths = 0;
    for (int c = 0; c < 11; ++c)
        widths += w->columnWidth(c);
    // The render size covers the cells alone: the widths of the 11 columns and the height of three
    // rows, with no room for the headings.
    QCOMPARE(rendered, QSize(widths, 3 * w->rowHeight(0)));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!m_table->compact());
    QCOMPARE(m_table->size(), shrunk);
}

QTEST_MAIN(tst_TableView)
#include "tst_tableview.moc"
