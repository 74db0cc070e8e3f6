#pragma once

#include <QImage>

#include <atomic>
#include <cstddef>
#include <thread>

// Faults fresh pages in ahead of a writer that fills them from the start, on a thread of its own.
// A decoder that writes a new picture row by row otherwise stops at each page it reaches first,
// and on some machines a fresh page costs more there than the decoding of its rows (most when the
// memory must first be found for the machine itself). The pages are only made present, never
// written, so the writer's bytes are never touched; the helper stops at the end of the range or
// when it is destroyed, which waits for it. Nothing is done where the system cannot populate pages.
class PagesAhead
{
public:
    PagesAhead(const void* start, std::size_t length);
    // The pixels of an image; nothing for a null or small image.
    explicit PagesAhead(const QImage& image);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
