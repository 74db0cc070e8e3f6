/*
 * Checks that a Calibration survives being written to an XML file and read back, and that a
 * refused, damaged or half-written file changes neither the object nor the file already on disk.
 * The tests flatten the object into a map keyed by attribute name, so one comparison covers all
 * stored fields. init() empties the calibration folder and replaces both operator dialogs with
 * handlers that record the question and return a preset answer, which lets the tests run
 * unattended and count what was asked. Saved files are also examined from outside the program with
 * xmllint, XPath queries and raw byte comparisons.
 */
#include <QTest>
#include <QProcess>

#include <QDomDocument>

#include "calibration.h"
#include "calibrationsample.h"
#include "scene/askoperator.h"
#include "tools/lineitem.h"
#include "programfolders.h"
#include "testfiles.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every stored field by its attribute name, read straight from the members.
QVariantMap fieldsOf(const Calibration &c)
{
    QVariantMap f;
    // The 35 named entries here and the 48 values below make 83 keys. savedFileCheckedByXmllint()
    // adds intReserved, which has no entry here, to reach the 84 attributes of the file, so a
    // field added to the format has to be added here and to that count.
    f["operatorName"] = c.operatorName;
    f["operationDate"] = c.operationDate;
    f["operationName"] = c.operationName;
    f["operationMode"] = c.operationMode;
    f["operatedModule"] = c.cameraState.moduleName;
    f["operatedCameraModel"] = c.cameraState.cameraModel;
    f["operatedCamerasSN"] = c.cameraState.cameraSerial;
    f["operatedLensModel"] = c.operatedLensModel;
    f["operatedLensFocal"] = c.operatedLensFocal;
    f["referenceDistancePos"] = c.referenceDistancePos;
    f["precisionNumber"] = c.precisionNumber;
    f["referenceZoomPos"] = c.cameraState.zoom;
    f["referenceFocusPos"] = c.cameraState.focus;
    f["circleRadiusAbs"] = c.circleRadiusAbs;
    f["circleRadiusInPixels"] = c.circleRadiusInPixels;
    f["circleRadiusInMM"] = c.circleRadiusInMM;
    f["factorToMM"] = c.factorToMM;
    f["pixelsPerMM"] = c.pixelsPerMM;
    f["calibrationUnitBase"] = c.calibrationUnitBase;
    f["pixelsPerCalibrationUnit"] = c.pixelsPerCalibrationUnit;
    f["calibrationUnitName"] = c.calibrationUnitName;
    f["calibrationType"] = c.calibrationType;
    f["imageWidth"] = c.cameraState.imageWidth;
    f["imageHeight"] = c.cameraState.imageHeight;
    f["deskDpiCommon"] = c.deskDpiCommon;
    f["deskPhysicalDpiX"] = c.deskPhysicalDpiX;
    f["deskPhysicalDpiY"] = c.deskPhysicalDpiY;
    f["deskLogicalDpiX"] = c.deskLogicalDpiX;
    f["deskLogicalDpiY"] = c.deskLogicalDpiY;
    f["deskWidth"] = c.deskWidth;
    f["deskWidthMM"] = c.deskWidthMM;
    f["deskHeight"] = c.deskHeight;
    f["deskHeightMM"] = c.deskHeightMM;
    // Two attributes differ in name from the member that holds them: lockState is kept in
    // cameraState.reserved and intItemEnd in cameraState.count.
    f["lockState"] = c.cameraState.reserved;
    f["intItemEnd"] = c.cameraState.count;
    for (int i = 0; i < 48; ++i)
        f[QString("itemValue%1").arg(i)] = c.cameraState.values[i];
    return f;
}

// Doubles travel as text with 15 significant digits.
void compareFields(const QVariantMap &actual, const QVariantMap &expected)
{
    // The keys of a QVariantMap come sorted, so this compares the sets of names whatever the order
    // of insertion. A failed check returns from this helper only; a caller with further checks has
    // to ask QTest::currentTestFailed().
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant a = actual.value(it.key());
        if (it->typeId() == QMetaType::Double) {
            QCOMPARE(a.typeId(), int(QMetaType::Double));
            const double e = it->toDouble();
            // Rounding to 15 significant digits shifts a value by at most 5e-15 of itself, so
            // 1e-14 passes each correct round trip and is far tighter than QCOMPARE's own
            // tolerance for doubles. An expected 0 leaves no tolerance at all, and a NaN fails
            // because the comparison is false.
            QVERIFY2(qAbs(a.toDouble() - e) <= 1e-14 * qAbs(e),
                     qPrintable(QString("%1: %2 for %3").arg(it.key()).arg(a.toDouble(), 0, 'g', 17).arg(e, 0, 'g', 17)));
        } else {
            QVERIFY2(a == *it, qPrintable(it.key()));
        }
    }
}

