/*
 * Feeds single texts to CsvField::field() and compares the complete written field, quotes
 * included. A number and an empty text go out bare; other text is quoted with its inner quotes
 * doubled, and an apostrophe goes before each place where a spreadsheet could see a formula begin.
 */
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
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Line7" << "\"Line7\"";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("number") << "12.35" << "12.35";
    QTest::newRow("negative number") << "-4.5" << "-4.5";
    // A sign does not make a formula as long as the whole text is a number; +1+2 below is not one.
    QTest::newRow("signed number") << "+2" << "+2";
    QTest::newRow("exponent") << "-1.5e-3" << "-1.5e-3";
    QTest::newRow("number and unit") << "12.50*mm" << "\"12.50*mm\"";
    QTest::newRow("formula") << "=1+1" << "\"'=1+1\"";
    QTest::newRow("formula with quotes") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+1+2" << "\"'+1+2\"";
    QTest::newRow("minus") << "-2+3" << "\"'-2+3\"";
    QTest::newRow("dash alone") << "-" << "\"'-\"";
    QTest::newRow("at") << "@SUM(1,2)" << "\"'@SUM(1,2)\"";
    // The tab gets an apostrophe as a first character, and the = gets another because it follows a
    // separator.
    QTest::newRow("tab") << "\t=1" << "\"'\t'=1\"";
    QTest::newRow("carriage return") << "\r=1" << "\"'\r'=1\"";
    QTest::newRow("infinity is no number") << "-inf" << "\"'-inf\"";
    QTest::newRow("apostrophe already") << "'=1+1" << "\"'=1+1\"";
    // A reader splitting at another separator, or at a line break, leaves no formula start.
    QTest::newRow("semicolon inside") << "a;b" << "\"a;b\"";
    QTest::newRow("formula after a comma") << "x,=1+1" << "\"x,'=1+1\"";
    // After a separator even a plain negative number is marked, unlike -4.5 standing alone.
    QTest::newRow("minus after a semicolon") << "x;-1" << "\"x;'-1\"";
    QTest::newRow("formula after a tab") << "x\t=1+1" << "\"x\t'=1+1\"";
    QTest::newRow("formula after a line feed") << "x\n=1+1" << "\"x\n'=1+1\"";
    QTest::newRow("formula after a carriage return") << "x\r@1" << "\"x\r'@1\"";
    QTest::newRow("space after a comma") << "x, =1" << "\"x, =1\"";
    // Not a number here: the comma needs the quotes to stay inside one field.
    QTest::newRow("number with a comma") << "1,5" << "\"1,5\"";
    QTest::newRow("equals inside") << "a=1" << "\"a=1\"";
}

void tst_CsvField::field()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvField::field(text), written);
}

QTEST_APPLESS_MAIN(tst_CsvField)
#include "tst_csvfield.moc"
