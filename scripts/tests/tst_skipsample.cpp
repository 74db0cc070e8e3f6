#include <QTest>

// Not a test of the program: a sample that scripts/tests/test-skip-rule.sh runs slot by slot to
// check how run-test.sh and ctest count skipped test functions.
class tst_SkipSample : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void skipped() { QSKIP("skipped on purpose"); }
    void passed() { QVERIFY(true); }
    void failed() { QVERIFY2(false, "fails on purpose"); }

    void rows_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("skips") << true;
        QTest::newRow("passes") << false;
    }
    void rows()
    {
        QFETCH(bool, skip);
        if (skip)
            QSKIP("this row skips");
    }

    void skippedRows_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void skippedRows()
    {
        QFETCH(int, n);
        QSKIP(qPrintable(QString::number(n)));
    }
};

QTEST_GUILESS_MAIN(tst_SkipSample)
#include "tst_skipsample.moc"
