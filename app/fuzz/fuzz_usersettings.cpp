// Reads arbitrary bytes as one of a user's settings files (the first byte chooses which), then
// writes the settings back: nothing may crash, and what was written reads again.
#include "fuzzhome.h"

#include "config/configfiles.h"
#include "config/userconfig.h"
#include "fakesettingscontext.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzHome::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char *const suffixes[] = {".xml", "_Keys.xml", "_Functors.xml", "_Mesures.xml"};
    const int which = size ? data[0] % 4 : 0;
    const QString folder = ConfigFiles::settingsFolder();
    for (const char *suffix : suffixes)
        QFile::remove(folder + QStringLiteral("/fuzz") + QLatin1String(suffix));
    const QByteArray bytes = size ? FuzzHome::bytes(data + 1, size - 1) : QByteArray();
    if (!FuzzHome::write(folder + QStringLiteral("/fuzz") + QLatin1String(suffixes[which]), bytes))
        return 0;
    FakeSettingsContext context;
    UserConfig config(&context);
    static_cast<void>(config.loadUserSettings(QStringLiteral("fuzz")));
    if (config.saveUserSettings(QStringLiteral("fuzz"))) {
        UserConfig again(&context);
        static_cast<void>(again.loadUserSettings(QStringLiteral("fuzz")));
    }
    return 0;
}
