#pragma once

// The memory allocator's thresholds for a program that handles whole frames.
//
// glibc adjusts two thresholds by itself: blocks above the first are mapped on their own and
// returned when freed, and free memory at the heap's top above the second is returned too. Both
// follow what the process happened to free last, so a detection or a stitch that allocates and
// frees frame-sized buffers (a grey picture, gradients, an accumulator, pyramid levels) often gets
// fresh pages from the system on every run: each page is then faulted in and cleared again, and
// on a virtual machine that can be most of the run (a circle detection on a 20-megapixel frame
// took four times as long). Fixed thresholds keep those buffers for reuse: blocks up to 32 MB (the
// allocator's limit) come from the heap, and up to 512 MB of free memory is kept at its top. With
// 64 or 128 MB the top was still given back in some runs of that circle detection (grey, blurred
// and edge pictures of 20 MB each beside the caller's own), and every run then faulted it in again.
// Larger blocks (whole colour frames, panoramas) come from the heap's top when it has room for
// them; otherwise they are mapped on their own and returned when freed.
namespace SystemHeap {

constexpr int ownMappingAbove = 32 << 20;
constexpr int keptFreeAtTop = 512 << 20;

// Sets both thresholds; true when the allocator took them. Called first thing in main(), before
// the allocations it should govern.
bool settle();

} // namespace SystemHeap
