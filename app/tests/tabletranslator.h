#pragma once

#include <QMap>
#include <QString>
#include <QTranslator>

#include <utility>

// Translates through a table of "context|source" texts, so that a test can give two entries one
// text; any other text stays as it is.
class TableTranslator : public QTranslator
{
public:
    explicit TableTranslator(QMap<QString, QString> texts) : m_texts(std::move(texts)) {}

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return m_texts.value(QString::fromLatin1(context) + QLatin1Char('|') + QString::fromLatin1(sourceText));
    }
    bool isEmpty() const override { return false; }

private:
    QMap<QString, QString> m_texts;
};
