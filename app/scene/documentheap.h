#pragma once

#include <cstddef>

// For the read of one large document: the allocator's heap grows once, ahead of the read, by
// about what the read will take, and the kernel is asked for 2 MB pages over that growth. A
// document's tree and items are hundreds of megabytes of small blocks; in 4 KB pages each page
// costs a fault on first touch, which took most of the time of opening a document of 20,000
// items. While the read lasts the allocator keeps what is freed at the top of its heap: the read
// frees the tree's nodes while it makes the items, and they take that memory again.
// Destroyed, it sets the allocator's padding back to its default and its mmap and trim thresholds
// where the allocator's own adjustment puts them after such a read (which setting them ends); the
// untouched rest of the growth goes back to the system at the allocator's next trim.
// Not copyable; one at a time, on the thread that reads (the main heap belongs to it).
class DocumentHeap
{
public:
    // Nothing is done for a read expected to take less than `minimumBytes`.
    explicit DocumentHeap(std::size_t expectedBytes);
    ~DocumentHeap();
    DocumentHeap(const DocumentHeap&) = delete;
    DocumentHeap& operator=(const DocumentHeap&) = delete;

    // The bytes the heap grew by ahead of the read; 0 when it did not (small read, another
    // allocator, the heap could not grow in place).
    std::size_t grownBytes() const { return m_grown; }

    static constexpr std::size_t minimumBytes = std::size_t(64) << 20;
    // A document's tree and items take about this many times its file's size.
    static constexpr std::size_t bytesPerFileByte = 32;
    // Items kept as the file's text, and the items built from it, take about this many times
    // that text's size.
    static constexpr std::size_t bytesPerItemTextByte = 24;

private:
    std::size_t m_grown = 0;
    bool m_active = false;
};
