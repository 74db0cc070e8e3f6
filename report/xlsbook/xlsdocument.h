#pragma once

#include "streamassembly.h"
#include "xlssheet.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace XlsBook {

class StorageFile;

// A workbook held in memory: the records of the file and one table of cells per sheet.
class XlsDocument
{
public:
    XlsDocument();
    ~XlsDocument();
    XlsDocument(const XlsDocument&) = delete;
    XlsDocument& operator=(const XlsDocument&) = delete;

    std::int32_t sheetCount() const { return static_cast<std::int32_t>(sheets.size()); }
    // Null for an index outside the sheet list.
    XlsSheet* sheet(std::int32_t index);
    // Names compare as text, whichever form the file stores them in.
    XlsSheet* sheetByName(const std::u16string& name);
    XlsSheet* sheetByName(const char* latin1Name);
    std::u16string sheetName(std::int32_t index) const;
    static constexpr std::uint32_t append = 0xFFFFFFFF;
    XlsSheet* addSheet(const char* latin1Name, std::uint32_t index = append);
    void rebuildSheets();
    void newWorkbook(std::int32_t sheetCount);

    // Reading: the stream "Workbook" held in memory. False, with the document left empty, for
    // an encrypted workbook and for one with a cell record too short for its own fields.
    [[nodiscard]] bool loadStream(const Bytes& stream);
    std::uint32_t parseStream(ByteSpan stream);
    // Writing: the whole stream built from the cell tables.
    Bytes buildStream();
    void buildWorksheetRecords();
    void updateSheetPositions();
    void updateRowBlockOffsets();
    std::uint32_t serialize(std::uint8_t* buffer);

    // Files: the stream "Workbook" of a compound file. Loading opens the file read-only and
    // fails for a file without that stream and where loadStream does; saving under a name
    // writes a new file beside it and replaces the old one only when it is complete.
    [[nodiscard]] bool load(const std::filesystem::path& path);
    [[nodiscard]] bool saveAs(const std::filesystem::path& path);
    // Into the file the document holds open; false when it holds none.
    [[nodiscard]] bool save();

    std::unique_ptr<StorageFile> file;
    Workbook workbook;
    std::vector<Worksheet> worksheets;

private:
    std::vector<std::unique_ptr<XlsSheet>> sheets;
    // Set by parseStream when a worksheet it read holds a damaged cell record.
    bool damagedSheet = false;
};

} // namespace XlsBook
