/*
 * Reads and writes compound files: a tree of named streams and storages packed into the sectors of
 * one file. Opening parses the allocation tables and directory into a flat node list, and reads
 * follow sector chains from there. A change never edits the file in place: the node list is
 * copied, altered and written whole to a temporary file, which is synced, renamed over the old one
 * and parsed again. The open descriptor carries an exclusive lock, and the new file is locked
 * before it takes the name. Look-ups by name see the root's direct children; deeper entries are
 * carried along by rewrites.
 */
#include "compoundfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Values from here up are marks, not sector numbers. parse() refuses files with more sectors than
// this, so a mark met in the middle of a chain fails the range test in walk().
constexpr uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FreeSect = 0xFFFFFFFF;
// Same value as FreeSect but another meaning: an absent sibling or child link in the directory,
// where numbers are entry ids and not sectors.
constexpr uint32_t NoStream = 0xFFFFFFFF;

constexpr uint32_t HeaderSize = 512;
// Output has this sector size whatever the input had, so a file with 4096-byte sectors becomes one
// with 512-byte sectors at its first commit.
constexpr uint32_t WriteSectorSize = 512;
constexpr uint32_t MiniSectorSize = 64;
// A stream of 4095 bytes lives in the mini stream in 64-byte pieces, one of 4096 bytes in sectors
// of its own. Reader and writer must apply the same test, because a stream's start number counts
// mini sectors in the first case and sectors in the second.
constexpr uint32_t MiniStreamCutoff = 4096;
constexpr uint32_t DirEntrySize = 128;
constexpr size_t HeaderDifatCount = 109;

constexpr uint8_t TypeUnused = 0;
constexpr uint8_t TypeStorage = 1;
constexpr uint8_t TypeStream = 2;
constexpr uint8_t TypeRoot = 5;

constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
// The casts come before the shifts because a byte promotes to int, and shifting a high byte left
// by 24 would reach the sign bit. Building values byte by byte also makes the result independent
// of the machine's byte order.
uint32_t get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t *p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
void put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void put64(uint8_t *p, uint64_t v) { put32(p, uint32_t(v)); put32(p + 4, uint32_t(v >> 32)); }

// Rounds up and gives 0 for 0, so an empty stream takes no sectors: 100 bytes need 2 mini sectors
// of 64, and 128 bytes need 2 as well.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Entry names compare by length first, then by upper-cased characters.
char16_t upper(char16_t c)
{
    // Covers ASCII and Latin-1, where the capital lies 0x20 below. 0xF7 is the division sign and
    // has no capital; the capital of 0xFF is not in this range, so it stays as it is, like the
    // letters of other alphabets.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 0x20);
    return c;
}

