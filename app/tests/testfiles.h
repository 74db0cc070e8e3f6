#pragma once

// Files as the tests here write, read and query them.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

// The whole file; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file replaced by bytes; false when it cannot be opened or takes fewer.
inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// writeAll() as a fixture's step: a failure fails the test.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY2(writeAll(path, bytes), qPrintable(path));
}

// A DXF drawing in millimetres of one closed square with the given side, a corner at the origin.
inline QByteArray squareDxf(double side)
{
    return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n"
           + QByteArray::number(side) + "\n20\n0\n10\n" + QByteArray::number(side) + "\n20\n" + QByteArray::number(side)
           + "\n10\n0\n20\n" + QByteArray::number(side) + "\n0\nENDSEC\n0\nEOF\n";
}

// What xmllint finds at the XPath, or a marker when it fails.
inline QString xpath(const QString& file, const QString& expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<xmllint failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
