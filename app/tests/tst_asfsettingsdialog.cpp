/*
 * Drives the recording settings dialog as an operator would and checks what it shows and stores. A
 * test fills a record and a preview mode, hands pointers to both to asfSettingsDialog, finds its
 * widgets by object name through child(), and compares the record and mode once OK, CANCEL or
 * Escape has ended the dialog. fields() and record() turn the record into a flat list and back, so
 * one row of a data table can hold a whole record. Qt Test runs a slot once for each row that the
 * slot of the same name ending in _data adds.
 */
#include "config/asfsettingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

// The recording settings dialog: its form, what it shows of a record, and what OK and Cancel
// leave in the record and the preview mode.
class tst_AsfSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void shows_data();
    void shows();
    void okWrites_data();
    void okWrites();
    void cancelLeavesAll_data();
    void cancelLeavesAll();
    void previewModeChoice_data();
    void previewModeChoice();
    void keptSettingsSayTheyAreNotApplied_data();
    void keptSettingsSayTheyAreNotApplied();
};

namespace {

// Looks up a widget by type and object name, at any depth below the dialog. A failed lookup ends
// the whole test program through qFatal, so callers can use the result without a null check.
template <typename T>
T *child(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// Flattens the record so that one QCOMPARE covers all eleven values. The order here, with size
// first and recordingLimit last, is the order of the lists in the data tables and must match
// record().
QList<uint32_t> fields(const _ASF_PARAMETERS_ &p)
{
    return {p.size, p.width, p.height, p.fps, p.bitRate, p.complexity, p.quality, p.recordSound, p.autoOptimize,
            p.autoAdjustGeometry, p.recordingLimit};
}

// The inverse of fields(). It reads indices 0 to 10, so the list must hold eleven values. No value
// is checked or clamped here, which lets a row feed the dialog numbers outside its ranges.
_ASF_PARAMETERS_ record(const QList<uint32_t> &f)
{
    _ASF_PARAMETERS_ p;
    p.size = f[0], p.width = f[1], p.height = f[2], p.fps = f[3], p.bitRate = f[4], p.complexity = f[5];
    p.quality = f[6], p.recordSound = f[7], p.autoOptimize = f[8], p.autoAdjustGeometry = f[9];
    p.recordingLimit = f[10];
    return p;
}

} // namespace

void tst_AsfSettingsDialog::form()
{
    _ASF_PARAMETERS_ p;
    int mode = 1;
    // The dialog gets plain pointers to p and mode. Both are declared before it, so they outlive
    // it.
    asfSettingsDialog dialog(nullptr, &p, &mode);
    QCOMPARE(dialog.objectName(), QStringLiteral("asfSettingsDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("asfSettingsDialog"));
    QCOMPARE(dialog.size(), QSize(400, 392));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(dialog.isModal());

    auto *grid = dialog.findChild<QGridLayout *>();
    QVERIFY(grid);
    // The grid sits on an inner widget, not on the dialog itself, so the geometry checked is that
    // of the grid's parent.
    QCOMPARE(grid->parentWidget()->geometry(), QRect(10, 10, 381, 370));
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins());
    // Row 13: why OK refused the values, shown only then.
    QCOMPARE(grid->rowCount(), 14);
    QCOMPARE(grid->itemAtPosition(13, 0)->widget()->objectName(), QStringLiteral("labelRefusal"));
    QVERIFY(grid->itemAtPosition(13, 0)->widget()->isHidden());
    QCOMPARE(grid->columnCount(), 2);

    // One pair for each of grid rows 0 to 12: the text in the left column and the object name of
    // the widget in the right column. In the last row the left cell is the CANCEL button and the
    // right one is pushButtonOK.
    const QList<QPair<QString, QString>> rows = {
        {"Preview Mode", "comboBoxRenderer"},     {"Width", "spinBoxWidth"},
        {"Height", "spinBoxHeight"},              {"Fps", "spinBoxFps"},
        {"BitRate", "spinBoxBitRate"},            {"Complexity", "spinBoxComplexity"},
        {"Quality", "spinBoxQuality"},            {"Auto Adjust Geometry", "checkBoxAdjust"},
        {"Auto Optimize Settings", "checkBoxOptimize"}, {"Record Sound", "checkBoxSound"},
        {"Recording Limit", "comboBoxLimitTime"}, {"Recording Folder", "pushButtonFOLDER"},
        {"CANCEL", "pushButtonOK"}};
    for (int row = 0; row < rows.size(); ++row) {
        QWidget *left = grid->itemAtPosition(row, 0)->widget();
        QWidget *right = grid->itemAtPosition(row, 1)->widget();
        // Row 12 has a button on the left where the others have a label. The cast must match the
        // real type, since a failed qobject_cast gives null.
        const QString text = row == 12 ? qobject_cast<QPushButton *>(left)->text() : qobject_cast<QLabel *>(left)->text();
        QCOMPARE(text, rows[row].first);
        QCOMPARE(right->objectName(), rows[row].second);
    }
    QCOMPARE(grid->itemAtPosition(12, 0)->widget()->objectName(), QStringLiteral("pushButtonCancel"));
    QCOMPARE(child<QPushButton>(dialog, "pushButtonOK")->text(), QStringLiteral("OK"));

    const QList<std::tuple<const char *, int, int>> ranges = {
        {"spinBoxWidth", 64, 4096}, {"spinBoxHeight", 64, 4096}, {"spinBoxFps", 1, 60},
        {"spinBoxBitRate", 100000, 60000000}, {"spinBoxComplexity", 1, 3}, {"spinBoxQuality", 1, 100}};
    for (const auto &[name, low, high] : ranges) {
        auto *box = child<QSpinBox>(dialog, name);
        QCOMPARE(box->minimum(), low);
        QCOMPARE(box->maximum(), high);
        QCOMPARE(box->singleStep(), 1);
    }
    auto *renderer = child<QComboBox>(dialog, "comboBoxRenderer");
    QCOMPARE(renderer->count(), 2);
    QCOMPARE(renderer->itemText(0), QStringLiteral("0:embedded"));
    QCOMPARE(renderer->itemText(1), QStringLiteral("1:windowless"));
    auto *limit = child<QComboBox>(dialog, "comboBoxLimitTime");
    QStringList limits;
    for (int i = 0; i < limit->count(); ++i)
        limits << limit->itemText(i);
    QCOMPARE(limits, (QStringList{"1 min", "5 min", "10 min", "15 min", "20 min", "30 min", "45 min", "60 min"}));
    for (const char *name : {"checkBoxAdjust", "checkBoxOptimize", "checkBoxSound"})
        QVERIFY(child<QCheckBox>(dialog, name)->text().isEmpty());
    auto *folder = child<QPushButton>(dialog, "pushButtonFOLDER");
    QCOMPARE(folder->text(), QStringLiteral("MoviesLocation"));
    QVERIFY(!folder->isEnabled());
}

void tst_AsfSettingsDialog::shows_data()
{
    QTest::addColumn<QList<uint32_t>>("input");
    // width, height, fps, bitRate, complexity, quality, sound, optimize, adjust, limit index
    QTest::addColumn<QList<int>>("shown");
    // The limit is an index into the list of times, not minutes: 1 selects "5 min".
    QTest::newRow("defaults") << fields(_ASF_PARAMETERS_{}) << QList<int>{1920, 1080, 15, 1500000, 1, 30, 0, 1, 1, 1};
    // Zero lies below the range of each spin box, so the boxes show their minimums: 64, 64, 1,
    // 100000, 1 and 1. Limit 0 is a real entry, "1 min".
    QTest::newRow("never filled") << QList<uint32_t>(11, 0u) << QList<int>{64, 64, 1, 100000, 1, 1, 0, 0, 0, 0};
    // Values too large must show the maximum even when they do not fit an int. Read as an int,
    // height 0xffffffff would be -1 and end up at 64, and bit rate 0x80000000 would end up at
    // 100000; the row expects 4096 and 60000000.
    QTest::newRow("beyond the ranges")
        << QList<uint32_t>{44, 9000, 0xffffffffu, 61, 0x80000000u, 7, 101, 1, 1, 1, 7}
        << QList<int>{4096, 4096, 60, 60000000, 3, 100, 1, 1, 1, 7};
    QTest::newRow("flags count only as 1") << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 2, 3, 0xffffffffu, 3}
                                           << QList<int>{640, 480, 30, 1000000, 2, 50, 0, 0, 0, 3};
    // The list has eight entries, 0 to 7, so limit 8 selects none and currentIndex() is -1.
    QTest::newRow("limit beyond the list") << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 1, 0, 1, 8}
                                           << QList<int>{640, 480, 30, 1000000, 2, 50, 1, 0, 1, -1};
}

