#include "clippedtexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The check the windows' tests share names what a fixed geometry cuts, and nothing that shows
// whole.
class tst_ClippedTexts : public QObject
{
    Q_OBJECT
private slots:
    void namesCutTexts_data();
    void namesCutTexts();
};

void tst_ClippedTexts::namesCutTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "label";
    QTest::newRow("push button") << "push";
    // Check box and radio button: their indicator takes its share of the width too.
    QTest::newRow("check box") << "check";
    QTest::newRow("radio button") << "radio";
    QTest::newRow("group box title") << "group";
    QTest::newRow("combo box's current text") << "combo";
    QTest::newRow("spin box's largest value") << "spin";
    // The label fits its own place and its parent, but the window cuts the parent's lower part.
    QTest::newRow("label's lower part cut by the window") << "window";
    // A later sibling paints over the label's lower part.
    QTest::newRow("label's lower part covered by a later sibling") << "covered";
    // A button whose frame lies against the window's edge looks cut there.
    QTest::newRow("push button against the window's edge") << "edge";
}

void tst_ClippedTexts::namesCutTexts()
{
    QFETCH(QString, kind);
    const QString text = QStringLiteral("Enable Auto Gain Exposure");
    QWidget form;
    form.resize(400, 200);
    QWidget* widget = nullptr;
    QWidget* holder = nullptr;
    if (kind == QLatin1String("label"))
        widget = new QLabel(text, &form);
    else if (kind == QLatin1String("combo"))
        widget = new QComboBox(&form);
    else if (kind == QLatin1String("spin"))
        widget = new QDoubleSpinBox(&form);
    else if (kind == QLatin1String("window"))
        widget = new QLabel(text, holder = new QWidget(&form));
    else if (kind == QLatin1String("covered"))
        widget = new QLabel(text, &form);
    else if (kind == QLatin1String("push") || kind == QLatin1String("edge"))
        widget = new QPushButton(text, &form);
    else if (kind == QLatin1String("check"))
        widget = new QCheckBox(text, &form);
    else if (kind == QLatin1String("radio"))
        widget = new QRadioButton(text, &form);
    else
        widget = new QGroupBox(text, &form);
    widget->setObjectName(QStringLiteral("cut"));
    QString shownText = text;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->addItem(text);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
        spin->setRange(0, 100000);
        spin->setDecimals(2);
        shownText = spin->locale().toString(100000.0, 'f', 2);
    }
    const int textWidth = QFontMetrics(widget->font()).horizontalAdvance(shownText);
    if (holder) {
        form.resize(400, 30);
        holder->setGeometry(10, 10, 380, 60);
        widget->setGeometry(0, 10, textWidth + 8, widget->sizeHint().height() + 4);
    } else if (kind == QLatin1String("covered")) {
        widget->setGeometry(10, 10, textWidth + 8, widget->sizeHint().height());
        holder = new QFrame(&form);
        holder->setObjectName(QStringLiteral("line"));
        holder->setGeometry(0, 10 + widget->height() / 2, 400, 16);
    } else if (kind == QLatin1String("spin")) {
        widget->setGeometry(10, 10, textWidth / 2, widget->sizeHint().height());
    } else if (kind == QLatin1String("edge")) {
        widget->setGeometry(10, 10, widget->sizeHint().width() + 8, widget->sizeHint().height());
        form.resize(widget->geometry().right() + 1, 200);
    } else {
        widget->setGeometry(10, 10, textWidth - 1, widget->sizeHint().height() + 4);
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList clipped = clippedTexts(&form);
    QCOMPARE(clipped.size(), 1);
    QVERIFY2(clipped.first().startsWith(
                 QStringLiteral("cut (%1): %2").arg(widget->metaObject()->className(), shownText)),
             qPrintable(clipped.first()));

    // At its size hint (a group box at least as wide as its title asks) and in a window that holds
    // it, it shows whole.
    widget->resize(widget->sizeHint().expandedTo(widget->minimumSizeHint()) + QSize(8, 0));
    form.resize(400, 200);
    if (kind == QLatin1String("covered"))
        holder->move(0, 100);
    QVERIFY2(clippedTexts(&form).isEmpty(), qPrintable(clippedTexts(&form).join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_ClippedTexts)
#include "tst_clippedtexts.moc"
