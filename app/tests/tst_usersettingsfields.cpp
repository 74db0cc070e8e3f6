/*
 * Gives each readable field of the settings table a value of its own, writes the settings to an
 * XML element, reads that element into a second UserConfig and compares the two field by field. A
 * separate test pins the names of the fields that are written without being read back.
 */
#include <QTest>

#include "config/userconfig.h"
#include "fakesettingscontext.h"

#include <QDomDocument>
#include <QDomElement>

// The settings element is written and read from one table of fields: every field the table reads
// comes back as written, each with a value of its own.
class tst_UserSettingsFields : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyTableFieldSurvives();
    void writtenOnlyAsDocumented();
};

void tst_UserSettingsFields::init()
{
    // Made on the first call and kept until the program ends, so both tests use one directory.
    static QTemporaryDir home;
    qputenv("OPTRIX_HOME", home.path().toUtf8());
}

void tst_UserSettingsFields::everyTableFieldSurvives()
{
    using Field = RecordField<UserSettings>;
    FakeSettingsContext context;
    UserConfig source(&context);
    UserSettings &s = source.userSettings;
    int n = 0;
    for (const Field &f : userSettingsFields()) {
        if (!f.isRead())
            continue;
        ++n;
        switch (f.kind) {
        case Field::Text:
            f.set(s, QStringLiteral("text %1 \u00e9").arg(n));
            break;
        case Field::Integer:
            // Within the JPEG quality bounds, which reading enforces.
            f.set(s, 30 + n);
            break;
        case Field::Real:
            // A quarter has an exact binary form, so 3.25 can come back equal.
            f.set(s, n + 0.25);
            break;
        case Field::Colour:
            // A colour channel takes up to 255, so n may reach 85 here.
            f.set(s, QColor(n, 2 * n, 3 * n));
            break;
        case Field::Font:
            f.set(s, QFont(QStringLiteral("Serif %1").arg(n), 8 + n % 10, QFont::Bold, true));
            break;
        }
    }
    s.dirList = QStringList{"/a", "/b c"};
    // These four are written from the running program.
    context.csv = s.CSVchar;
    // The context must hold the values of s, since the comparison below expects those back.
    context.label = s.defFont;
    context.marker = s.defFont2;
    context.calibration = s.CALIB;

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("settings"));
    QVERIFY(source.writeSettings(e));

    FakeSettingsContext otherContext;
    UserConfig read(&otherContext);
    QVERIFY(read.readSettings(e));
    for (const Field &f : userSettingsFields()) {
        if (!f.isRead())
            continue;
        // Both flags read back inverted: a 0 is expected as 1, and another number, such as 35, as
        // 0.
        const bool negated = f.attribute == QLatin1String("useScrollBar") || f.attribute == QLatin1String("useStatusBar");
        const QVariant expected = negated ? QVariant(f.get(s).toInt() == 0 ? 1 : 0) : f.get(s);
        if (f.get(read.userSettings) != expected)
            QFAIL(qPrintable(f.attribute + ": " + f.get(read.userSettings).toString() + " != " + expected.toString()));
    }
    QCOMPARE(read.userSettings.dirList, s.dirList);
}

void tst_UserSettingsFields::writtenOnlyAsDocumented()
{
    QStringList notRead;
    for (const auto &f : userSettingsFields())
        if (!f.isRead())
            notRead << f.attribute;
    // The order counts too, so moving such a field within the table changes this list.
    QCOMPARE(notRead, (QStringList{"langExt", "SceneBkColor", "ModeToolEdition", "helpPath", "EmbeddedVideo"}));
}

QTEST_MAIN(tst_UserSettingsFields)
#include "tst_usersettingsfields.moc"