void tst_AsfSettingsDialog::shows()
{
    QFETCH(QList<uint32_t>, input);
    QFETCH(QList<int>, shown);
    _ASF_PARAMETERS_ p = record(input);
    int mode = 1;
    asfSettingsDialog dialog(nullptr, &p, &mode);
    // Same order as the "shown" column. The record's size has no widget, so these ten values line
    // up with list entries 1 to 10 of the input.
    const QList<int> seen = {child<QSpinBox>(dialog, "spinBoxWidth")->value(),
                             child<QSpinBox>(dialog, "spinBoxHeight")->value(),
                             child<QSpinBox>(dialog, "spinBoxFps")->value(),
                             child<QSpinBox>(dialog, "spinBoxBitRate")->value(),
                             child<QSpinBox>(dialog, "spinBoxComplexity")->value(),
                             child<QSpinBox>(dialog, "spinBoxQuality")->value(),
                             int(child<QCheckBox>(dialog, "checkBoxSound")->isChecked()),
                             int(child<QCheckBox>(dialog, "checkBoxOptimize")->isChecked()),
                             int(child<QCheckBox>(dialog, "checkBoxAdjust")->isChecked()),
                             child<QComboBox>(dialog, "comboBoxLimitTime")->currentIndex()};
    QCOMPARE(seen, shown);
    QCOMPARE(fields(p), input); // showing writes nothing
}

