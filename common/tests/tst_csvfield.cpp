#include "csvfield.h"

#include <QTest>

class tst_CsvField : public QObject
{
    Q_OBJECT
private slots:
    void field_data();
    void field();
};

void tst_CsvField::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Line7" << ";" << "Line7";
    QTest::newRow("empty") << "" << ";" << "";
    QTest::newRow("negative number") << "-4.5" << ";" << "-4.5";
    QTest::newRow("signed number") << "+2" << ";" << "+2";
    QTest::newRow("exponent") << "-1.5e-3" << ";" << "-1.5e-3";
    QTest::newRow("formula") << "=1+1" << ";" << "\"'=1+1\"";
    QTest::newRow("formula with quotes") << "=HYPERLINK(\"x\")" << ";" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+1+2" << ";" << "\"'+1+2\"";
    QTest::newRow("minus") << "-2+3" << ";" << "\"'-2+3\"";
    QTest::newRow("dash alone") << "-" << ";" << "\"'-\"";
    QTest::newRow("at") << "@SUM(1,2)" << ";" << "\"'@SUM(1,2)\"";
    QTest::newRow("tab") << "\t=1" << ";" << "\"'\t=1\"";
    QTest::newRow("carriage return") << "\r=1" << ";" << "\"'\r=1\"";
    QTest::newRow("infinity is no number") << "-inf" << ";" << "\"'-inf\"";
    QTest::newRow("apostrophe already") << "'=1+1" << ";" << "'=1+1";
    QTest::newRow("separator inside") << "a;b" << ";" << "\"a;b\"";
    QTest::newRow("other separator") << "a;b" << "," << "a;b";
    QTest::newRow("equals inside") << "a=1" << ";" << "a=1";
}

void tst_CsvField::field()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, written);
    QCOMPARE(CsvField::field(text, separator), written);
}

QTEST_APPLESS_MAIN(tst_CsvField)
#include "tst_csvfield.moc"