// Gives both the sibling order in the directory and the equality used by look-ups, so names that
// differ just in case mean the same entry. Length wins over letters: "b" sorts before "aa".
int compareNames(const std::u16string &a, const std::u16string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = upper(a[i]), y = upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Applied to names the caller supplies, not to those parsed from a file. 31 characters plus the
// closing zero fill the 64-byte name field exactly, so a longer name would run into the fields
// after it.
bool validName(const std::u16string &name)
{
    if (name.empty() || name.size() > 31)
        return false;
    for (char16_t c : name)
        if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

// One storage or stream in memory, without its sibling links: those are flattened into children
// when reading and built afresh when writing. start refers to the file last parsed; writeImage()
// works out new starts and leaves this one alone, since it still needs it to fetch old content.
struct Entry
{
    std::u16string name;
    uint8_t type = TypeUnused;
    // The class id, state bits and both times are copied from the old file into the new one as
    // they are.
    uint8_t clsid[16] = {};
    uint32_t stateBits = 0;
    uint64_t created = 0;
    uint64_t modified = 0;
    uint32_t start = EndOfChain;
    uint64_t size = 0;
    std::vector<size_t> children; // node indices, for storages
    // Content replaced in this session; otherwise the content lives in the file.
    bool changed = false;
    std::vector<uint8_t> data;
    // Changed content still held by the caller, for the one commit that writes it (no copy).
    const uint8_t *borrowed = nullptr;
};

// Where the bytes come from: an open file or a buffer.
class Source
{
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset; bytes past the end read as zero (a short last sector).
    virtual bool read(uint64_t offset, uint8_t *dst, size_t n) const = 0;
};

// Uses the descriptor without owning it. Impl closes it, so the source must be replaced together
// with the descriptor, as commit() does.
class FileSource : public Source
{
public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, uint8_t *dst, size_t n) const override
    {
        size_t done = 0;
        while (done < n) {
            // pread leaves the file position alone and may return less than asked, so the loop
            // continues from done until n bytes are in or the file ends.
            const ssize_t r = ::pread(fd_, dst + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (r == 0)
                break;
            done += size_t(r);
        }
        std::memset(dst + done, 0, n - done);
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

class MemorySource : public Source
{
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, uint8_t *dst, size_t n) const override
    {
        size_t avail = 0;
        // This test comes first because the subtraction below would wrap round for an offset past
        // the end.
        if (offset < bytes_.size())
            avail = size_t(std::min<uint64_t>(n, bytes_.size() - offset));
        if (avail)
            std::memcpy(dst, bytes_.data() + offset, avail);
        std::memset(dst + avail, 0, n - avail);
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

// The parsed structure of a compound file; every table is bounded by the file's size.
struct Layout
{
    uint32_t sectorSize = 512;
    uint32_t sectorCount = 0; // sectors present in the file
    // fat[s] is the sector that follows s in its chain, or a mark. miniFat does the same for the
    // 64-byte pieces of the mini stream.
    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    // The sectors that hold the mini stream, in order. readStream() uses it to turn an offset in
    // the mini stream into a place in the file.
    std::vector<uint32_t> miniStreamChain;
    uint64_t miniStreamSize = 0;
    std::vector<Entry> nodes; // [0] is the root

    // Sector 0 starts one whole sector into the file, behind the header: with 512-byte sectors,
    // sector 5 is at 3072; with 4096-byte sectors, sector 0 is at 4096.
    uint64_t sectorOffset(uint32_t s) const { return uint64_t(s + 1) * sectorSize; }

    // Follows a chain from start through table. With a known length, stops after `needed` links;
    // otherwise runs to the end-of-chain mark. Every link must lie below limit and be visited once.
    static bool walk(const std::vector<uint32_t> &table, uint32_t limit, uint32_t start,
                     std::optional<uint64_t> needed, std::vector<uint32_t> &out)
    {
        out.clear();
        // The table may be shorter than the number of sectors, and reading table[cur] below relies
        // on the smaller of the two.
        limit = uint32_t(std::min<uint64_t>(limit, table.size()));
        // A chain without repeats can't have more links than there are sectors, so an absurd
        // length from a damaged file is refused before any work is done.
        if (needed && *needed > limit)
            return false;
        std::vector<bool> seen(limit, false);
        uint32_t cur = start;
        // With a known length the end mark is not checked: a longer chain passes, while a shorter
        // one runs into a mark, which is not below limit, and fails. Zero needed links succeed
        // without a look at start.
        while (needed ? out.size() < *needed : cur != EndOfChain) {
            if (cur >= limit || seen[cur])
                return false;
            seen[cur] = true;
            out.push_back(cur);
            cur = table[cur];
        }
        return true;
    }

    bool parse(const Source &src);
    bool readStream(const Source &src, const Entry &e, uint8_t *dst, size_t count) const;

private:
    bool readSector(const Source &src, uint32_t s, uint8_t *dst) const
    {
        return s < sectorCount && src.read(sectorOffset(s), dst, sectorSize);
    }
    bool readTable(const Source &src, const std::vector<uint32_t> &sectors, std::vector<uint32_t> &table) const;
    bool buildTree(const std::vector<uint8_t> &dir);
};

// Joins the sectors into one table, sector i filling the entries from i * per on. With 512-byte
// sectors per is 128, so entry 300 comes from the third sector, slot 44.
bool Layout::readTable(const Source &src, const std::vector<uint32_t> &sectors, std::vector<uint32_t> &table) const
{
    const size_t per = sectorSize / 4;
    table.assign(sectors.size() * per, FreeSect);
    std::vector<uint8_t> buf(sectorSize);
    for (size_t i = 0; i < sectors.size(); ++i) {
        if (!readSector(src, sectors[i], buf.data()))
            return false;
        for (size_t j = 0; j < per; ++j)
            table[i * per + j] = get32(buf.data() + 4 * j);
    }
    return true;
}

// The order of the steps is fixed by what each one needs: the header lists the FAT sectors, the
// directory chain runs through the FAT, and the mini stream is found through the root entry in the
// directory.
bool Layout::parse(const Source &src)
{
    uint8_t h[HeaderSize];
    if (src.size() < HeaderSize || !src.read(0, h, HeaderSize))
        return false;
    if (std::memcmp(h, Signature, 8) != 0 || get16(h + 0x1C) != 0xFFFE)
        return false;
    const uint16_t major = get16(h + 0x1A), shift = get16(h + 0x1E);
    // Two pairs of version and sector size are accepted: shift 9 for 512 bytes and shift 12 for
    // 4096. Code further on tells the versions apart by sectorSize alone, which works because the
    // pairs are enforced here.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return false;
    // The mini sector size (1 << 6 = 64) and the cutoff are constants in this code, so a file that
    // states other values could not be read correctly.
    if (get16(h + 0x20) != 6 || get32(h + 0x38) != MiniStreamCutoff)
        return false;
    sectorSize = 1u << shift;
    const uint64_t body = src.size() > sectorSize ? src.size() - sectorSize : 0;
    // A last sector that is cut short still counts, as the sources fill the missing bytes with
    // zeros: a file of 1300 bytes has 788 after its 512-byte header, hence 2 sectors.
    const uint64_t count = ceilDiv(body, sectorSize);
    if (count == 0 || count > MaxRegSect)
        return false;
    sectorCount = uint32_t(count);

    // FAT sectors: the first 109 in the header, the rest in the DIFAT chain.
    const uint32_t fatCount = get32(h + 0x2C);
    // Bounds the count by the file itself before it is used to reserve memory.
    if (fatCount == 0 || fatCount > sectorCount)
        return false;
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (size_t i = 0; i < HeaderDifatCount && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(h + 0x4C + 4 * i));
    {
        std::vector<bool> seen(sectorCount, false);
        std::vector<uint8_t> buf(sectorSize);
        // The last slot of a DIFAT sector links to the next one, so a 512-byte sector names 127
        // FAT sectors. When the header has already named them all, the loop below doesn't run and
        // the link in the header is ignored.
        const size_t per = sectorSize / 4 - 1;
        uint32_t cur = get32(h + 0x44);
        while (fatSectors.size() < fatCount) {
            if (cur >= sectorCount || seen[cur] || !readSector(src, cur, buf.data()))
                return false;
            seen[cur] = true;
            for (size_t j = 0; j < per && fatSectors.size() < fatCount; ++j)
                fatSectors.push_back(get32(buf.data() + 4 * j));
            cur = get32(buf.data() + 4 * per);
        }
    }
    for (uint32_t s : fatSectors)
        if (s >= sectorCount)
            return false;
    if (!readTable(src, fatSectors, fat))
        return false;

    // Directory.
    std::vector<uint32_t> dirChain;
    // No length is read for the directory, so its chain is followed to the end mark. An empty
    // chain would leave no room for the root entry.
    if (!walk(fat, sectorCount, get32(h + 0x30), std::nullopt, dirChain) || dirChain.empty())
        return false;
    std::vector<uint8_t> dir(dirChain.size() * size_t(sectorSize));
    for (size_t i = 0; i < dirChain.size(); ++i)
        if (!readSector(src, dirChain[i], dir.data() + i * sectorSize))
            return false;
    // Has to precede the mini stream step, which takes its size and start from nodes[0].
    if (!buildTree(dir))
        return false;

    // Mini FAT and the mini stream held by the root.
    const uint32_t miniFatCount = get32(h + 0x40);
    std::vector<uint32_t> miniFatChain;
    if (miniFatCount > 0) {
        if (!walk(fat, sectorCount, get32(h + 0x3C), miniFatCount, miniFatChain))
            return false;
        if (!readTable(src, miniFatChain, miniFat))
            return false;
    }
    miniStreamSize = nodes[0].size;
    if (!walk(fat, sectorCount, nodes[0].start, ceilDiv(miniStreamSize, sectorSize), miniStreamChain))
        return false;

    // Stream sizes must fit the data present.
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Entry &e = nodes[i];
        if (e.type != TypeStream)
            continue;
        // Caps the sizes before a caller allocates from them, as CompoundFile::readStream()
        // resizes its buffer to the stated size. Small streams are measured against the mini
        // stream, large ones against the sectors present.
        if (e.size < MiniStreamCutoff ? e.size > miniStreamSize : e.size > uint64_t(sectorCount) * sectorSize)
            return false;
    }
    return true;
}

// Turns the binary trees of siblings into plain child lists. The order and colours found are
// ignored, since writeImage() sorts and colours anew. Explicit stacks take the place of recursion,
// so a damaged tree that is one long line can't exhaust the call stack.
bool Layout::buildTree(const std::vector<uint8_t> &dir)
{
    const size_t entryCount = dir.size() / DirEntrySize;
    auto raw = [&](size_t i) { return dir.data() + i * DirEntrySize; };
    auto makeEntry = [&](size_t i, Entry &e) {
        const uint8_t *p = raw(i);
        const uint16_t nameBytes = get16(p + 0x40);
        // The length is in bytes and includes the closing zero, hence an even number up to 64. A
        // value of 10 means 4 characters; an earlier zero ends the name sooner.
        if (nameBytes > 64 || nameBytes % 2 != 0)
            return false;
        e.name.clear();
        for (size_t k = 0; k + 1 < nameBytes / 2u; ++k) {
            const char16_t c = get16(p + 2 * k);
            if (c == 0)
                break;
            e.name.push_back(c);
        }
        e.type = p[0x42];
        std::memcpy(e.clsid, p + 0x50, 16);
        e.stateBits = get32(p + 0x60);
        e.created = get64(p + 0x64);
        e.modified = get64(p + 0x6C);
        e.start = get32(p + 0x74);
        // Version 3 sizes are 32-bit; old writers left garbage in the high half.
        e.size = sectorSize == 512 ? get32(p + 0x78) : get64(p + 0x78);
        return true;
    };

    nodes.clear();
    Entry root;
    if (entryCount == 0 || !makeEntry(0, root) || root.type != TypeRoot)
        return false;
    nodes.push_back(std::move(root));

    // Each entry may be reached once across the whole tree: a loop or a shared child is damage.
    std::vector<bool> seen(entryCount, false);
    seen[0] = true;
    // A storage whose children are still to be read: node is its index in nodes, child the
    // directory id at the top of its sibling tree. The two numberings differ and must not be
    // mixed.
    struct Pending { size_t node; uint32_t child; };
    std::vector<Pending> storages{{0, get32(raw(0) + 0x4C)}};
    std::vector<uint32_t> stack;
    while (!storages.empty()) {
        const Pending p = storages.back();
        storages.pop_back();
        stack.clear();
        if (p.child != NoStream)
            stack.push_back(p.child);
        while (!stack.empty()) {
            const uint32_t id = stack.back();
            stack.pop_back();
            if (id >= entryCount || seen[id])
                return false;
            seen[id] = true;
            Entry e;
            if (!makeEntry(id, e) || (e.type != TypeStorage && e.type != TypeStream))
                return false;
            const uint8_t *q = raw(id);
            for (uint32_t sib : {get32(q + 0x44), get32(q + 0x48)})
                if (sib != NoStream)
                    stack.push_back(sib);
            // The parent is reached by index and not through a kept reference, because push_back
            // may move the whole vector.
            const size_t index = nodes.size();
            const bool isStorage = e.type == TypeStorage;
            nodes.push_back(std::move(e));
            nodes[p.node].children.push_back(index);
            if (isStorage)
                storages.push_back({index, get32(q + 0x4C)});
        }
    }
    return true;
}

// Chooses the table by the stream's full size and not by count, so a short read of a large stream
// still goes through the FAT. It follows just the links that count needs, so damage further along
// the chain doesn't spoil a partial read.
bool Layout::readStream(const Source &src, const Entry &e, uint8_t *dst, size_t count) const
{
    count = size_t(std::min<uint64_t>(count, e.size));
    if (count == 0)
        return true;
    std::vector<uint32_t> chain;
    if (e.size < MiniStreamCutoff) {
        const uint32_t limit = uint32_t(miniStreamSize / MiniSectorSize);
        if (!walk(miniFat, limit, e.start, ceilDiv(count, MiniSectorSize), chain))
            return false;
        for (size_t i = 0; i < chain.size(); ++i) {
            // A mini sector never straddles two sectors, as 64 divides both sector sizes. With
            // 512-byte sectors, mini sector 10 is at 640 in the mini stream: the second sector of
            // its chain, offset 128.
            const uint64_t pos = uint64_t(chain[i]) * MiniSectorSize;
            const uint32_t sector = miniStreamChain[pos / sectorSize];
            // The last piece is cut to what was asked for, so dst is not overrun: for 100 bytes
            // the pieces are 64 and 36.
            const size_t n = std::min<size_t>(MiniSectorSize, count - i * MiniSectorSize);
            if (!src.read(sectorOffset(sector) + pos % sectorSize, dst + i * MiniSectorSize, n))
                return false;
        }
        return true;
    }
    if (!walk(fat, sectorCount, e.start, ceilDiv(count, sectorSize), chain))
        return false;
    // Runs of consecutive sectors are read in one call.
    size_t i = 0;
    // For the chain 7, 8, 9, 20 and a count of 2000, the first pass reads 1536 bytes at 4096
    // (sector 7 with 512-byte sectors) and the second reads the remaining 464 bytes from sector
    // 20.
    while (i < chain.size()) {
        size_t j = i + 1;
        while (j < chain.size() && chain[j] == chain[j - 1] + 1)
            ++j;
        const uint64_t first = uint64_t(i) * sectorSize;
        // The run is shortened at the end of the request, as dst holds count bytes and not whole
        // sectors.
        const size_t n = size_t(std::min<uint64_t>(uint64_t(j - i) * sectorSize, count - first));
        if (!src.read(sectorOffset(chain[i]), dst + first, n))
            return false;
        i = j;
    }
    return true;
}

// --- writing ---------------------------------------------------------------------------

class FdWriter
{
public:
    // Collects output in order and remembers the first failure, after which nothing more is
    // written. That lets callers ignore errors until finish(), which they must call: there is no
    // flush on destruction, so the buffered end would be lost.
    explicit FdWriter(int fd) : fd_(fd) { buf_.reserve(Capacity); }
    void put(const uint8_t *p, size_t n)
    {
        // What is already buffered has to go out before the large piece, or the bytes would reach
        // the file in the wrong order.
        if (n >= Capacity) {
            // A large piece goes to the file as it is, without a copy through the buffer.
            flush();
            writeAll(p, n);
            return;
        }
        while (n > 0 && ok_) {
            // The buffer is never full at this point, because it is flushed as soon as it reaches
            // Capacity. So k is at least 1 and the loop moves forward.
            const size_t k = std::min(n, Capacity - buf_.size());
            buf_.insert(buf_.end(), p, p + k);
            p += k;
            n -= k;
            if (buf_.size() == Capacity)
                flush();
        }
    }
    void zeros(size_t n)
    {
        static const uint8_t z[512] = {};
        while (n > 0) {
            const size_t k = std::min<size_t>(n, sizeof z);
            put(z, k);
            n -= k;
        }
    }
    bool finish()
    {
        flush();
        return ok_;
    }

private:
    static constexpr size_t Capacity = 1 << 20;
    void flush()
    {
        writeAll(buf_.data(), buf_.size());
        buf_.clear();
    }
    void writeAll(const uint8_t *p, size_t n)
    {
        size_t done = 0;
        while (ok_ && done < n) {
            const ssize_t w = ::write(fd_, p + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            // A write that takes 0 bytes counts as a failure too; retrying it could loop for ever.
            if (w <= 0)
                ok_ = false;
            else
                done += size_t(w);
        }
    }
    int fd_;
    bool ok_ = true;
    std::vector<uint8_t> buf_;
};

// One directory entry of the new file. Its index in the vector is its directory id, while node is
// its index in the node list; left, right and child hold directory ids.
struct Placed
{
    size_t node = 0;
    uint32_t left = NoStream, right = NoStream, child = NoStream;
    uint8_t color = 1; // black
    uint32_t start = EndOfChain;
};

// Lays the sorted siblings out as a balanced binary tree; a partly filled last level is red,
// which keeps the black height equal on every path.
uint32_t buildSiblings(const std::vector<uint32_t> &sorted, size_t lo, size_t hi, int depth, int fullDepth,
                       std::vector<Placed> &placed)
{
    if (lo >= hi)
        return NoStream;
    // The middle one becomes the parent, so smaller names go left and larger ones right. With five
    // names, 2 is on top, 1 and 4 are below it, and 0 and 3 form the last level, which is red
    // because fullDepth is 2.
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t id = sorted[mid];
    placed[id].left = buildSiblings(sorted, lo, mid, depth + 1, fullDepth, placed);
    placed[id].right = buildSiblings(sorted, mid + 1, hi, depth + 1, fullDepth, placed);
    placed[id].color = depth >= fullDepth ? 0 : 1;
    return id;
}

// Writes the whole compound file for nodes into fd; stream content comes from each node's data
// when changed, else from the old file through layout.
bool writeImage(int fd, const std::vector<Entry> &nodes, const Layout *old, const Source *oldSrc)
{
    // Directory order: root first, then depth first.
    std::vector<Placed> placed;
    std::vector<uint32_t> idOf(nodes.size(), NoStream);
    {
        // Only nodes reachable from the root get a directory id. A node that no child list
        // mentions keeps NoStream in idOf and drops out of the new file.
        std::vector<size_t> stack{0};
        while (!stack.empty()) {
            const size_t n = stack.back();
            stack.pop_back();
            idOf[n] = uint32_t(placed.size());
            placed.push_back({n});
            // Pushed in reverse so that children are popped, and numbered, in the order of the
            // list.
            for (auto it = nodes[n].children.rbegin(); it != nodes[n].children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    for (Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type != TypeRoot && e.type != TypeStorage)
            continue;
        std::vector<uint32_t> kids;
        for (size_t c : e.children)
            kids.push_back(idOf[c]);
        // A reader that searches the sibling tree by name depends on this order, so it must be the
        // one compareNames() gives.
        std::sort(kids.begin(), kids.end(), [&](uint32_t a, uint32_t b) {
            return compareNames(nodes[placed[a].node].name, nodes[placed[b].node].name) < 0;
        });
        int full = 0;
        // Counts the levels that are completely filled: 1 name gives 1, 2 names still give 1 (the
        // second is red), 3 give 2 and 7 give 3.
        while ((size_t(2) << full) - 1 <= kids.size())
            ++full;
        p.child = buildSiblings(kids, 0, kids.size(), 0, full, placed);
    }

    // Sector plan: FAT, DIFAT, directory, mini FAT, mini stream, then the large streams.
    const uint32_t ss = WriteSectorSize;
    uint64_t miniSectors = 0, bigSectors = 0;
    for (Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type != TypeStream)
            continue;
        // With 512-byte sectors the size is read back as 32 bits, so a larger stream would come
        // back cut short.
        if (e.size > 0xFFFFFFFFull)
            return false;
        if (e.size < MiniStreamCutoff) {
            // Small streams are numbered in the order of placed, and their bytes are written
            // further down in that same order. Changing one loop without the other would attach
            // content to the wrong names.
            p.start = e.size ? uint32_t(miniSectors) : EndOfChain;
            miniSectors += ceilDiv(e.size, MiniSectorSize);
        } else {
            bigSectors += ceilDiv(e.size, ss);
        }
    }
    const uint64_t dirSectors = ceilDiv(placed.size() * uint64_t(DirEntrySize), ss);
    const uint64_t miniFatSectors = ceilDiv(miniSectors * 4, ss);
    const uint64_t miniStreamBytes = miniSectors * MiniSectorSize;
    const uint64_t miniStreamSectors = ceilDiv(miniStreamBytes, ss);
    const uint64_t other = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    const uint64_t perFat = ss / 4, perDifat = perFat - 1;
    uint64_t fatSectors = std::max<uint64_t>(1, ceilDiv(other, perFat)), difatSectors = 0;
    // The FAT also has to describe its own sectors and those of the DIFAT, so its size is raised
    // until it covers itself. With 128 other sectors the first guess is 1, but 128 + 1 needs 2;
    // then 128 + 2 still fits in 2 and the loop ends. A DIFAT sector is needed from the 110th FAT
    // sector on.
    for (;;) {
        difatSectors = fatSectors > HeaderDifatCount ? ceilDiv(fatSectors - HeaderDifatCount, perDifat) : 0;
        const uint64_t need = ceilDiv(other + fatSectors + difatSectors, perFat);
        if (need <= fatSectors)
            break;
        fatSectors = need;
    }
    const uint64_t total = fatSectors + difatSectors + other;
    if (total >= MaxRegSect)
        return false;

    std::vector<uint32_t> fat(size_t(fatSectors * perFat), FreeSect);
    uint32_t next = 0;
    // Takes the next count sectors as one consecutive chain and returns the first, or EndOfChain
    // for none. From next = 10, a count of 3 sets fat[10] = 11, fat[11] = 12 and fat[12] =
    // EndOfChain. The size found above leaves room for every sector handed out here.
    auto chain = [&](uint64_t count) {
        const uint32_t first = count ? next : EndOfChain;
        for (uint64_t i = 0; i < count; ++i, ++next)
            fat[next] = i + 1 < count ? next + 1 : EndOfChain;
        return first;
    };
    // The FAT comes first, so its i-th sector is sector i. The lists in the header and in the
    // DIFAT rely on that and write plain indices.
    for (uint64_t i = 0; i < fatSectors; ++i)
        fat[next++] = FatSect;
    const uint32_t firstDifat = difatSectors ? next : EndOfChain;
    for (uint64_t i = 0; i < difatSectors; ++i)
        fat[next++] = DifSect;
    // Sector numbers are handed out here, and the output below has no seeks, so it must write the
    // parts in exactly this order: directory, mini FAT, mini stream, large streams.
    const uint32_t firstDir = chain(dirSectors);
    const uint32_t firstMiniFat = chain(miniFatSectors);
    const uint32_t miniStreamStart = chain(miniStreamSectors);
    for (Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type == TypeStream && e.size >= MiniStreamCutoff)
            p.start = chain(ceilDiv(e.size, ss));
    }

    uint8_t h[HeaderSize] = {};
    std::memcpy(h, Signature, 8);
    put16(h + 0x18, 0x003E);
    put16(h + 0x1A, 3);
    put16(h + 0x1C, 0xFFFE);
    put16(h + 0x1E, 9);
    put16(h + 0x20, 6);
    put32(h + 0x2C, uint32_t(fatSectors));
    put32(h + 0x30, firstDir);
    put32(h + 0x38, MiniStreamCutoff);
    put32(h + 0x3C, firstMiniFat);
    put32(h + 0x40, uint32_t(miniFatSectors));
    put32(h + 0x44, firstDifat);
    put32(h + 0x48, uint32_t(difatSectors));
    // The header names the first 109 FAT sectors; slots beyond the real number are marked free.
    for (size_t i = 0; i < HeaderDifatCount; ++i)
        put32(h + 0x4C + 4 * i, i < fatSectors ? uint32_t(i) : FreeSect);

    FdWriter out(fd);
    out.put(h, sizeof h);
    std::vector<uint8_t> sector(ss);
    for (size_t i = 0; i < fat.size(); i += perFat) {
        for (size_t j = 0; j < perFat; ++j)
            put32(sector.data() + 4 * j, fat[i + j]);
        out.put(sector.data(), ss);
    }
    for (uint64_t k = 0; k < difatSectors; ++k) {
        for (uint64_t j = 0; j < perDifat; ++j) {
            const uint64_t fatIndex = HeaderDifatCount + k * perDifat + j;
            // Continues where the header's list stops. With 110 FAT sectors there is one DIFAT
            // sector: slot 0 holds 109, the other 126 are free, and the link at the end is
            // EndOfChain.
            put32(sector.data() + 4 * j, fatIndex < fatSectors ? uint32_t(fatIndex) : FreeSect);
        }
        put32(sector.data() + 4 * perDifat, k + 1 < difatSectors ? firstDifat + uint32_t(k) + 1 : EndOfChain);
        out.put(sector.data(), ss);
    }

    // Directory.
    std::vector<uint8_t> dir(size_t(dirSectors * ss), 0);
    // Also visits the entries that fill up the last directory sector. With 5 entries there are 2
    // sectors of 4, and the 3 spare ones stay zero apart from their links, where 0 would mean the
    // root entry.
    for (size_t i = 0; i < dir.size() / DirEntrySize; ++i) {
        uint8_t *p = dir.data() + i * DirEntrySize;
        put32(p + 0x44, NoStream);
        put32(p + 0x48, NoStream);
        put32(p + 0x4C, NoStream);
        if (i >= placed.size())
            continue;
        const Placed &pl = placed[i];
        const Entry &e = nodes[pl.node];
        for (size_t k = 0; k < e.name.size(); ++k)
            put16(p + 2 * k, e.name[k]);
        // Counts bytes and includes the closing zero, matching what makeEntry() takes off when
        // reading. The zero itself is already there, since dir starts out zeroed.
        put16(p + 0x40, uint16_t((e.name.size() + 1) * 2));
        p[0x42] = e.type;
        p[0x43] = pl.color;
        put32(p + 0x44, pl.left);
        put32(p + 0x48, pl.right);
        put32(p + 0x4C, pl.child);
        std::memcpy(p + 0x50, e.clsid, 16);
        put32(p + 0x60, e.stateBits);
        put64(p + 0x64, e.created);
        put64(p + 0x6C, e.modified);
        if (e.type == TypeRoot) {
            put32(p + 0x74, miniStreamStart);
            // The root's size is that of the mini stream in whole mini sectors, not the sum of the
            // stream sizes: streams of 100 and 10 bytes give 128 + 64 = 192.
            put64(p + 0x78, miniStreamBytes);
        } else if (e.type == TypeStream) {
            put32(p + 0x74, pl.start);
            put64(p + 0x78, e.size);
        }
    }
    out.put(dir.data(), dir.size());

    // Mini FAT: each small stream's mini sectors run one after another.
    std::vector<uint32_t> miniFat(size_t(miniFatSectors * perFat), FreeSect);
    for (const Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type != TypeStream || e.size >= MiniStreamCutoff || e.size == 0)
            continue;
        const uint64_t n = ceilDiv(e.size, MiniSectorSize);
        // A stream of 100 bytes that starts at mini sector 3 sets entry 3 to 4 and entry 4 to
        // EndOfChain.
        for (uint64_t i = 0; i < n; ++i)
            miniFat[p.start + i] = i + 1 < n ? p.start + uint32_t(i) + 1 : EndOfChain;
    }
    for (size_t i = 0; i < miniFat.size(); i += perFat) {
        for (size_t j = 0; j < perFat; ++j)
            put32(sector.data() + 4 * j, miniFat[i + j]);
        out.put(sector.data(), ss);
    }

    // Returns the bytes of one stream, or null on failure. Old content is loaded into buf, so the
    // pointer holds until the next call with the same buffer. Empty streams must be skipped before
    // this, as their pointer may rightly be null and would pass for a failure.
    auto content = [&](const Entry &e, std::vector<uint8_t> &buf) -> const uint8_t * {
        if (e.changed)
            return e.borrowed ? e.borrowed : e.data.data();
        buf.assign(size_t(e.size), 0);
        if (!old || !oldSrc || !old->readStream(*oldSrc, e, buf.data(), buf.size()))
            return nullptr;
        return buf.data();
    };
    std::vector<uint8_t> scratch;
    uint64_t written = 0;
    for (const Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type != TypeStream || e.size >= MiniStreamCutoff || e.size == 0)
            continue;
        const uint8_t *bytes = content(e, scratch);
        if (!bytes)
            return false;
        out.put(bytes, size_t(e.size));
        // Each small stream starts on a mini sector boundary, as its start number counts whole
        // mini sectors.
        const uint64_t padded = ceilDiv(e.size, MiniSectorSize) * MiniSectorSize;
        out.zeros(size_t(padded - e.size));
        written += padded;
    }
    // Fills the last sector of the mini stream. Streams of 100 and 10 bytes wrote 192 bytes, so
    // 320 zeros follow; without them the large streams would not start on the sectors planned for
    // them.
    out.zeros(size_t(miniStreamSectors * ss - written));
    for (const Placed &p : placed) {
        const Entry &e = nodes[p.node];
        if (e.type != TypeStream || e.size < MiniStreamCutoff)
            continue;
        const uint8_t *bytes = content(e, scratch);
        if (!bytes)
            return false;
        out.put(bytes, size_t(e.size));
        // Pads to the sector boundary, so that the next stream starts where its chain says: 5000
        // bytes take 10 sectors and get 120 zeros.
        out.zeros(size_t(ceilDiv(e.size, ss) * ss - e.size));
    }
    return out.finish();
}

// --- files and locks -------------------------------------------------------------------

int openLocked(const std::filesystem::path &path, int flags)
{
    // Non-blocking, so a FIFO or device given as a path cannot stall the open.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Exclusive and without waiting: a second opener fails at once.
    struct stat a {}, b {};
    // The lock belongs to the open file and not to its name, so the name is looked up again after
    // locking and must still lead to the same device and inode. Anything but a regular file is
    // turned away as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &a) != 0 || !S_ISREG(a.st_mode)
        || ::stat(path.c_str(), &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
        // The last test catches a file replaced between our open and our lock.
        ::close(fd);
        return -1;
    }
    return fd;
}

// The name lies in the same folder as the target, because rename() can replace a file in one step
// just within one file system. Process id, counter and random number keep names apart, and O_EXCL
// in commit() refuses a clash.
std::filesystem::path tempBeside(const std::filesystem::path &path)
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd());
    return path.parent_path() / ("." + path.filename().string() + "." + tag + ".tmp");
}

// Makes the rename itself durable, as the name is stored in the folder and not in the file. It is
// a best effort: failure is not reported, since the new file is already in place.
void syncFolder(const std::filesystem::path &path)
{
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

// The state behind one open file: the descriptor, which carries the lock, the source that reads
// through it, and the layout parsed from that source. The three belong together and commit()
// replaces them together. For a file in memory, fd stays -1.
struct CompoundFile::Impl
{
    std::filesystem::path path;
    int fd = -1;
    bool writable = false;
    std::unique_ptr<Source> source;
    Layout layout;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool load(std::unique_ptr<Source> src)
    {
        source = std::move(src);
        return layout.parse(*source);
    }

    // Returns an index into layout.nodes, or -1. It matches by compareNames(), so case is ignored,
    // and it finds storages as well as streams: callers that need a stream must test the type.
    long rootChild(const std::u16string &name) const
    {
        for (size_t c : layout.nodes[0].children)
            if (compareNames(layout.nodes[c].name, name) == 0)
                return long(c);
        return -1;
    }

    // Writes nodes as the new file beside path, locks it and renames it into place. On success
    // the new file is the one held; on failure nothing changes.
    bool commit(const std::vector<Entry> &nodes, int heldFd)
    {
        const std::filesystem::path temp = tempBeside(path);
        const int tfd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (tfd < 0)
            return false;
        // The new file keeps the permissions of the one it replaces.
        struct stat st {};
        // create() passes the file it holds as heldFd, as its Impl has no descriptor yet; the
        // other callers pass -1 and the mode comes from fd. With neither, the mode is the one
        // given at creation, less the umask.
        const int modeFd = heldFd >= 0 ? heldFd : fd;
        // Locked while it still has its temporary name, so there is no moment at which another
        // opener could lock the new file under the real name.
        bool ok = ::flock(tfd, LOCK_EX | LOCK_NB) == 0;
        if (ok && modeFd >= 0 && ::fstat(modeFd, &st) == 0)
            ::fchmod(tfd, st.st_mode & 07777);
        try {
            // The old file is still open and its layout untouched, so unchanged streams can be
            // copied from it. Without a source, as in create(), every stream in nodes must bring
            // its own content.
            ok = ok && writeImage(tfd, nodes, source ? &layout : nullptr, source.get());
        } catch (const std::bad_alloc &) {
            ok = false;
        }
        // The content has to be on the disk before the name points to it; otherwise a crash after
        // the rename could leave the name on an incomplete file.
        ok = ok && ::fsync(tfd) == 0;
        ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            ::close(tfd);
            return false;
        }
        syncFolder(path);
        // Parsed again from the new file because the sector numbers have changed. This also drops
        // the changed marks and the borrowed pointers, which are valid just during the commit.
        Layout fresh;
        struct stat now {};
        std::unique_ptr<Source> src;
        if (::fstat(tfd, &now) == 0) {
            src = std::make_unique<FileSource>(tfd, uint64_t(now.st_size));
            ok = fresh.parse(*src);
        } else {
            ok = false;
        }
        // Closing the old descriptor gives up the old file's lock, after the new one is in force.
        // heldFd is left to create(), which closes it.
        if (fd >= 0 && fd != heldFd)
            ::close(fd);
        fd = tfd;
        source = std::move(src);
        layout = std::move(fresh);
        return ok;
    }
};

CompoundFile::CompoundFile(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

CompoundFile::~CompoundFile() = default;

std::unique_ptr<CompoundFile> CompoundFile::create(const std::filesystem::path &path)
{
    return create(path, {}, nullptr, 0);
}

// An empty streamName means a file with just a root, and data is then ignored. With a name, the
// data is borrowed for the duration of the call, and a null pointer is accepted for size 0 alone.
std::unique_ptr<CompoundFile> CompoundFile::create(const std::filesystem::path &path, const std::u16string &streamName,
                                                   const uint8_t *data, size_t size)
{
    if (!streamName.empty() && (!validName(streamName) || (size && !data)))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->writable = true;
    // An existing file must be ours to replace: writable and held by nobody. Its lock is kept
    // until the new file has taken its place.
    int held = -1;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to nothing counts as existing;
    // openLocked() then fails on it and nothing is created.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        held = openLocked(path, O_RDWR);
        if (held < 0)
            return nullptr;
    }
    std::vector<Entry> nodes(1);
    nodes[0].name = u"Root Entry";
    nodes[0].type = TypeRoot;
    if (!streamName.empty()) {
        Entry e;
        e.name = streamName;
        e.type = TypeStream;
        e.changed = true;
        e.borrowed = data;
        e.size = size;
        nodes.push_back(std::move(e));
        nodes[0].children.push_back(1);
    }
    bool ok = false;
    try {
        ok = impl->commit(nodes, held);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    // Closed on success and failure alike, as commit() doesn't take it over.
    if (held >= 0)
        ::close(held);
    if (!ok)
        return nullptr;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(impl)));
}

