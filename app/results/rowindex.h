#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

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
    // The slot, below every other of its identifier, joins them.
    void link(quint32 guid, int slot);

    // The slots of one identifier, rising: the first is its upper row. A row is found in one probe
    // of a flat table rather than a walk down a tree of blocks scattered over the heap, which on a
    // large table costs a wait on memory at every level.
    struct Slots
    {
        int first;
        int last;
    };
    QHash<quint32, Slots> m_slots;
    std::vector<int> m_nextSameGuid;  // the identifier's next slot down, -1 for none
    std::vector<qint64> m_guidOfSlot; // -1 for a slot whose row is gone
    std::vector<int> m_tree;          // Fenwick tree of live slots, 1-based
    std::vector<int> m_marked;
    int m_live = 0;
};
