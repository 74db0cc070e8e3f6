#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CompoundFile;

namespace XlsBook {

enum class StorageResult : int { Success = 1, Failure = -1, TooLarge = -6 };

// Bit 0 asks for reading, bit 1 for writing.
enum class OpenMode : int { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

// The compound file that holds a workbook's "Workbook" stream. Whole streams move between the
// file and byte vectors; nothing here knows about records. Access is exclusive: while a file is
// held, every other opener fails at once. Every write reaches the file before it returns.
class StorageFile
{
public:
    StorageFile();
    ~StorageFile();
    StorageFile(const StorageFile &) = delete;
    StorageFile &operator=(const StorageFile &) = delete;

    // A new file replacing any file of that name; false when it cannot be replaced.
    bool create(const std::filesystem::path &path);
    // The same, the new file holding one stream with these bytes; it is written once.
    bool create(const std::filesystem::path &path, const std::u16string &name, const uint8_t *source, size_t count);
    // False for a missing file, a file that is not a compound file, or one held elsewhere.
    [[nodiscard]] bool open(const std::filesystem::path &path, OpenMode mode = OpenMode::ReadWrite);
    void close();
    bool isOpen() const;

    // Makes an empty stream, replacing one of the same name.
    StorageResult makeStream(const std::u16string &name);
    // The whole stream; the vector is emptied first and stays empty on failure.
    StorageResult readStream(const std::u16string &name, std::vector<uint8_t> &bytes);
    // Up to count bytes from the start of the stream into destination.
    StorageResult readStreamBytes(const std::u16string &name, uint8_t *destination, size_t count);
    // The stream's content becomes exactly these bytes, so a shorter save leaves nothing stale.
    StorageResult writeStream(const std::u16string &name, const uint8_t *source, size_t count);

private:
    std::unique_ptr<CompoundFile> m_file;
    OpenMode m_mode = OpenMode::None;
};

} // namespace XlsBook
