// Reads arbitrary bytes as the plain-text settings files: the start-up file, the plug-in discard
// list and the report header, and their key lines.
#include "fuzzhome.h"

#include "config/configfiles.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzHome::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzHome::bytes(data, size);
    const QString path = ConfigFiles::settingsFile(QStringLiteral("maincfg.cfg"));
    const QString header = ConfigFiles::settingsFile(QStringLiteral("reportcfg.cfg"));
    // Both files get the same bytes because readReportHeader takes no path and looks for its own
    // file. A failed write ends the run, so the readers never work on a file that lacks this
    // input.
    if (!FuzzHome::write(path, bytes) || !FuzzHome::write(header, bytes))
        return 0;
    QString language, style, user;
    static_cast<void>(readStartupConfig(path, language, style, user));
    readDiscardList(path);
    QStringList lines;
    static_cast<void>(readReportHeader(lines));
    const QString text = ConfigFiles::readText(path);
    for (const char *key : {"LANG=", "STYLE=", "USER=", "COM=", "IP="}) {
        bool found = false;
        const QString value = ConfigFiles::keyValue(text, QLatin1String(key), &found);
        // Parsed whether or not the key was found, so the number reader also meets the value that
        // comes back for a missing key.
        ConfigFiles::leadingNumber(value);
    }
    ConfigFiles::leadingNumber(text);
    // At most the first 300 characters are tried as a user name; a shorter text goes in whole.
    ConfigFiles::userNameProblem(text.left(300));
    return 0;
}