// Gives the folder without a trailing slash, so callers add their own. The tests write into it
// right after init() has removed it, while writeFile() is expected to fail in a missing folder, so
// this call has to leave an existing folder behind.
QString calibFolder()
{
    return ProgramFolders::folder("Calibrations");
}

} // namespace

class tst_CalibrationFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writeThenReadRestoresEveryField();
    void savedFileCheckedByXmllint();
    void savePathIsAPlainName_data();
    void savePathIsAPlainName();
    void overwriteDeclinedKeepsOldFile();
    void failedWriteKeepsOldFile();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void precisionBroughtIntoRange_data();
    void precisionBroughtIntoRange();
    void lenientAttributes_data();
    void lenientAttributes();
    void independentlyWrittenFile();
    void loadBySuffix_data();
    void loadBySuffix();

private:
    // Questions the code under test has put to the operator since init(), in order. A test that
    // expects silence checks that the list is empty.
    QList<OperatorQuestion> asked;
    // Read by the handler at the time of each question, so a test can change it between two saves.
    QMessageBox::StandardButton answer = QMessageBox::Save;
};

// Runs before each data row, so every row starts with no recorded questions, Save as the answer, a
// file dialog that behaves as cancelled, and no calibration files. The exact folder listings in
// the tests depend on that last point.
void tst_CalibrationFile::init()
{
    asked.clear();
    answer = QMessageBox::Save;
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        asked.append(q);
        return answer;
    });
    setAskOpenFileHandler([](const QString &, const QString &, const QString &) {
        return QString();
    });
    QDir(calibFolder()).removeRecursively();
}

// Also runs after a test that stopped at a failed check. The handlers refer to this object or, in
// loadBySuffix(), to local variables of the test, so they must not stay installed.
void tst_CalibrationFile::cleanup()
{
    setAskOperatorHandler({});
    setAskOpenFileHandler({});
}

void tst_CalibrationFile::writeThenReadRestoresEveryField()
{
    Calibration written;
    fillEveryMember(written);
    QString path = calibFolder() + "/roundtrip.cal";
    QVERIFY(written.writeFile(path));

    Calibration read;
    QVERIFY(read.readFile(path));
    QVERIFY(asked.isEmpty());

    QVariantMap expected = fieldsOf(written);
    expected["lockState"] = 0; // always stored as 0
    compareFields(fieldsOf(read), expected);
    // The checks inside compareFields() end only that helper, so without this the test would go on
    // after a mismatch.
    if (QTest::currentTestFailed())
        return;
    // Neither member is among the keys of fieldsOf(). As they are not in the file, they must still
    // hold what the constructor of the fresh object gave them.
    QCOMPARE(read.cameraState.comPort, 1); // not stored
    QCOMPARE(read.cameraState.size, 264);  // not stored
}

