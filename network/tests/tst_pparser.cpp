/*
 * Checks the one-line text form of a command, an id, a space, a name, a separator and a value, in
 * both directions. The decode table gives each input line with the result and all the arguments
 * Decode may write; these start from marker values, so a row also shows which ones were left
 * alone. Encode is compared with literal text and its line is then handed to Decode. The last test
 * covers reading a number from text and building an error line.
 */
#include "pparser.h"

#include <QTest>

#include <climits>

class tst_PParser : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void errorsAndNumbers_data();
    void errorsAndNumbers();
};

// addColumn and QFETCH look the column type up in Qt's meta-type system, which does not know
// std::string by itself.
Q_DECLARE_METATYPE(std::string)

namespace {
// No row expects this number from a decoded line, so an int that still holds it was not written.
const int untouched = -99;
}

void tst_PParser::decode_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<std::string>("name");
    QTest::addColumn<std::string>("value");
    // Decode changes the line it is given: the id and the space after it are cut off, "12 gain=5"
    // becoming "gain=5".
    QTest::addColumn<std::string>("lineAfter");

    QTest::newRow("assignment") << std::string("12 gain=5") << 0 << 12 << 2 << std::string("gain")
                                << std::string("5") << std::string("gain=5");
    QTest::newRow("query, empty value") << std::string("12 gain?") << 0 << 12 << 1
                                        << std::string("gain") << std::string("") << std::string("gain?");
    // After ':' the number itself is the result, so a result other than 0 can be a report from the
    // peer. Name and value are not written.
    QTest::newRow("error report gives its number") << std::string("12 gain:3") << 3 << 12 << 0
                                                   << std::string("old") << std::string("old")
                                                   << std::string("gain:3");
    // A reported -1 gives the same result and type as a line without a separator, the next row.
    QTest::newRow("error report of -1") << std::string("4 open:-1") << -1 << 4 << 0
                                        << std::string("old") << std::string("old") << std::string("open:-1");
    // The id is written and cut from the line before the separator is looked for, so both changes
    // remain after the failure.
    QTest::newRow("no separator loses the id") << std::string("12 gain") << -1 << 12 << 0
                                               << std::string("old") << std::string("old") << std::string("gain");
    QTest::newRow("no space changes nothing") << std::string("12") << -1 << untouched << untouched
                                              << std::string("old") << std::string("old") << std::string("12");
    QTest::newRow("empty line") << std::string("") << -1 << untouched << untouched
                                << std::string("old") << std::string("old") << std::string("");
    // '=' is tried before '?' over the whole text, so the '?' here stays part of the name.
    QTest::newRow("= wins over ? before it") << std::string("1 a?b=c") << 0 << 1 << 2
                                             << std::string("a?b") << std::string("c") << std::string("a?b=c");
    QTest::newRow("first = ends the name") << std::string("1 a=b=c") << 0 << 1 << 2
                                           << std::string("a") << std::string("b=c") << std::string("a=b=c");
    // A separator needs at least one character of name before it. The id 1 has been read by then.
    QTest::newRow("separator first is not seen") << std::string("1 =5") << -1 << 1 << 0
                                                 << std::string("old") << std::string("old") << std::string("=5");
    QTest::newRow("leading space skipped") << std::string(" 12 a=1") << 0 << 12 << 2
                                           << std::string("a") << std::string("1") << std::string("a=1");
    QTest::newRow("letter id reads 0") << std::string("x a=1") << 0 << 0 << 2 << std::string("a")
                                       << std::string("1") << std::string("a=1");
    QTest::newRow("negative id") << std::string("-5 a=1") << 0 << -5 << 2 << std::string("a")
                                 << std::string("1") << std::string("a=1");
    QTest::newRow("spaces kept in name and value") << std::string("3 a b= c ") << 0 << 3 << 2
                                                   << std::string("a b") << std::string(" c ")
                                                   << std::string("a b= c ");
    // Twenty digits exceed 64 bits too; the id must stop at the limit and not wrap around.
    QTest::newRow("huge id clamps") << std::string("99999999999999999999 a=1") << 0 << INT_MAX << 2
                                    << std::string("a") << std::string("1") << std::string("a=1");
    QTest::newRow("huge error clamps low") << std::string("1 a:-99999999999999999999") << INT_MIN
                                           << 1 << 0 << std::string("old") << std::string("old")
                                           << std::string("a:-99999999999999999999");
}

void tst_PParser::decode()
{
    QFETCH(std::string, line);
    int id = untouched;
    auto type = static_cast<tCommandType>(untouched);
    std::string name = "old", value = "old";
    // Must come first: the later checks look at what this call wrote, line included.
    QTEST(PParser::Decode(line, id, type, name, value), "result");
    QTEST(id, "id");
    QTEST(int(type), "type");
    QTEST(name, "name");
    QTEST(value, "value");
    QTEST(line, "lineAfter");
}

void tst_PParser::encode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("assignment") << 2 << std::string("12 gain=5");
    QTest::newRow("query") << 1 << std::string("12 gain?5");
    QTest::newRow("error") << 0 << std::string("12 gain:5");
    // Types other than 1 and 2 are written with ':', so 7 gives the same line as 0.
    QTest::newRow("any other type") << 7 << std::string("12 gain:5");
}

void tst_PParser::encode()
{
    QFETCH(int, type);
    auto t = static_cast<tCommandType>(type);
    // The old text in line shows that Encode replaces the content and does not append to it.
    std::string line = "previous", name = "gain", value = "5";
    QCOMPARE(PParser::Encode(line, 12, t, name, value), 0);
    QTEST(line, "expected");

    // What Encode writes, Decode reads back.
    int id = 0;
    tCommandType back{};
    std::string n, v;
    const int r = PParser::Decode(line, id, back, n, v);
    QCOMPARE(id, 12);
    // Only '=' and '?' lines bring name and value back. "12 gain:5" decodes to result 5 and type
    // 0, even when it was written from type 7.
    if (type == 1 || type == 2) {
        QCOMPARE(r, 0);
        QCOMPARE(int(back), type);
        QCOMPARE(n, std::string("gain"));
        QCOMPARE(v, std::string("5"));
    } else {
        QCOMPARE(r, 5);
        QCOMPARE(int(back), 0);
    }
}

namespace {
class Speaker : public PParser
{
};
} // namespace

void tst_PParser::errorsAndNumbers_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("number") << std::string("42") << 42;
    QTest::newRow("no number") << std::string("abc") << 0;
    // Leading blanks are skipped, the sign is taken, and reading stops at the first character that
    // is no digit.
    QTest::newRow("blanks and sign") << std::string("  -17x") << -17;
    // 4294967296 is 2 to the power 32: cut to 32 bits it would read 0, so INT_MAX shows a real
    // clamp.
    QTest::newRow("too large") << std::string("4294967296") << INT_MAX;
}

void tst_PParser::errorsAndNumbers()
{
    QFETCH(std::string, text);
    QTEST(PParser::HandleError(text), "number");

    Speaker s;
    std::string line, name = "open";
    // The line has the form that Decode takes as an error report: its result would be 3.
    QCOMPARE(s.EncodeError(line, 7, name, 3), 0);
    QCOMPARE(line, std::string("7 open:3"));
}

QTEST_APPLESS_MAIN(tst_PParser)
#include "tst_pparser.moc"
