#include "xlsdocument.h"

#include "storagefile.h"

#include <system_error>

namespace XlsBook {

namespace {

const std::u16string streamName = u"Workbook";

// A file beside the target, so that the final rename stays on one file system.
std::filesystem::path temporaryBeside(const std::filesystem::path& path)
{
    std::filesystem::path temp = path;
    temp += ".saving";
    return temp;
}

} // namespace

XlsDocument::XlsDocument() : file(std::make_unique<StorageFile>()) {}

XlsDocument::~XlsDocument()
{
    file->close();
}

bool XlsDocument::load(const std::filesystem::path& path)
{
    file->close();
    // Reading needs no write access: a read-only workbook imports too.
    if (!file->open(path, OpenMode::Read))
        return false;
    Bytes stream;
    if (file->readStream(streamName, stream) != StorageResult::Success) {
        file->close();
        return false;
    }
    if (!loadStream(stream)) {
        file->close();
        return false;
    }
    return true;
}

bool XlsDocument::save()
{
    if (!file->isOpen())
        return false;
    const Bytes stream = buildStream();
    return file->writeStream(streamName, stream.data(), stream.size()) == StorageResult::Success;
}

bool XlsDocument::saveAs(const std::filesystem::path& path)
{
    file->close();
    const Bytes stream = buildStream();
    // The old file stays whole until the new one is complete.
    const std::filesystem::path temp = temporaryBeside(path);
    // Made with its stream in one write, so the file is synced once before it takes its name.
    bool ok = file->create(temp, streamName, stream.data(), stream.size());
    file->close();
    std::error_code error;
    if (ok) {
        // The new file keeps the permissions of the one it replaces.
        const std::filesystem::file_status old = std::filesystem::status(path, error);
        if (std::filesystem::is_regular_file(old))
            std::filesystem::permissions(temp, old.permissions(), error);
        ok = !error || !std::filesystem::exists(old);
        error.clear();
    }
    if (ok) {
        std::filesystem::rename(temp, path, error);
        ok = !error;
    }
    if (!ok) {
        std::filesystem::remove(temp, error);
        return false;
    }
    // Held open, as after every save, until the next load, save or the document's end. The book
    // is saved either way; a file that could not be held makes the next save() fail.
    static_cast<void>(file->open(path, OpenMode::ReadWrite));
    return true;
}

} // namespace XlsBook
