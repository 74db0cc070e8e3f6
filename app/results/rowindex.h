#pragma once

#include <QList>
#include <QtGlobal>

#include <set>
#include <utility>
#include <vector>

// The results table's rows by identifier, kept in step with appends, removals and reorders
// without scanning the table. Each row holds a slot; slots rise from the top row down, and a
// row's number is the count of live slots above it, kept in a Fenwick tree. Every operation but
// reset is logarithmic in the row count (amortised for append).
class RowIndex
{
public:
    int size() const { return m_live; }

    // A row added at the bottom.
    void append(quint32 guid);
    // The upper row with this identifier, -1 when none.
    int upperRow(quint32 guid) const;
    // Removal of many rows at once: mark the upper row of each identifier in turn (answers
    // false when it has none left), then take the marked rows, answered in the numbering from
    // before the marks, in descending order.
    bool markUpperRow(quint32 guid);
    int markedCount() const { return int(m_marked.size()); }
    QList<int> takeMarkedRows();
    // The identifiers of the rows from the top, after the table was reordered or emptied; marks
    // are dropped.
    void reset(const QList<quint32>& guidsInRowOrder);

private:
    int liveBefore(int slot) const;
    void add(int slot, int delta);
    void build();
    void makeRoom();

    std::set<std::pair<quint32, int>> m_slots; // (identifier, slot): the first of an identifier is its upper row
    std::vector<qint64> m_guidOfSlot;          // -1 for a slot whose row is gone
    std::vector<int> m_tree;                   // Fenwick tree of live slots, 1-based
    std::vector<int> m_marked;
    int m_live = 0;
};
