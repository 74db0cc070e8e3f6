/*
 * Routes each attribute to one of two destinations fixed at construction. Each constructor sets
 * one pointer and leaves the other null, so a non-null m_text selects the text and otherwise
 * m_element is dereferenced.
 */
#include "attributewriter.h"

#include "elementtext.h"

#include <QDomElement>

#include <charconv>

AttributeWriter::AttributeWriter(QDomElement& element)
    : m_element(&element)
{
}

AttributeWriter::AttributeWriter(ElementText& text)
    : m_text(&text)
{
}

void AttributeWriter::setAttribute(const QString& name, const QString& value)
{
    if (m_text)
        m_text->setAttribute(name, value);
    else
        m_element->setAttribute(name, value);
}

namespace {

// Whole numbers in decimal, as the DOM writes them, made without a string of their own.
template <typename Integer>
void setWhole(ElementText& text, const QString& name, Integer value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars always has
    // room and its error code needs no test.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    char16_t wide[24];
    const qsizetype length = written.ptr - digits;
    // The characters are only ASCII digits and a minus sign, so widening each one gives its UTF-16
    // unit.
    for (qsizetype i = 0; i < length; ++i)
        wide[i] = char16_t(digits[i]);
    // The buffer has no terminator; length bounds the view, which is valid only during this call.
    text.setAttribute(name, QStringView(wide, length));
}

} // namespace

void AttributeWriter::setAttribute(const QString& name, qlonglong value)
{
    if (m_text)
        setWhole(*m_text, name, value);
    else
        m_element->setAttribute(name, value);
}

void AttributeWriter::setAttribute(const QString& name, qulonglong value)
{
    if (m_text)
        setWhole(*m_text, name, value);
    else
        m_element->setAttribute(name, value);
}

// The DOM's precisions: 8 significant digits for a float, 17 for a double.
void AttributeWriter::setAttribute(const QString& name, float value)
{
    if (m_text)
        m_text->setAttribute(name, QString::number(value, 'g', 8));
    else
        m_element->setAttribute(name, value);
}

void AttributeWriter::setAttribute(const QString& name, double value)
{
    // Seventeen digits bring a finite double back exactly: 0.1 is written as 0.10000000000000001.
    if (m_text)
        m_text->setAttribute(name, QString::number(value, 'g', 17));
    else
        m_element->setAttribute(name, value);
}