void tst_AsfSettingsDialog::okWrites_data()
{
    QTest::addColumn<QList<uint32_t>>("input");
    QTest::addColumn<QList<uint32_t>>("stored");
    // OK stores what the widgets show, not what the record held: the zeros come back as the
    // minimums of the ranges. The leading size has no widget and stays 0.
    QTest::newRow("never filled") << QList<uint32_t>(11, 0u)
                                  << QList<uint32_t>{0, 64, 64, 1, 100000, 1, 1, 0, 0, 0, 0};
    QTest::newRow("sound 2 is off") << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 2, 1, 1, 3}
                                    << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 0, 1, 1, 3};
    // With no entry selected the index -1 is stored, which reads as 0xffffffff in the unsigned
    // field.
    QTest::newRow("limit beyond the list") << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 1, 0, 1, 9}
                                           << QList<uint32_t>{44, 640, 480, 30, 1000000, 2, 50, 1, 0, 1, 0xffffffffu};
}

void tst_AsfSettingsDialog::okWrites()
{
    QFETCH(QList<uint32_t>, input);
    _ASF_PARAMETERS_ p = record(input);
    int mode = 1;
    asfSettingsDialog dialog(nullptr, &p, &mode);
    // exec() blocks in its own event loop, so the click has to be queued before it. The zero timer
    // fires once that loop runs.
    QTimer::singleShot(0, child<QPushButton>(dialog, "pushButtonOK"), &QPushButton::click);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QTEST(fields(p), "stored");
    QCOMPARE(mode, 1);
}

void tst_AsfSettingsDialog::cancelLeavesAll_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("CANCEL") << false;
    QTest::newRow("Escape") << true;
}