void tst_CalibrationFile::savedFileCheckedByXmllint()
{
    Calibration c;
    // Letters outside ASCII make the encoding visible: the file must hold them as UTF-8 bytes and
    // an XML parser must give the same name back.
    c.operatorName = QString::fromUtf8("Zoë Øberg");
    QString path;
    // The path goes in empty and comes back filled, built from the operation name, which is
    // Monitor for a new object.
    QVERIFY(c.saveCalibration(path));
    QCOMPARE(path, ProgramFolders::path("Calibrations/Monitor.cal"));
    QVERIFY(asked.isEmpty());

    QProcess lint;
    lint.start("xmllint", {"--noout", path});
    QVERIFY(lint.waitForFinished());
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());

    const QByteArray bytes = readAll(path);
    // Starting right at the declaration also rules out a byte order mark.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuantivueCalib"));
    QVERIFY(bytes.contains("\n    <calibration>\n        <calib "));
    QVERIFY(!bytes.contains('\r'));

    QCOMPARE(xpath(path, "name(/*)"), QString("QuantivueCalib"));
    QCOMPARE(xpath(path, "string(/*/@version)"), QString("0.1"));
    QCOMPARE(xpath(path, "string(/*/namespace::xsi)"), QString("http://www.w3.org/2001/XMLSchema-instance"));
    QCOMPARE(xpath(path, "string(/*/namespace::xsd)"), QString("http://www.w3.org/2001/XMLSchema"));
    QCOMPARE(xpath(path, "count(/*/*)"), QString("1"));
    QCOMPARE(xpath(path, "count(/*/calibration/@*)"), QString("0"));
    QCOMPARE(xpath(path, "count(/*/calibration/*)"), QString("1"));
    QCOMPARE(xpath(path, "count(/*/calibration/calib/@*)"), QString("84"));
    QCOMPARE(xpath(path, "count(/*/calibration/calib/node())"), QString("0"));
    QStringList names = fieldsOf(c).keys();
    names << "intReserved";
    QStringList named;
    // An element holds an attribute name at most once and there is one calib element, so each
    // count is 0 or 1. A sum of 84 over 84 names therefore means that none is missing, and with
    // the total of 84 above, that there is no other.
    for (const QString &name : names)
        named << QString("count(//calib/@%1)").arg(name);
    QCOMPARE(named.size(), 84);
    QCOMPARE(xpath(path, named.join(" + ")), QString("84"));
    // The literal is split because a hex escape takes in as many hex digits as follow: in one
    // piece, the b and e of "berg" would be read as part of \x98.
    QVERIFY(bytes.contains("operatorName=\"Zo\xc3\xab \xc3\x98" "berg\""));
    QCOMPARE(xpath(path, "string(//calib/@operatorName)"), QString::fromUtf8("Zoë Øberg"));
    QCOMPARE(xpath(path, "string(//calib/@operationName)"), QString("Monitor"));
    QCOMPARE(xpath(path, "string(//calib/@lockState)"), QString("0"));
    QCOMPARE(xpath(path, "string(//calib/@intReserved)"), QString("0"));
    QCOMPARE(xpath(path, "string(//calib/@itemValue47)"), QString("0"));
    QCOMPARE(xpath(path, "string(//calib/@referenceFocusPos)"), QString("4096"));
    // XPath does the division itself, so the ratio is checked without the program's arithmetic.
    // Despite its name the value is a size per pixel: the desktop's width in millimetres over its
    // width in pixels.
    QCOMPARE(xpath(path, "number(//calib/@pixelsPerCalibrationUnit) = number(//calib/@deskWidthMM) div number(//calib/@deskWidth)"),
             QString("true"));
}

void tst_CalibrationFile::savePathIsAPlainName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Objective 10x" << "Objective 10x.cal";
    // Leading dots go, and each separator becomes an underscore: "../../escape" loses its first
    // two dots, and the two slashes give "_.._escape". The dots in the middle are harmless once no
    // separator is left beside them.
    QTest::newRow("parent folders") << "../../escape" << "_.._escape.cal";
    QTest::newRow("absolute") << "/tmp/abs" << "_tmp_abs.cal";
    QTest::newRow("backslashes") << "..\\..\\win" << "_.._win.cal";
    // Nothing remains once the leading dots are gone, so this name takes the same fallback as the
    // empty one.
    QTest::newRow("dot dot") << ".." << "Calibration.cal";
    QTest::newRow("empty") << "" << "Calibration.cal";
    QTest::newRow("control character") << "a\nb" << "a_b.cal";
}

void tst_CalibrationFile::savePathIsAPlainName()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    Calibration c;
    c.operationName = name;
    QString path;
    QVERIFY(c.saveCalibration(path));
    QCOMPARE(path, calibFolder() + "/" + fileName);
    // The folder was emptied by init(), so a listing with just this name shows that the save put
    // no second file beside it.
    QCOMPARE(QDir(calibFolder()).entryList(QDir::Files), QStringList{fileName});
}

void tst_CalibrationFile::overwriteDeclinedKeepsOldFile()
{
    Calibration c;
    QString path;
    QVERIFY(c.saveCalibration(path));
    const QByteArray before = readAll(path);

    fillEveryMember(c);
    // fillEveryMember() sets other contents; the name is put back so that the second save meets
    // the file written by the first.
    c.operationName = "Monitor";
    answer = QMessageBox::Cancel;
    // saveCalibration() takes its path by reference and may write to it, so the test hands over a
    // copy and keeps the original for reading the file.
    QString again = path;
    QVERIFY(!c.saveCalibration(again));
    QCOMPARE(readAll(path), before);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].icon, QMessageBox::Warning);
    QCOMPARE(asked[0].title, QString("Warning"));
    QCOMPARE(asked[0].text, QString("This calibration file already exist.\nDo you want to save it anyway?"));
    QCOMPARE(asked[0].buttons, QMessageBox::Save | QMessageBox::Cancel);
    QCOMPARE(asked[0].defaultButton, QMessageBox::NoButton);

    answer = QMessageBox::Save;
    QVERIFY(c.saveCalibration(again));
    QVERIFY(readAll(path) != before);
    // A new object has the mode Auto and fillEveryMember() sets Manual, so this shows that the
    // second contents reached the file.
    QCOMPARE(xpath(path, "string(//calib/@operationMode)"), QString("Manual"));
}

