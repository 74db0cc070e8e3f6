#pragma once

#include "xlsbook/formatregistry.h"
#include "xlsbook/xlsdocument.h"
#include "xlsbook/xlssheet.h"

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

    // The first sheet with the row every sample starts with: a bold name, a Latin-1 text and a
    // wide one.
    XlsBook::XlsSheet* firstSheet(XlsBook::XlsDocument& doc, const char16_t* wide)
    {
        XlsBook::XlsSheet* s = doc.sheet(0);
        s->cell(0, 0)->setString("NAME");
        bold.applyTo(*s->cell(0, 0));
        s->cell(0, 1)->setString("Gr\xF6\xDF" "e");
        s->cell(0, 2)->setWideString(wide);
        return s;
    }

    XlsBook::FormatRegistry registry;
    XlsBook::CellStyle bold{&registry};
    XlsBook::CellStyle twoDecimals{&registry};
    XlsBook::CellStyle threeDecimals{&registry};
};
