/*
 * Picks a style's built-in id or its name by the top bit of styleXf, and puts the code page into
 * its data.
 */
#include "globalsrecords.h"

namespace XlsBook {

BOF::BOF(std::uint16_t type) : FixedRecord(0x0809, 16), substreamType(type) {}

namespace Globals {

void Style::fields(Fields& f)
{
    f(styleXf);
    if (isBuiltin())
        f(builtinId)(outlineLevel);
    else
        f(name);
}

std::uint32_t CodePage::writeTo(std::uint8_t* out)
{
    fitData();
    put16(data, 0, codePage);
    return Record::writeTo(out);
}

} // namespace Globals
} // namespace XlsBook
