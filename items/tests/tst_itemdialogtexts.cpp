#include "clippedtexts.h"
#include "annotations/operatordialogs.h"
#include "annotations/textitemdialog.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

// The dialogs the items open, shown at the running platform's default font, show their labels',
// buttons' and group boxes' texts whole.
class tst_ItemDialogTexts : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void dialogs();
};

void tst_ItemDialogTexts::cleanup()
{
    setExecOperatorDialogHandler({});
}

void tst_ItemDialogTexts::dialogs()
{
    QStringList clipped;
    int seen = 0;
    setExecOperatorDialogHandler([&](QDialog& dialog) {
        dialog.show();
        if (QTest::qWaitForWindowExposed(&dialog))
            ++seen;
        clipped << clippedTexts(QList<QWidget*>{&dialog});
        return int(QDialog::Rejected);
    });
    // The note's editor.
    TextItemDialog add(nullptr, nullptr);
    execOperatorDialog(add);
    // The value questions of the cross hairs, the stamp and the drawing overlay, and the file one.
    double answer = 0;
    askOperatorDouble(QStringLiteral("Value"), QStringLiteral("Position"), 12.5, 1.0, 479.0, &answer);
    askOperatorDouble(QStringLiteral("Value"), QStringLiteral("Width"), 120.0, 0.1, 2147483647.0, &answer, 3);
    QTemporaryDir folder;
    QString file;
    askOperatorFile(false, QStringLiteral("Open"), folder.path(), QStringLiteral("Images (*.png *.jpg)"), &file);
    askOperatorFile(true, QStringLiteral("Save"), folder.path(), QStringLiteral("Drawings (*.dxf)"), &file);
    QCOMPARE(seen, 5);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

QTEST_MAIN(tst_ItemDialogTexts)
#include "tst_itemdialogtexts.moc"