void tst_CalibrationFile::failedWriteKeepsOldFile()
{
    Calibration c;
    QString missing = calibFolder() + "/no/such/folder/x.cal";
    QVERIFY(!c.writeFile(missing));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].icon, QMessageBox::Information);
    QCOMPARE(asked[0].title, QString("Calibration"));
    QCOMPARE(asked[0].text, QString("Saving File Failed"));
    QCOMPARE(asked[0].buttons, QMessageBox::Ok);

    QString path;
    QVERIFY(c.saveCalibration(path));
    const QByteArray before = readAll(path);
    fillEveryMember(c);

    // A write cut short by the system; root passes permissions but not a file-size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
    // process. Only the soft limit is lowered, because an unprivileged process may raise that one
    // again up to the hard limit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The 84 attributes need more than 1024 bytes, so the write starts normally and fails partway.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and the limit restored before anything is checked, since a failing check
    // would leave the function with the limit still in force for the rest of the run.
    const bool cutShort = c.writeFile(path);
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!cutShort);
    QCOMPARE(readAll(path), before);
    QCOMPARE(asked.size(), 2);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show.
    QCOMPARE(QDir(calibFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Monitor.cal"});

    if (geteuid() == 0)
        QSKIP("a read-only folder does not stop root");
    // The old file itself stays writable; only creating or renaming entries in the folder is
    // barred. The expected failure therefore means that writeFile() goes through a new file and
    // does not write over the old one in place.
    QFile::setPermissions(calibFolder(), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = c.writeFile(path);
    // Permissions return before the checks, or a failure here would keep the next init() from
    // emptying the folder.
    QFile::setPermissions(calibFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(readAll(path), before);
    QCOMPARE(asked.size(), 3);
}

void tst_CalibrationFile::damagedFileChangesNothing_data()
{
    // Qt Test calls a data function once, before the init() of its first row. That init() removes
    // good.cal, which is why the rows carry bytes and no path.
    Calibration good;
    fillEveryMember(good);
    QString goodPath = calibFolder() + "/good.cal";
    QVERIFY(good.writeFile(goodPath));
    const QByteArray valid = readAll(goodPath);
    QVERIFY(!valid.isEmpty());

    QByteArray document = valid;
    // Both the opening and the closing tag are renamed, so the text stays well-formed and only the
    // root's name is wrong.
    document.replace("QuantivueCalib", "QuantivueData");
    QByteArray noCalib = valid;
    // The space after the name keeps <calibration> out of the match.
    noCalib.replace("<calib ", "<other ");

    // Swaps the whole attribute for the given text, so an empty text removes it. The pattern stops
    // at the closing quote and cannot run into the next attribute.
    auto factor = [&valid](const QByteArray &text) {
        QString s = QString::fromUtf8(valid);
        s.replace(QRegularExpression("pixelsPerCalibrationUnit=\"[^\"]*\""), QString::fromUtf8(text));
        return s.toUtf8();
    };

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("truncated") << valid.left(valid.size() / 2);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not xml") << QByteArray("QuantivueCalib\n");
    QTest::newRow("document root") << document;
    QTest::newRow("no calib element") << noCalib;
    QTest::newRow("factor missing") << factor("");
    QTest::newRow("factor zero") << factor("pixelsPerCalibrationUnit=\"0\"");
    QTest::newRow("factor negative") << factor("pixelsPerCalibrationUnit=\"-0.25\"");
    QTest::newRow("factor text") << factor("pixelsPerCalibrationUnit=\"abc\"");

    auto unit = [&valid](const QByteArray &text) {
        QString s = QString::fromUtf8(valid);
        s.replace(QRegularExpression("calibrationType=\"[^\"]*\""), QStringLiteral("calibrationType=\"%1\"").arg(QString::fromUtf8(text)));
        return s.toUtf8();
    };
    // The unit table has the indices 0 to 5, so 6 is the first one past its end.
    QTest::newRow("unit past the table") << unit("6");
    QTest::newRow("unit negative") << unit("-1");
    QTest::newRow("unit text") << unit("mm");
    // Far beyond any calibration: refused before it is parsed.
    QByteArray huge = valid;
    // Blanks between elements are legal XML, so this stays a valid calibration and nothing but its
    // size can cause the refusal.
    huge.insert(huge.indexOf("<calib "), QByteArray(50 * 1024 * 1024, ' '));
    QTest::newRow("50 MB") << huge;
}

// A precision read from a file once became every label's decimals: two billion aborted the
// program at the first label.
void tst_CalibrationFile::precisionBroughtIntoRange_data()
{
    // A number too large ends at the upper limit, even one that does not fit an int; a negative
    // number or a text ends at the lower one. 5 is already too many.
    QTest::addColumn<QByteArray>("precision");
    QTest::addColumn<int>("used");
    QTest::newRow("two billion") << QByteArray("2000000000") << Calibration::maxPrecisionNumber;
    QTest::newRow("beyond int") << QByteArray("99999999999") << Calibration::maxPrecisionNumber;
    QTest::newRow("-1") << QByteArray("-1") << Calibration::minPrecisionNumber;
    QTest::newRow("abc") << QByteArray("abc") << Calibration::minPrecisionNumber;
    QTest::newRow("5") << QByteArray("5") << Calibration::maxPrecisionNumber;
}

void tst_CalibrationFile::precisionBroughtIntoRange()
{
    QFETCH(QByteArray, precision);
    QFETCH(int, used);
    Calibration good;
    fillEveryMember(good);
    QString path = calibFolder() + "/precision.cal";
    QVERIFY(good.writeFile(path));
    QString text = QString::fromUtf8(readAll(path));
    text.replace(QRegularExpression("precisionNumber=\"[^\"]*\""),
                 QStringLiteral("precisionNumber=\"%1\"").arg(QString::fromUtf8(precision)));
    writeFile(path, text.toUtf8());

    // Unlike a bad scale factor, a bad precision does not refuse the file: loading succeeds, the
    // other values are kept, and the operator is told once, with the path.
    Calibration c;
    QVERIFY(c.loadCalibration(path));
    QCOMPARE(c.precisionNumber, used);
    QCOMPARE(c.pixelsPerCalibrationUnit, good.pixelsPerCalibrationUnit);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(asked[0].text));

    // An item labelled with it stays short.
    LineItem line(nullptr, 1, nullptr);
    line.setDecimals(c.precisionNumber);
    // setDecimals() keeps a range of its own, so a number that never passed through a file is held
    // as well: two billion ends at the maximum and -5 at 0.
    line.setDecimals(2000000000);
    QCOMPARE(line.decimals(), Calibration::maxPrecisionNumber);
    line.setDecimals(-5);
    QCOMPARE(line.decimals(), 0);
}

void tst_CalibrationFile::damagedFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QString path = calibFolder() + "/damaged.cal";
    writeFile(path, bytes);

    Calibration c;
    // The whole object is compared with this copy after each failure, so a reader that assigns
    // fields before it has accepted the file would be caught.
    const QVariantMap before = fieldsOf(c);
    QVERIFY(!c.loadCalibration(path));
    QCOMPARE(fieldsOf(c), before);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QString("Calibration"));
    QVERIFY2(asked[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(asked[0].text));
    QCOMPARE(readAll(path), bytes);

    QString missing = calibFolder() + "/missing.cal";
    QVERIFY(!c.readFile(missing));
    QCOMPARE(fieldsOf(c), before);
    QCOMPARE(asked.size(), 2);
}

void tst_CalibrationFile::lenientAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Every row needs this attribute, since a missing or non-positive factor refuses the
    // calibration before the field of interest can be looked at.
    const QString factor = " pixelsPerCalibrationUnit=\"0.5\"";
    QTest::newRow("missing text is empty") << factor << "operatorName" << QVariant(QString(""));
    QTest::newRow("missing int is 0") << factor << "deskWidth" << QVariant(0);
    QTest::newRow("missing double is 0") << factor << "referenceFocusPos" << QVariant(0.0);
    QTest::newRow("fraction as int is 0, then the least precision")
        << factor + " precisionNumber=\"2.5\"" << "precisionNumber" << QVariant(Calibration::minPrecisionNumber);
    // The stored count does not bound the values: with intItemEnd at 2, itemValue5 is still read.
    // In the next row a count of 9 does not conjure up the absent itemValue6.
    QTest::newRow("value 5 present") << factor + " intItemEnd=\"2\" itemValue5=\"-17\"" << "itemValue5" << QVariant(-17);
    QTest::newRow("value 6 absent") << factor + " intItemEnd=\"9\" itemValue5=\"-17\"" << "itemValue6" << QVariant(0);
    QTest::newRow("lockState to reserved") << factor + " lockState=\"3\"" << "lockState" << QVariant(3);
    QTest::newRow("exponent double") << factor + " pixelsPerMM=\"1.5e3\"" << "pixelsPerMM" << QVariant(1500.0);
}

