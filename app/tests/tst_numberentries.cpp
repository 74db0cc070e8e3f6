#include "config/coresettings.h"
#include "config/numberentry.h"
#include "config/usersettings.h"
#include "dockpages/gammaandlevels.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarhardness.h"
#include "homefixture.h"
#include "histogram/lookuptables.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "widgora/spinslider.h"
#include "system/systemfigures.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

// The program's number entries typed into with the keyboard, in English and in French: the point
// and the language's decimal separator both separate the decimals; a group separator, or the
// other language's grouping, is refused visibly and leaves the value as it was. A comma once
// vanished from "12,5" in the English program, which then calibrated with 125.
class tst_NumberEntries : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typed_data();
    void typed();
    void enterOnRefusedTextAnswersNothing();
    void okFollowsTheValueShownAgain_data();
    void okFollowsTheValueShownAgain();
    void read_data();
    void read();

private:
    // One entry of the program, made afresh: the widget that takes the keys, the window that
    // holds it and the value the program takes from it.
    struct Entry
    {
        QWidget *window = nullptr;
        QWidget *box = nullptr;
        QLineEdit *edit = nullptr;
        std::function<double()> value;
    };
    Entry make(const QString &name);

    std::unique_ptr<ProcessHost> m_host;
    std::unique_ptr<MesureScene> m_scene;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    UserSettings m_settings;
    IPPLUTS m_tables{};
};

void tst_NumberEntries::initTestCase()
{
    createGlobalCalibration();
}

void tst_NumberEntries::init()
{
    newDataRoot();
    setAskOperatorHandler([](const OperatorQuestion &) { return QMessageBox::Ok; });
    m_host = std::make_unique<ProcessHost>();
    m_host->setApplicationMode(3);
    m_scene = std::make_unique<MesureScene>();
}

void tst_NumberEntries::cleanup()
{
    m_windows.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_scene.reset();
    m_host.reset();
    setAskOperatorHandler({});
    NumberEntry::use(QStringLiteral("en"));
}

tst_NumberEntries::Entry tst_NumberEntries::make(const QString &name)
{
    Entry e;
    if (name == QLatin1String("calibration distance")) {
        auto *page = new ToolBarCalib(nullptr, 1, nullptr, m_scene.get(), m_host.get());
        e.window = page;
        e.box = page->doubleSpinRADIUS;
        e.value = [page] { return page->doubleSpinRADIUS->value(); };
    } else if (name == QLatin1String("configuration ratio") || name == QLatin1String("configuration minimum area")) {
        auto *dialog = new coreSettings(nullptr, &m_settings, 3, SystemFigures{});
        e.window = dialog;
        if (name == QLatin1String("configuration ratio")) {
            e.box = dialog->doubleSpinBoxVWRATIO;
            e.value = [dialog] { return dialog->doubleSpinBoxVWRATIO->value(); };
        } else {
            e.box = dialog->spinBoxMINAREA;
            e.value = [dialog] { return double(dialog->spinBoxMINAREA->value()); };
        }
    } else if (name == QLatin1String("processing area")) {
        // As the processing page sets up its area slider.
        auto *slider = new SpinSlider;
        slider->setSliderMultiplier(1);
        slider->setStep(10);
        slider->setMinimum(6);
        slider->setMaximum(9999);
        e.window = slider;
        e.box = slider->spinBox;
        e.value = [slider] { return double(slider->value()); };
    } else if (name == QLatin1String("levels gamma")) {
        LUTreset(&m_tables);
        auto *dialog = new GammaAndLevels(nullptr, nullptr, 0, 2, 0, &m_tables);
        e.window = dialog;
        e.box = dialog->gamma_spinbox;
        e.value = [dialog] { return dialog->gamma_spinbox->value(); };
    } else if (name == QLatin1String("hardness maximum")) {
        auto *page = new ToolBarHardness(nullptr, 4, nullptr, nullptr, m_host.get());
        e.window = page;
        e.box = e.edit = page->lineEditMAX;
        // As the page reads its limits: text that is no number is no limit.
        e.value = [page] { return NumberEntry::read(page->lineEditMAX->text()).value_or(0.0); };
    } else if (name == QLatin1String("value question")) {
        // The question the calibration page asks for a value in units.
        auto *dialog = new QInputDialog;
        dialog->setInputMode(QInputDialog::DoubleInput);
        dialog->setDoubleRange(-2147483647, 2147483647);
        dialog->setDoubleDecimals(4);
        dialog->setDoubleValue(4);
        e.window = dialog;
        e.value = [dialog] { return dialog->doubleValue(); };
    }
    m_windows.emplace_back(e.window);
    e.window->show();
    if (!e.box)
        e.box = e.window->findChild<QDoubleSpinBox *>();
    if (!e.edit)
        e.edit = e.box->findChild<QLineEdit *>();
    return e;
}

