/*
 * Runs small Python scripts, and one program that does not exist, through runTool() and checks the
 * ToolRun it returns. The rows cover success, an exit status, a crash, a timeout and a failed
 * start, and in each failing case the reason has to name what happened.
 */
#include "outsidetool.h"

#include <QTest>

// What a test prints when the program that reads its file back refuses it: the program's own words
// (its standard error) beside its status, whichever way it ended.
class tst_OutsideTool : public QObject
{
    Q_OBJECT
private slots:
    void runTool_data();
    void runTool();
};

void tst_OutsideTool::runTool_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("why"); // parts of it
    const QString python = QStringLiteral("/usr/bin/python3");
    QTest::newRow("reads") << python << "print('3 entities')" << 30000 << true << QByteArray("3 entities\n")
                           << QStringList();
    QTest::newRow("refuses with a status")
        << python << "import sys; sys.stderr.write('DXFStructureError: no ENTITIES section\\n'); sys.exit(2)" << 30000
        << false << QByteArray() << QStringList{"exit status 2", "DXFStructureError: no ENTITIES section"};
    // os.abort() ends the process without Python's normal clean-up, so the message is flushed
    // first to be sure it reaches standard error.
    QTest::newRow("crashes") << python << "import os, sys; sys.stderr.write('reading page 3\\n'); sys.stderr.flush(); os.abort()"
                             << 30000 << false << QByteArray() << QStringList{"crashed", "reading page 3"};
    // The script would sleep for 60 s, so the 300 ms limit is what ends the run.
    QTest::newRow("never ends") << python << "import time; time.sleep(60)" << 300 << false << QByteArray()
                                << QStringList{"still running after 300 ms"};
    QTest::newRow("not there") << QStringLiteral("/nonexistent/pdftotext") << QString() << 30000 << false << QByteArray()
                               << QStringList{"/nonexistent/pdftotext", "could not start"};
}

void tst_OutsideTool::runTool()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(int, timeoutMs);
    QFETCH(bool, ok);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, why);
    // The leading :: picks the global function, since the test slot of the same name hides it
    // here. An empty script passes no arguments at all.
    const ToolRun run = ::runTool(program, script.isEmpty() ? QStringList() : QStringList{QStringLiteral("-c"), script},
                                  timeoutMs);
    QCOMPARE(run.ok, ok);
    QCOMPARE(run.output, output);
    // The reason is empty exactly when the run succeeded.
    QCOMPARE(run.why.isEmpty(), ok);
    for (const QString& part : why)
        QVERIFY2(run.why.contains(part), qPrintable(run.why));
}

QTEST_GUILESS_MAIN(tst_OutsideTool)
#include "tst_outsidetool.moc"