void tst_CalibrationFile::lenientAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QDomDocument doc;
    // fromXml() takes the calib element itself, so the usual root is not needed.
    // firstChildElement() steps over the XML comment, which firstChild() would return.
    QVERIFY(doc.setContent("<calibration><!-- made by hand --><calib" + attributes + "/></calibration>"));
    const QDomElement calib = doc.documentElement().firstChildElement("calib");

    Calibration c;
    // The members hold other contents beforehand, so a missing attribute has to overwrite its
    // field with empty or 0 and not just leave it alone.
    fillEveryMember(c);
    QVERIFY(c.fromXml(calib));
    QCOMPARE(c.pixelsPerCalibrationUnit, 0.5);
    QCOMPARE(fieldsOf(c).value(field), value);
}

void tst_CalibrationFile::independentlyWrittenFile()
{
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    QString path = QStringLiteral(OPTRIX_TEST_DATA "/independent.cal");
    Calibration c;
    QVERIFY(c.loadCalibration(path));
    QVERIFY(asked.isEmpty());

    // The file holds the values fillEveryMember() sets, but for the five below.
    Calibration filled;
    fillEveryMember(filled);
    QVariantMap expected = fieldsOf(filled);
    expected["operationName"] = "Objective 10x";
    expected["precisionNumber"] = 3;
    expected["referenceFocusPos"] = 777.25;
    expected["calibrationUnitBase"] = 6.5627e-05;
    expected["lockState"] = 1;
    compareFields(fieldsOf(c), expected);
}

