/*
 * Moves whole streams between memory and a CompoundFile, turning its outcomes into StorageResult
 * codes. Creating or opening first closes the file already held, then sets m_file and m_mode
 * together, so the mode is None whenever no file is held. Reads also check the mode here, while
 * stream writes check only for a held file and leave the rest to CompoundFile.
 */
#include "storagefile.h"

#include "storage/compoundfile.h"

#include <new>

namespace XlsBook {

namespace {

bool canRead(OpenMode mode)
{
    // A write-only storage refuses reads; modes 0 and 1 both read.
    return mode != OpenMode::Write;
}

} // namespace

StorageFile::StorageFile() = default;

// Defined here because destroying the unique_ptr needs the complete CompoundFile type, which the
// header only declares.
StorageFile::~StorageFile() = default;

bool StorageFile::create(const std::filesystem::path &path)
{
    close();
    m_file = CompoundFile::create(path);
    m_mode = m_file ? OpenMode::ReadWrite : OpenMode::None;
    return m_file != nullptr;
}

bool StorageFile::create(const std::filesystem::path &path, const std::u16string &name, const uint8_t *source,
                         size_t count)
{
    // Closing comes before the name check, so an empty name also leaves no file held.
    close();
    if (name.empty())
        return false;
    m_file = CompoundFile::create(path, name, source, count);
    m_mode = m_file ? OpenMode::ReadWrite : OpenMode::None;
    return m_file != nullptr;
}

bool StorageFile::open(const std::filesystem::path &path, OpenMode mode)
{
    close();
    // Only the two access bits count, and None opens for reading.
    const int bits = static_cast<int>(mode) & 3;
    if (bits == 0)
        mode = OpenMode::Read;
    else
        mode = static_cast<OpenMode>(bits);
    m_file = CompoundFile::open(path, (bits & 2) != 0);
    m_mode = m_file ? mode : OpenMode::None;
    return m_file != nullptr;
}

void StorageFile::close()
{
    m_file.reset();
    m_mode = OpenMode::None;
}

bool StorageFile::isOpen() const
{
    return m_file != nullptr;
}

StorageResult StorageFile::makeStream(const std::u16string &name)
{
    return m_file && m_file->createStream(name) ? StorageResult::Success : StorageResult::Failure;
}

StorageResult StorageFile::readStream(const std::u16string &name, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    if (!m_file || !canRead(m_mode))
        return StorageResult::Failure;
    const std::optional<uint64_t> size = m_file->streamSize(name);
    if (!size)
        return StorageResult::Failure;
    // An empty stream succeeds without a read, leaving the vector empty.
    if (*size == 0)
        return StorageResult::Success;
    if (*size >= (uint64_t(1) << 32))
        return StorageResult::TooLarge;
    try {
        bytes.resize(size_t(*size));
    } catch (const std::bad_alloc &) {
        return StorageResult::Failure;
    }
    const StorageResult result = readStreamBytes(name, bytes.data(), bytes.size());
    // A failed read must not leave zeros or partial content in the vector.
    if (result != StorageResult::Success)
        bytes.clear();
    return result;
}

StorageResult StorageFile::readStreamBytes(const std::u16string &name, uint8_t *destination, size_t count)
{
    // A null destination is accepted only with a count of 0.
    if (!m_file || !canRead(m_mode) || (count > 0 && !destination))
        return StorageResult::Failure;
    return m_file->readStream(name, destination, count) ? StorageResult::Success : StorageResult::Failure;
}

StorageResult StorageFile::writeStream(const std::u16string &name, const uint8_t *source, size_t count)
{
    return m_file && m_file->writeStream(name, source, count) ? StorageResult::Success : StorageResult::Failure;
}

} // namespace XlsBook
