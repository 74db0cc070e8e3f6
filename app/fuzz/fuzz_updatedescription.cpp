// Reads whatever an update site might send as its description, and builds the question from it:
// the question must never carry markup of the reply's own.
#include "shell/updatedescription.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const UpdateDescription update = parseUpdateDescription(reply);
    isNewerRevision(update.lastVersion, QStringLiteral("r10400"));
    const QString text = updateQuestionText(update, QStringLiteral("r10400"), QStringLiteral("https://u.example/"));
    // Every '<' in the question is one of ours: the fetched texts come out escaped.
    QString stripped = text;
    for (const char *own : {"<b>", "</b>", "<br>", "<ul>", "</ul>", "<li>", "</li>", "<a href=", "</a>"})
        stripped.remove(QLatin1String(own));
    if (stripped.contains(QLatin1Char('<')))
        abort();
    return 0;
}