void tst_AsfSettingsDialog::cancelLeavesAll()
{
    QFETCH(bool, escape);
    // Width 0, sound 2 and limit 9 are values the widgets cannot show, so even a write of
    // untouched widgets on cancel would change the record and be noticed.
    _ASF_PARAMETERS_ p = record({44, 0, 480, 30, 1000000, 2, 50, 2, 1, 1, 9});
    const QList<uint32_t> before = fields(p);
    int mode = 1;
    asfSettingsDialog dialog(nullptr, &p, &mode);
    // Changes a spin box, a combo box and a check box, so that there are edits to throw away. The
    // combo box change would turn the mode from 1 to 0.
    child<QSpinBox>(dialog, "spinBoxWidth")->setValue(800);
    child<QComboBox>(dialog, "comboBoxRenderer")->setCurrentIndex(0);
    child<QCheckBox>(dialog, "checkBoxSound")->setChecked(true);
    QTimer::singleShot(0, &dialog, [&] {
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            child<QPushButton>(dialog, "pushButtonCancel")->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(fields(p), before);
    QCOMPARE(mode, 1);
}

void tst_AsfSettingsDialog::previewModeChoice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("choosable");
    QTest::addColumn<int>("stored");
    // Mode 0 disables the box, so the wanted entry 1 is never set and 0 is stored again.
    QTest::newRow("embedded stays") << 0 << 1 << false << 0;
    QTest::newRow("windowless kept") << 1 << -2 << true << 1;
    QTest::newRow("windowless to embedded") << 1 << 0 << true << 0;
    // Neither 2 nor -1 is an entry of the two-entry box. It stays enabled with nothing selected,
    // and OK stores -1.
    QTest::newRow("outside the list") << 2 << -2 << true << -1;
    QTest::newRow("negative") << -1 << -2 << true << -1;
}

void tst_AsfSettingsDialog::previewModeChoice()
{
    QFETCH(int, mode);
    QFETCH(int, chosen);
    QFETCH(bool, choosable);
    _ASF_PARAMETERS_ p;
    asfSettingsDialog dialog(nullptr, &p, &mode);
    auto *renderer = child<QComboBox>(dialog, "comboBoxRenderer");
    QCOMPARE(renderer->isEnabled(), choosable);
    // -2: leave the box as shown; an operator cannot reach a disabled box.
    if (chosen != -2 && renderer->isEnabled())
        renderer->setCurrentIndex(chosen);
    // The click works without exec(): accepting the dialog sets result() directly, so no event
    // loop is needed.
    child<QPushButton>(dialog, "pushButtonOK")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QTEST(mode, "stored");
}

void tst_AsfSettingsDialog::keptSettingsSayTheyAreNotApplied_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("tip");
    // An empty translation name means that no translator is installed, so the tip is the source
    // text itself.
    QTest::newRow("English") << QString() << "Kept in the settings file; the recorder's encoder does not apply it.";
    QTest::newRow("French") << "Optrix_fr"
                            << QString::fromUtf8("Conservé dans le fichier de réglages ; l'encodeur de l'enregistreur ne "
                                                 "l'applique pas.");
}

// Complexity and quality are kept for the settings file, but no encoder here applies them: their
// boxes and labels say so.
void tst_AsfSettingsDialog::keptSettingsSayTheyAreNotApplied()
{
    QFETCH(QString, translation);
    QFETCH(QString, tip);
    QTranslator translator;
    if (!translation.isEmpty()) {
        QVERIFY(translator.load(translation, QStringLiteral(OPTRIX_TRANSLATIONS_DIR)));
        // The translator has to be installed before the dialog is built, because the tips are
        // expected in its language straight after construction.
        QCoreApplication::installTranslator(&translator);
    }
    _ASF_PARAMETERS_ p;
    int mode = 1;
    asfSettingsDialog dialog(nullptr, &p, &mode);
    // Removed at once so that the language does not carry over to later tests. In the English row
    // nothing was installed and the call just returns false.
    QCoreApplication::removeTranslator(&translator);
    for (const char *name : {"spinBoxComplexity", "labelComplexity", "spinBoxQuality", "labelQuality"})
        QCOMPARE(child<QWidget>(dialog, name)->toolTip(), tip);
    // The counter-check: boxes outside the complexity and quality pair carry no tip.
    for (const char *name : {"spinBoxWidth", "spinBoxBitRate"})
        QVERIFY(child<QWidget>(dialog, name)->toolTip().isEmpty());
}

// QTEST_MAIN creates the application object that widgets need. As the Q_OBJECT class is defined in
// a .cpp, its moc output is included after it.
QTEST_MAIN(tst_AsfSettingsDialog)
#include "tst_asfsettingsdialog.moc"
