#include "elementtext.h"

#include <algorithm>

namespace {

// The reference an attribute's value is written with in place of `c`, or nothing: the
// characters markup reserves, and so the line ends and tabs a reader would fold into spaces.
QLatin1String referenceFor(char16_t c)
{
    switch (c) {
    case u'<':
        return QLatin1String("&lt;");
    case u'>':
        return QLatin1String("&gt;");
    case u'&':
        return QLatin1String("&amp;");
    case u'"':
        return QLatin1String("&quot;");
    case u'\n':
        return QLatin1String("&#10;");
    case u'\r':
        return QLatin1String("&#13;");
    case u'\t':
        return QLatin1String("&#9;");
    default:
        return QLatin1String();
    }
}

// Tells apart the names one element holds (they differ in length or in their first or last
// characters, such as "mesure1" and "mesureP1") at a fraction of a full hash's cost; names that
// share it are compared whole.
size_t nameHash(QStringView name)
{
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    const size_t first = name.front().unicode();
    const size_t last = name.back().unicode();
    const size_t beforeLast = n > 1 ? name.at(n - 2).unicode() : 0;
    const size_t mixed = size_t(n) * 0x9E3779B97F4A7C15ULL ^ first * 0xC2B2AE3D27D4EB4FULL
        ^ last * 0x165667B19E3779F9ULL ^ beforeLast * 0x85EBCA77C2B2AE63ULL;
    return mixed ^ (mixed >> 29);
}

} // namespace

ElementText::ElementText(const QString& tag)
    : m_tag(tag)
{
    clear();
}

void ElementText::clear()
{
    // Truncated, not cleared: a cleared string lets its room go.
    m_text.truncate(0);
    m_text += u'<';
    m_text += m_tag;
    m_written.clear();
    m_seen.fill(0);
}

qsizetype ElementText::find(QStringView name, size_t hash) const
{
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        const Written& w = m_written.at(i);
        if (w.hash == hash && w.nameLength == name.size()
            && QStringView(m_text).mid(w.start + 1, w.nameLength) == name)
            return i;
    }
    return -1;
}

void ElementText::forget(qsizetype index)
{
    const Written gone = m_written.at(index);
    const qsizetype length = gone.end - gone.start;
    m_text.remove(gone.start, length);
    m_written.remove(index);
    for (Written& w : m_written) {
        if (w.start > gone.start) {
            w.start -= length;
            w.end -= length;
        }
    }
}

// Measured first and copied in one go: appended piece by piece, the attributes' text cost more
// than the items' writing of their values.
void ElementText::setAttribute(QStringView name, QStringView value)
{
    const size_t hash = nameHash(name);
    quint64& seen = m_seen[(hash >> 6) % m_seen.size()];
    const quint64 bit = quint64(1) << (hash % 64);
    if (seen & bit) {
        if (const qsizetype before = find(name, hash); before >= 0)
            forget(before);
    }
    seen |= bit;
    qsizetype valueLength = value.size();
    for (const QChar c : value)
        if (c.unicode() < 64)
            valueLength += std::max<qsizetype>(referenceFor(c.unicode()).size() - 1, 0);
    const qsizetype at = m_text.size();
    m_text.resize(at + name.size() + valueLength + 4);
    QChar* p = m_text.data() + at;
    *p++ = u' ';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = u'=';
    *p++ = u'"';
    if (valueLength == value.size()) {
        p = std::copy(value.begin(), value.end(), p);
    } else {
        for (const QChar c : value) {
            const QLatin1String reference = c.unicode() < 64 ? referenceFor(c.unicode()) : QLatin1String();
            if (reference.isEmpty()) {
                *p++ = c;
                continue;
            }
            for (const char r : reference)
                *p++ = QLatin1Char(r);
        }
    }
    *p = u'"';
    m_written.append(Written{at, name.size(), m_text.size(), hash});
}

QString ElementText::text() const
{
    QString closed(m_text.size() + 2, Qt::Uninitialized);
    QChar* p = std::copy(m_text.cbegin(), m_text.cend(), closed.data());
    *p++ = u'/';
    *p = u'>';
    return closed;
}