std::unique_ptr<CompoundFile> CompoundFile::open(const std::filesystem::path &path, bool writable)
{
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->writable = writable;
    // The lock is exclusive for read-only use as well, so two readers can't have the file open at
    // once. From here on Impl owns the descriptor, and each early return closes it.
    impl->fd = openLocked(path, writable ? O_RDWR : O_RDONLY);
    if (impl->fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(impl->fd, &st) != 0)
        return nullptr;
    // The tables grow with the file, so running out of memory is reported like an unreadable file.
    try {
        if (!impl->load(std::make_unique<FileSource>(impl->fd, uint64_t(st.st_size))))
            return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(impl)));
}

// Leaves writable false and the path empty; the writable tests in createStream() and writeStream()
// are what keeps such an object away from commit().
std::unique_ptr<CompoundFile> CompoundFile::openMemory(std::vector<uint8_t> bytes)
{
    auto impl = std::make_unique<Impl>();
    try {
        if (!impl->load(std::make_unique<MemorySource>(std::move(bytes))))
            return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(impl)));
}

bool CompoundFile::isWritable() const
{
    return d->writable;
}

// Lists streams directly under the root. Storages and what they contain are left out, and the
// order is that of the directory walk, not alphabetical.
std::vector<std::u16string> CompoundFile::streamNames() const
{
    std::vector<std::u16string> names;
    for (size_t c : d->layout.nodes[0].children)
        if (d->layout.nodes[c].type == TypeStream)
            names.push_back(d->layout.nodes[c].name);
    return names;
}

