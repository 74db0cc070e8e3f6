#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>

// A large buffer for one read: an anonymous mapping that asks the kernel for 2 MB pages. Fresh
// memory costs a page fault per 4 KB page on first touch, which for a picture of tens of
// megabytes takes longer than decoding it; with 2 MB pages the same memory faults in a few
// hundred times fewer steps. Where huge pages are not available the mapping works as ordinary
// memory. Movable, not copyable; the memory goes back when the block is destroyed.
class LargeBlock
{
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t size);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    bool isNull() const { return !m_data; }
    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // The first `length` bytes as a byte array that does not own them: valid while the block is.
    QByteArray bytes(std::size_t length) const;

    // An image of the size and format over a new block that the image releases itself; a null
    // image when the mapping fails. Lines are laid out as QImage lays out its own.
    static QImage image(QSize size, QImage::Format format);

private:
    void* m_mapping = nullptr;
    std::size_t m_mappedLength = 0;
    char* m_data = nullptr;
    std::size_t m_size = 0;
};