void tst_NumberEntries::typed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("expected");

    struct Decimal
    {
        const char *name;
        const char *whole;
    };
    // The whole part typed into each entry, inside its range.
    const Decimal decimals[] = {{"calibration distance", "12"}, {"configuration ratio", "112"}, {"levels gamma", "2"},
                                {"hardness maximum", "12"},      {"value question", "12"}};
    struct Case
    {
        const char *language;
        const char *pattern; // %1 is the whole part
        bool taken;
    };
    const Case decimalCases[] = {
        {"en", "%1.5", true},     {"en", "%1,5", false},    {"en", "1,234.5", false}, {"en", "%1 5", false},
        {"fr", "%1,5", true},     {"fr", "%1.5", true},     {"fr", "1 234,5", false}, {"fr", "1.234,5", false},
        {"fr", "%1,5,5", false},
    };
    for (const Decimal &d : decimals)
        for (const Case &c : decimalCases) {
            const QString typed = QString::fromLatin1(c.pattern).arg(QLatin1String(d.whole));
            QTest::addRow("%s, %s, \"%s\"", c.language, d.name, qPrintable(typed))
                << QString::fromLatin1(c.language) << QString::fromLatin1(d.name) << typed << c.taken
                << QString::fromLatin1(d.whole).toDouble() + 0.5;
        }
    // Whole numbers: any separator is refused, none joins the digits around it.
    const Case wholeCases[] = {{"en", "%1", true},   {"en", "%1,5", false}, {"en", "%1.5", false},
                               {"fr", "%1", true},   {"fr", "%1,5", false}, {"fr", "%1.5", false}};
    for (const char *name : {"configuration minimum area", "processing area"})
        for (const Case &c : wholeCases) {
            const QString typed = QString::fromLatin1(c.pattern).arg(QLatin1String("15"));
            QTest::addRow("%s, %s, \"%s\"", c.language, name, qPrintable(typed))
                << QString::fromLatin1(c.language) << QString::fromLatin1(name) << typed << c.taken << 15.0;
        }
}

void tst_NumberEntries::typed()
{
    QFETCH(QString, language);
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(double, expected);

    NumberEntry::use(language);
    Entry e = make(entry);
    QVERIFY(e.box && e.edit && e.value);
    QVERIFY(e.box->isEnabled());
    QVERIFY(QTest::qWaitForWindowExposed(e.window));
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window));
    e.box->setFocus();
    QTRY_VERIFY(e.box->hasFocus());
    const double before = e.value();

    QTest::keyClick(e.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e.box, typed);
    const auto digits = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
    if (!taken) {
        // Shown, marked, and not taken while it is there.
        QVERIFY2(digits(e.edit->text()).size() > 1, qPrintable(e.edit->text()));
        QCOMPARE(e.edit->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(e.value(), before);
    }
    // Enter on a page; in a dialog, where Enter presses the default button, the box is left.
    if (qobject_cast<QDialog *>(e.window) || !qobject_cast<QAbstractSpinBox *>(e.box))
        QTest::keyClick(e.box, Qt::Key_Tab);
    else
        QTest::keyClick(e.box, Qt::Key_Return);

    if (taken) {
        QCOMPARE(e.value(), expected);
    } else {
        QCOMPARE(e.value(), before);
        QVERIFY2(digits(e.edit->text()) != digits(typed), qPrintable(e.edit->text()));
        QVERIFY(e.edit->palette().color(QPalette::Text) != QColor(Qt::red));
    }
}

