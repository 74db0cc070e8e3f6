/*
 * Translates identifiers into row numbers through slots, chaining the slots that share an
 * identifier. Marking unhooks a slot from its chain but leaves it counted, so row numbers hold
 * still until takeMarkedRows drops all marked slots together. Take the marks before the next
 * append, which may renumber the slots and lose them.
 */
#include "rowindex.h"

#include <algorithm>

void RowIndex::append(quint32 guid)
{
    makeRoom();
    const int slot = int(m_guidOfSlot.size());
    m_guidOfSlot.push_back(guid);
    m_nextSameGuid.push_back(-1);
    m_tree.push_back(0);
    // A new last node covers the slots (slot - lowbit + 1 .. slot], all live but the ones taken;
    // summing them from the children keeps the append logarithmic.
    const int node = slot + 1;
    // For slot 7 the node is 8, and the sum is 1 plus nodes 7, 6 and 4, which cover the seven
    // slots before it.
    int sum = 1;
    for (int child = node - 1; child > node - (node & -node); child -= child & -child)
        sum += m_tree[size_t(child)];
    m_tree[size_t(node)] = sum;
    link(guid, slot);
    ++m_live;
}

void RowIndex::link(quint32 guid, int slot)
{
    const auto it = m_slots.find(guid);
    if (it == m_slots.end()) {
        m_slots.insert(guid, {slot, slot});
        return;
    }
    m_nextSameGuid[size_t(it->last)] = slot;
    it->last = slot;
}

int RowIndex::upperRow(quint32 guid) const
{
    const auto it = m_slots.constFind(guid);
    if (it == m_slots.cend())
        return -1;
    return liveBefore(it->first);
}

bool RowIndex::markUpperRow(quint32 guid)
{
    const auto it = m_slots.find(guid);
    if (it == m_slots.end())
        return false;
    const int slot = it->first;
    m_marked.push_back(slot);
    const int next = m_nextSameGuid[size_t(slot)];
    if (next < 0)
        m_slots.erase(it);
    else
        it->first = next;
    return true;
}

QList<int> RowIndex::takeMarkedRows()
{
    std::sort(m_marked.begin(), m_marked.end());
    QList<int> rows;
    rows.reserve(qsizetype(m_marked.size()));
    // Every number is worked out before a slot is dropped: with slots 1 and 3 marked among five
    // live rows the answer is 3, 1, whereas dropping slot 1 first would turn the 3 into 2.
    for (const int slot : m_marked)
        rows.append(liveBefore(slot));
    std::reverse(rows.begin(), rows.end());
    for (const int slot : m_marked) {
        // Identifiers are unsigned 32-bit values held in 64 bits, so -1 can't be one of them.
        m_guidOfSlot[size_t(slot)] = -1;
        add(slot, -1);
    }
    m_live -= int(m_marked.size());
    m_marked.clear();
    return rows;
}

void RowIndex::reset(const QList<quint32>& guidsInRowOrder)
{
    m_marked.clear();
    m_slots.clear();
    if (!guidsInRowOrder.isEmpty())
        m_slots.reserve(guidsInRowOrder.size());
    m_guidOfSlot.assign(guidsInRowOrder.cbegin(), guidsInRowOrder.cend());
    m_nextSameGuid.assign(m_guidOfSlot.size(), -1);
    for (int slot = 0; slot < int(m_guidOfSlot.size()); ++slot)
        link(quint32(m_guidOfSlot[size_t(slot)]), slot);
    m_live = int(m_guidOfSlot.size());
    build();
}

int RowIndex::liveBefore(int slot) const
{
    int sum = 0;
    // Starting at node slot, not slot + 1, leaves the slot itself out: slot 6 sums nodes 6 and 4,
    // which are slots 4 to 5 and 0 to 3.
    for (int node = slot; node > 0; node -= node & -node)
        sum += m_tree[size_t(node)];
    return sum;
}

void RowIndex::add(int slot, int delta)
{
    for (int node = slot + 1; node < int(m_tree.size()); node += node & -node)
        m_tree[size_t(node)] += delta;
}

void RowIndex::build()
{
    m_tree.assign(m_guidOfSlot.size() + 1, 0);
    for (int node = 1; node < int(m_tree.size()); ++node) {
        m_tree[size_t(node)] += m_guidOfSlot[size_t(node - 1)] >= 0 ? 1 : 0;
        // A node's children have lower numbers, so its sum is complete when it is passed up, and
        // one pass builds the tree.
        const int parent = node + (node & -node);
        if (parent < int(m_tree.size()))
            m_tree[size_t(parent)] += m_tree[size_t(node)];
    }
}

// Slots of removed rows are not reused; once they outnumber the live ones, the live rows are
// renumbered from 0 so that the tree stays proportional to the table.
void RowIndex::makeRoom()
{
    if (m_tree.empty())
        m_tree.push_back(0);
    const int dead = int(m_guidOfSlot.size()) - m_live;
    // 100 dead slots beside 300 live ones stay; beside 100 live ones they are cleared out.
    if (dead < 64 || dead < m_live)
        return;
    QList<quint32> live;
    live.reserve(m_live);
    for (const qint64 guid : m_guidOfSlot)
        if (guid >= 0)
            live << quint32(guid);
    reset(live);
}
