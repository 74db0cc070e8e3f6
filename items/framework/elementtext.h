#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>

// The XML text of one element that holds attributes only, `<tag name="value" .../>`, made
// straight into a string. It reads back through the DOM as the element whose attributes were set
// the same way: a value keeps every character (markup, line ends and tabs are written as
// references), and an attribute set again keeps its last value. Undelete keeps the items of a
// whole clearing so; the DOM costs several blocks of memory for each attribute.
class ElementText
{
public:
    explicit ElementText(const QString& tag);

    // Starts a new element, the room of the last one kept.
    void clear();
    void setAttribute(QStringView name, QStringView value);
    // The element's text, closed, in a string of its own size.
    QString text() const;

private:
    struct Written
    {
        qsizetype start = 0; // of the space before the name
        qsizetype nameLength = 0;
        qsizetype end = 0; // past the closing quote
        size_t hash = 0;
    };

    qsizetype find(QStringView name, size_t hash) const;
    void forget(qsizetype index);

    QString m_tag;
    QString m_text;
    QVarLengthArray<Written, 64> m_written;
    // A bit for each name's hash: most names are met once, and need no search among the others.
    std::array<quint64, 4> m_seen{};
};