void tst_CalibrationFile::loadBySuffix_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("loads");
    QTest::newRow("lower case") << "a.cal" << "" << true;
    QTest::newRow("upper case suffix") << "a.CAL" << "" << true;
    QTest::newRow("other suffix") << "a.xml" << "" << false;
    QTest::newRow("empty, dialog cancelled") << "" << "" << false;
    QTest::newRow("empty, dialog chooses") << "" << "b.Cal" << true;
}

void tst_CalibrationFile::loadBySuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QString, chosen);
    QFETCH(bool, loads);

    Calibration source;
    fillEveryMember(source);
    const QString folder = calibFolder();
    // All four files hold the same valid calibration, so a.xml can be refused for its suffix only.
    for (const char *name : {"a.cal", "a.CAL", "a.xml", "b.Cal"}) {
        QString p = folder + "/" + QLatin1String(name);
        QVERIFY(source.writeFile(p));
    }
    QString chosenPath = chosen.isEmpty() ? QString() : folder + "/" + chosen;
    QStringList dialog;
    setAskOpenFileHandler([&](const QString &caption, const QString &start, const QString &filter) {
        dialog << caption << start << filter;
        return chosenPath;
    });

    Calibration c;
    QString path = fileName.isEmpty() ? QString() : folder + "/" + fileName;
    // loadCalibration() writes the dialog's choice back into its argument, so the original has to
    // be remembered to tell which case was run.
    const QString given = path;
    QCOMPARE(c.loadCalibration(path), loads);
    // Manual comes from the file and Auto from the constructor, which shows whether the object was
    // loaded or left alone.
    QCOMPARE(c.operationMode, loads ? QString("Manual") : QString("Auto"));
    if (given.isEmpty()) {
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE(dialog, (QStringList{"Select Calibration file", folder + "/", "Document-Calibration ((*cal)"}));
        QCOMPARE(path, chosenPath);
    } else {
        QVERIFY(dialog.isEmpty());
        QCOMPARE(path, given);
    }
    // A wrong suffix and a cancelled dialog both return false without a message.
    QVERIFY(asked.isEmpty());
}

// A Q_OBJECT class declared in a .cpp file needs its moc output included after the class, which
// the line below does.
QTEST_MAIN(tst_CalibrationFile)
#include "tst_calibrationfile.moc"