// Enter on refused text shows the value again and leaves the question open: the dialog once took
// the value it had before as the operator's answer.
void tst_NumberEntries::enterOnRefusedTextAnswersNothing()
{
    NumberEntry::use(QStringLiteral("en"));
    Entry e = make(QStringLiteral("value question"));
    auto *dialog = qobject_cast<QInputDialog *>(e.window);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    e.box->setFocus();
    QTRY_VERIFY(e.box->hasFocus());
    QTest::keyClick(e.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e.box, QStringLiteral("12,5"));
    QTest::keyClick(e.box, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(e.value(), 4.0);
    QCOMPARE(e.edit->text(), QStringLiteral("4.0000"));
    // Typed again with the point, Enter answers.
    QTest::keyClick(e.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e.box, QStringLiteral("12.5"));
    QTest::keyClick(e.box, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(e.value(), 12.5);
}

void tst_NumberEntries::okFollowsTheValueShownAgain_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::newRow("C, Enter") << "C" << int(Qt::Key_Return);
    QTest::newRow("en, Enter") << "en" << int(Qt::Key_Enter);
    QTest::newRow("C, box left") << "C" << int(Qt::Key_Tab);
}

// OK is greyed while the box holds refused text and enabled again as soon as the box shows a
// value: once the refused text was put back, OK stayed greyed and the question could only be
// cancelled.
void tst_NumberEntries::okFollowsTheValueShownAgain()
{
    QFETCH(QString, language);
    QFETCH(int, key);
    NumberEntry::use(language);
    Entry e = make(QStringLiteral("value question"));
    auto *dialog = qobject_cast<QInputDialog *>(e.window);
    QVERIFY(dialog);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    e.box->setFocus();
    QTRY_VERIFY(e.box->hasFocus());
    QVERIFY(ok->isEnabled());

    QTest::keyClick(e.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e.box, QStringLiteral("12,5"));
    QVERIFY(!ok->isEnabled());
    if (key == Qt::Key_Tab)
        e.box->clearFocus();
    else
        QTest::keyClick(e.box, Qt::Key(key));
    QCOMPARE(e.edit->text(), QStringLiteral("4.0000"));
    QVERIFY(dialog->isVisible());
    QVERIFY(ok->isEnabled());

    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(e.value(), 4.0);
}

void tst_NumberEntries::read_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("en point") << "en" << "12.5" << true << 12.5;
    QTest::newRow("en comma") << "en" << "12,5" << false << 0.0;
    QTest::newRow("en grouped") << "en" << "1,234.5" << false << 0.0;
    QTest::newRow("en negative") << "en" << "-0.25" << true << -0.25;
    QTest::newRow("fr comma") << "fr" << "12,5" << true << 12.5;
    QTest::newRow("fr point") << "fr" << "12.5" << true << 12.5;
    QTest::newRow("fr grouped") << "fr" << "1\u202f234,5" << false << 0.0;
    QTest::newRow("fr two separators") << "fr" << "1.234,5" << false << 0.0;
    QTest::newRow("de point") << "de" << "12.5" << true << 12.5;
    QTest::newRow("de grouped") << "de" << "1.234,5" << false << 0.0;
    QTest::newRow("exponent") << "en" << "1e3" << false << 0.0;
    QTest::newRow("empty") << "en" << "" << false << 0.0;
}

void tst_NumberEntries::read()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    const std::optional<double> read = NumberEntry::read(text, NumberEntry::localeFor(language));
    QCOMPARE(read.has_value(), number);
    if (number)
        QCOMPARE(*read, value);
}

QTEST_MAIN(tst_NumberEntries)
#include "tst_numberentries.moc"