// Adds an empty stream, or replaces an entry of the same name with one, dropping its old content,
// class id and times. The whole file is rewritten on each call, so the cost grows with the file
// and not with the change.
bool CompoundFile::createStream(const std::u16string &name)
{
    if (!d->writable || !validName(name))
        return false;
    // Works on a copy, so the layout in use still describes the old file while commit() reads from
    // it.
    std::vector<Entry> nodes = d->layout.nodes;
    const long existing = d->rootChild(name);
    Entry e;
    e.name = name;
    e.type = TypeStream;
    e.changed = true;
    if (existing >= 0) {
        // Replacing a storage drops its subtree; its nodes stay unreferenced and are not written.
        nodes[size_t(existing)] = std::move(e);
    } else {
        nodes.push_back(std::move(e));
        // The new node is the last one, and the root's child list is what makes it part of the
        // tree; without this line it would not be written.
        nodes[0].children.push_back(nodes.size() - 1);
    }
    return d->commit(nodes, -1);
}

std::optional<uint64_t> CompoundFile::streamSize(const std::u16string &name) const
{
    const long i = d->rootChild(name);
    if (i < 0 || d->layout.nodes[size_t(i)].type != TypeStream)
        return std::nullopt;
    return d->layout.nodes[size_t(i)].size;
}

