#include "rowindex.h"

#include <algorithm>

void RowIndex::append(quint32 guid)
{
    makeRoom();
    const int slot = int(m_guidOfSlot.size());
    m_guidOfSlot.push_back(guid);
    m_tree.push_back(0);
    // A new last node covers the slots (slot - lowbit + 1 .. slot], all live but the ones taken;
    // summing them from the children keeps the append logarithmic.
    const int node = slot + 1;
    int sum = 1;
    for (int child = node - 1; child > node - (node & -node); child -= child & -child)
        sum += m_tree[size_t(child)];
    m_tree[size_t(node)] = sum;
    m_slots.emplace(guid, slot);
    ++m_live;
}

int RowIndex::upperRow(quint32 guid) const
{
    const auto it = m_slots.lower_bound({guid, -1});
    if (it == m_slots.end() || it->first != guid)
        return -1;
    return liveBefore(it->second);
}

bool RowIndex::markUpperRow(quint32 guid)
{
    const auto it = m_slots.lower_bound({guid, -1});
    if (it == m_slots.end() || it->first != guid)
        return false;
    m_marked.push_back(it->second);
    m_slots.erase(it);
    return true;
}

QList<int> RowIndex::takeMarkedRows()
{
    std::sort(m_marked.begin(), m_marked.end());
    QList<int> rows;
    rows.reserve(qsizetype(m_marked.size()));
    for (const int slot : m_marked)
        rows.append(liveBefore(slot));
    std::reverse(rows.begin(), rows.end());
    for (const int slot : m_marked) {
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
    m_guidOfSlot.assign(guidsInRowOrder.cbegin(), guidsInRowOrder.cend());
    for (int slot = 0; slot < int(m_guidOfSlot.size()); ++slot)
        m_slots.emplace(quint32(m_guidOfSlot[size_t(slot)]), slot);
    m_live = int(m_guidOfSlot.size());
    build();
}

int RowIndex::liveBefore(int slot) const
{
    int sum = 0;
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
    if (dead < 64 || dead < m_live)
        return;
    QList<quint32> live;
    live.reserve(m_live);
    for (const qint64 guid : m_guidOfSlot)
        if (guid >= 0)
            live << quint32(guid);
    reset(live);
}
