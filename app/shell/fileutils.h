#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

// Paths, file names, folders, size texts and Base64 text. Paths join with '/'.

QString documentsFolder(QString name);
QString picturesFolder(QString name);
QString defaultFilePath(QString folder, QString name, QString suffix);
QString fileNameOfPath(QString path);
QString folderOfPath(QString path);
QString suffixOfPath(QString path);
QString localPathFromUrl(QString text);
QString appDataFolder();

QString uniqueFileName(QString path, QString tag);
QString copyFileName(QString folder, QString fileName);
QString nextNumberedName(QString name);

bool copyFile(QString source, QString target, bool overwrite);
bool forceRemoveFile(QString path);
void copyFolderFiles(QString source, QString target);
qint64 fileSize(QString path);
qint64 imageFolderSize(QString folder);
QFileInfoList folderEntries(QString folder);
QStringList listFilesWithSuffix(QStringList folders, QString suffix, bool fullPath);
// Names of a folder's files, hidden ones included, links left out, by name ignoring case; an empty
// path lists the current folder.
QStringList listFileNames(QString folder);
QStringList sortByNumber(QStringList names);

QString byteCountText(qint64 bytes);
QString kilobyteCountText(qint64 kilobytes, int decimals);
QString formatByteSize(quint64 bytes);
QString formatPixelCount(quint64 pixels);
QString elideText(QString text, int length);

QString encodeBase64(QString text);
QString decodeBase64(QString text);
// An empty key leaves the buffer as it is.
void xorWithKey(const char *key, char *buffer, int length);