bool CompoundFile::readStream(const std::u16string &name, std::vector<uint8_t> &out) const
{
    out.clear();
    const std::optional<uint64_t> size = streamSize(name);
    // Guards the cast below where size_t is narrower than 64 bits.
    if (!size || *size > SIZE_MAX)
        return false;
    try {
        out.resize(size_t(*size));
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The inner call returns an optional, so this tests for failure and not for a length of zero:
    // an empty stream gives a present 0 and the result is true.
    if (!readStream(name, out.data(), out.size())) {
        out.clear();
        return false;
    }
    return true;
}

// Reads from the start of the stream and returns the number of bytes delivered, which is less than
// count when the stream is shorter: 10 bytes asked of a 4-byte stream give 4.
std::optional<size_t> CompoundFile::readStream(const std::u16string &name, uint8_t *dest, size_t count) const
{
    const long i = d->rootChild(name);
    if (i < 0 || d->layout.nodes[size_t(i)].type != TypeStream)
        return std::nullopt;
    const Entry &e = d->layout.nodes[size_t(i)];
    const size_t n = size_t(std::min<uint64_t>(count, e.size));
    try {
        if (!d->layout.readStream(*d->source, e, dest, n))
            return std::nullopt;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    return n;
}

// Replaces the whole content of an existing stream and keeps its class id, state bits and times; a
// missing name fails, so createStream() has to come first. data is not copied, and must stay valid
// until the call returns.
bool CompoundFile::writeStream(const std::u16string &name, const uint8_t *data, size_t size)
{
    const long i = d->rootChild(name);
    if (!d->writable || i < 0 || d->layout.nodes[size_t(i)].type != TypeStream || (size && !data))
        return false;
    try {
        std::vector<Entry> nodes = d->layout.nodes;
        // The copy has the same indices as the original, so i from rootChild() holds for it too.
        // The size set here also decides whether the stream goes to the mini stream, so it may
        // move from one kind of storage to the other.
        Entry &e = nodes[size_t(i)];
        e.changed = true;
        e.borrowed = data;
        e.size = size;
        return d->commit(nodes, -1);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
