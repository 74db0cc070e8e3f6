#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A compound file (version 3, 512-byte sectors): a small file system in one file whose root
// storage holds named streams. Streams below 4096 bytes live in the mini stream.
//
// Access is exclusive: while a CompoundFile holds a file, any other opener (in this process or
// another) fails at once. Every change rewrites the whole file beside it and renames it into
// place, so the file on disk is always a complete compound file.
//
// Files are outside input: every number read from one is checked against the data present, and
// a damaged file makes open() or the read fail; it never crashes, hangs or allocates beyond the
// file's own size.
class CompoundFile
{
public:
    ~CompoundFile();
    CompoundFile(const CompoundFile &) = delete;
    CompoundFile &operator=(const CompoundFile &) = delete;

    // A new, empty compound file at path, replacing a file of that name; null when the file
    // cannot be replaced (held open, not writable, missing folder).
    static std::unique_ptr<CompoundFile> create(const std::filesystem::path &path);
    // The same, holding one stream with these bytes: the file is written and synced once.
    static std::unique_ptr<CompoundFile> create(const std::filesystem::path &path, const std::u16string &streamName,
                                                const uint8_t *data, size_t size);
    // Null for a missing file, a file that is not a sound compound file, or one held open.
    static std::unique_ptr<CompoundFile> open(const std::filesystem::path &path, bool writable);
    // Reads a compound file held in memory (read-only); null when it is damaged.
    static std::unique_ptr<CompoundFile> openMemory(std::vector<uint8_t> bytes);

    bool isWritable() const;

    // Root-level streams; names compare without regard to case, as in the format.
    std::vector<std::u16string> streamNames() const;
    // Makes an empty stream, replacing an entry of the same name.
    bool createStream(const std::u16string &name);
    std::optional<uint64_t> streamSize(const std::u16string &name) const;
    // The whole stream; false (and an empty vector) when it is missing or damaged.
    [[nodiscard]] bool readStream(const std::u16string &name, std::vector<uint8_t> &out) const;
    // Up to count bytes from the start of the stream; the number read, or nothing on failure.
    std::optional<size_t> readStream(const std::u16string &name, uint8_t *dest, size_t count) const;
    // Sets the stream's content to exactly these bytes (the stream must exist).
    [[nodiscard]] bool writeStream(const std::u16string &name, const uint8_t *data, size_t size);

    struct Impl;

private:
    explicit CompoundFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
