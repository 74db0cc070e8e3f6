#pragma once

// What the main program's fuzz targets share: a data root of their own, an offscreen application
// that asks the operator nothing, and the input written where the reader looks for it.
#include "scene/askoperator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHashSeed>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace FuzzHome {

// Call once from LLVMFuzzerInitialize: OPTRIX_HOME becomes a temporary folder, messages are
// dropped (a reader may warn on every run), questions are answered with Ok.
inline void start(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QHashSeed::setDeterministicGlobalSeed();
    static QTemporaryDir home;
    qputenv("OPTRIX_HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Settings"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    new QApplication(*argc, *argv);
    setAskOperatorHandler([](const OperatorQuestion &) { return QMessageBox::Ok; });
}

inline QString path(const QString &relative)
{
    return qEnvironmentVariable("OPTRIX_HOME") + QLatin1Char('/') + relative;
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline bool write(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace FuzzHome
