#pragma once

#include "xlsbook/formatregistry.h"
#include "xlsbook/xlsdocument.h"

// The styles the sample workbooks of the outside-reader checks use, added to the document in this
// order: a bold font, then the formats "0.00" and "0.000".
struct SampleStyles
{
    explicit SampleStyles(XlsBook::XlsDocument& doc)
        : registry(doc)
    {
        XlsBook::FontSpec boldFont;
        boldFont.weight = 700;
        bold.setFontIndex(registry.findOrAddFont(boldFont));
        twoDecimals.setFormatIndex(registry.findOrAddFormat(u"0.00"));
        threeDecimals.setFormatIndex(registry.findOrAddFormat(u"0.000"));
    }

    XlsBook::FormatRegistry registry;
    XlsBook::CellStyle bold{&registry};
    XlsBook::CellStyle twoDecimals{&registry};
    XlsBook::CellStyle threeDecimals{&registry};
};
