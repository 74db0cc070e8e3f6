/*
 * Drives the DXF and document selectors and the window's export calls inside a temporary home made
 * afresh for each test. Drawings and documents are written to disk, a dialog or window command is
 * run on them, and the checks read the dialog's list, label and preview, the window's scene and
 * the questions recorded in m_questions. Handlers installed through the setAsk and setExec
 * functions answer in place of an operator, so they must be set before the command that needs
 * them. The pixel scale and circle radii live in globalCalibration, which the scene and the export
 * share, so tests that depend on them set them first.
 */
#include "annotations/dxfitem.h"
#include "annotations/operatordialogs.h"
#include "calibration.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "scene/grouplayer.h"
#include "shell/cvndialog.h"
#include "shell/dxfdialog.h"
#include "testfiles.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

// The DXF selector and the main window's DXF commands, as the operator reaches them.
class TestDxfCommands : public QObject, private WindowFixture
{
    Q_OBJECT

    QString m_saveAnswer;

    // The folder's name comes from the number of names, so two lists of equal length in one test
    // would share a folder. The square's size grows with the name's length: "a.dxf" has five
    // characters and gets squareDxf(15).
    QString folderWith(const QStringList& names)
    {
        const QString folder = m_home->filePath(QStringLiteral("drawings%1").arg(names.size()));
        QDir().mkpath(folder);
        for (const QString& name : names)
            writeFile(folder + '/' + name, squareDxf(10 + name.size()));
        return folder;
    }

private slots:
    void init()
    {
        setUpHome();
        // The lambda reads m_saveAnswer when it is called, not here, so a test can choose the
        // answer after init has run.
        setAskSaveFileHandler([this](const QString&, const QString&, const QString&) { return m_saveAnswer; });
    }
    void cleanup()
    {
        tearDownHome();
        // The handlers are held outside this object, so they are emptied here; otherwise one
        // test's scripted answer would still be in place for the next.
        setAskSaveFileHandler({});
        setAskOpenFileHandler({});
        setExecOperatorDialogHandler({});
    }

    void previewRect_data()
    {
        QTest::addColumn<QRectF>("main");
        QTest::addColumn<QRectF>("preview");
        // Both rows fit a width of 320 times the main rectangle's aspect ratio and a height of 240
        // divided by it: 640 / 480 gives 426.67 by 180, and a square gives 320 by 240. Writing 4.0
        // keeps the division from being done in integers, which would give 1.
        QTest::newRow("640 x 480") << QRectF(0, 0, 640, 480) << QRectF(0, 0, 4.0 / 3 * 320, 180);
        QTest::newRow("1000 x 1000") << QRectF(0, 0, 1000, 1000) << QRectF(0, 0, 320, 240);
    }
    void previewRect()
    {
        QFETCH(QRectF, main);
        QFETCH(QRectF, preview);
        QString none;
        DXFdialog dialog(nullptr, none, main);
        QCOMPARE(dialog.scene()->sceneRect(), preview);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("DXF Selector"));
        QCOMPARE(dialog.objectName(), QStringLiteral("DXFDialog"));
    }

    void browsingListsDrawingsAndLeavesTheDocument()
    {
        auto window = logIn(QStringLiteral("admin"));
        MesureScene* scene = window->scene();
        // Millimetres in a drawing become pixels through this scale, so it is set before the first
        // readDXF.
        globalCalibration->pixelsPerMM = 10;
        const QString overlayFile = m_home->filePath("overlay.dxf");
        writeFile(overlayFile, squareDxf(20));
        QVERIFY(scene->readDXF(overlayFile));
        AbstractBaseItem* overlay = scene->dxfOverlay();
        // Cleared after the overlay has been read, so that the isWindowModified check further down
        // sees only what browsing does.
        window->setDocumentModified(false);

        // An upper-case suffix, names out of order and a foreign suffix: the dialog must match
        // .DXF as well as .dxf, sort a before b, and drop c.txt.
        QString folder = folderWith({"b.DXF", "a.dxf", "c.txt"});
        DXFdialog dialog(window.get(), folder, QRectF(0, 0, 640, 480));
        QCOMPARE(dialog.files(), (QStringList{folder + "/a.dxf", folder + "/b.DXF"}));
        QCOMPARE(dialog.labelText(), folder + "/a.dxf");
        QVERIFY(dialog.preview() && dialog.preview()->scene() == dialog.scene());
        // Two steps from index 0 in a list of two must end at 1; a list that wrapped round would
        // be back at 0. The slots are found by name at run time, so renaming one shows up as a
        // failed check here, not as a build error.
        QMetaObject::invokeMethod(&dialog, "right");
        QMetaObject::invokeMethod(&dialog, "right");
        QCOMPARE(dialog.current(), 1);
        QCOMPARE(dialog.labelText(), folder + "/b.DXF");
        // Three steps from index 1 overshoot the start, and the index must come to rest at 0
        // instead of -2.
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(&dialog, "left");
        QCOMPARE(dialog.current(), 0);
        // The preview is red and its own; the overlay keeps its colour and stays the overlay.
        auto* preview = qobject_cast<DXFItem*>(dialog.preview());
        QCOMPARE(preview->layerColor(0), QColor(Qt::red));
        QVERIFY(preview->scene() != scene);
        QCOMPARE(scene->dxfOverlay(), overlay);
        QVERIFY(!window->isWindowModified());

        // A second folder replaces the list.
        QString other = folderWith({"z.dxf"});
        // The type given to Q_ARG has to match the slot's parameter, a non-const reference, or the
        // call finds no slot; hence other is not const. Within one thread the call is direct, so
        // the list can be checked straight after it.
        QMetaObject::invokeMethod(&dialog, "openDirFolder", Q_ARG(QString&, other));
        QCOMPARE(dialog.files(), QStringList{other + "/z.dxf"});
        QCOMPARE(dialog.currentFolder(), other);
    }

    // A drawing the reader refuses: the selector says why, with the words Read Doc's warning uses.
    void refusedDrawingShowsTheReadersReason()
    {
        auto window = logIn(QStringLiteral("admin"));
        globalCalibration->pixelsPerMM = 10;
        QString folder = m_home->filePath("refused");
        QDir().mkpath(folder);
        writeFile(folder + "/a.dxf", squareDxf(20));
        QByteArray bad = squareDxf(20);
        // Puts a 999 comment group with a 1500-character value ahead of the end marker. If the
        // marker were not found the file would stay as good as a.dxf, and the check that readDXF
        // fails would catch it.
        bad.replace("0\nEOF\n", "999\n" + QByteArray(1500, 'x') + "\n0\nEOF\n");
        writeFile(folder + "/b.dxf", bad);
        QVERIFY(!window->scene()->readDXF(folder + "/b.dxf"));
        // The expected reason is taken from the scene's own attempt at the same file, so this test
        // ties the two messages together without fixing their wording.
        const QString reason = window->scene()->dxfError();
        QVERIFY(reason.contains(QStringLiteral("line ")));

        DXFdialog dialog(window.get(), folder, QRectF(0, 0, 640, 480));
        dialog.show();
        // The dialog has to be on screen before the clicks, and the view needs its real size
        // before items are looked up by the viewport's rectangle.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.preview());
        QVERIFY(dialog.refusalText().isEmpty());
        auto* right = dialog.findChild<QToolButton*>(QStringLiteral("toolButtonRIGHT"));
        auto* left = dialog.findChild<QToolButton*>(QStringLiteral("toolButtonLEFT"));
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(dialog.current(), 1);
        QCOMPARE(dialog.labelText(), folder + "/b.dxf");
        QVERIFY(!dialog.preview());
        QVERIFY(dialog.refusalText().contains(reason));
        // Shown in the preview, inside what the view shows.
        auto* view = dialog.findChild<QGraphicsView*>();
        const QList<QGraphicsItem*> shown = view->items(view->viewport()->rect());
        // Exactly one item: a preview left over from a.dxf would make it two.
        QCOMPARE(shown.size(), 1);
        auto* message = qgraphicsitem_cast<QGraphicsTextItem*>(shown.first());
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->toPlainText(), dialog.refusalText());
        // Back to a good drawing: its preview replaces the message.
        QTest::mouseClick(left, Qt::LeftButton);
        QVERIFY(dialog.preview());
        QVERIFY(dialog.refusalText().isEmpty());
        QCOMPARE(dialog.scene()->items().contains(dialog.preview()), true);
        QVERIFY(m_questions.isEmpty());
    }

    void loadOpensTheOverlayAndRemembersTheFolder()
    {
        auto window = logIn(QStringLiteral("admin"));
        globalCalibration->pixelsPerMM = 10;
        const QString folder = folderWith({"a.dxf", "b.dxf"});
        window->userSettings().lastDXFPath = folder;
        // Runs in place of the dialog's own event loop: it steps to the second drawing, loads it
        // and hands back the result. The static_cast is unchecked, so the handler suits only a
        // command that opens a DXFdialog.
        setExecOperatorDialogHandler([](QDialog& d) {
            auto& selector = static_cast<DXFdialog&>(d);
            QMetaObject::invokeMethod(&selector, "right");
            QMetaObject::invokeMethod(&selector, "closingLOAD");
            return selector.result();
        });
        QAction* action = window->shortcutAction(QStringLiteral("GUIReadDXF"));
        QVERIFY(action->isVisible() && action->isEnabled());
        action->trigger();
        auto* overlay = qobject_cast<DXFItem*>(window->scene()->dxfOverlay());
        QVERIFY(overlay);
        QCOMPARE(overlay->fileName(), folder + "/b.dxf");
        QCOMPARE(window->userSettings().lastDXFPath, folder);
        QVERIFY(m_questions.isEmpty());
    }

    void documentSelectorPreviewsAndOpens()
    {
        auto window = logIn(QStringLiteral("admin"));
        window->setDocumentModified(false);
        QString folder = m_home->filePath("docs");
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(QStringLiteral(OPTRIX_TEST_DATA "/documents/lineandcircle.cvn"), folder + "/a.cvn"));
        // Well-formed XML with a scene element but another root name, so it is listed by its
        // suffix and can be turned down only for its content.
        writeFile(folder + "/b.cvn", "<?xml version=\"1.0\"?><OtherData><scene rect=\"0x0 10x10\"/></OtherData>");
        writeFile(folder + "/c.txt", "text");
        {
            CVNdialog dialog(window.get(), folder, QRectF(0, 0, 640, 480), 0);
            QCOMPARE(dialog.objectName(), QStringLiteral("DocumentDialog"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Document Selector"));
            QCOMPARE(dialog.files(), (QStringList{folder + "/a.cvn", folder + "/b.cvn"}));
            // The label may change on a later turn of the event loop, so this waits for it; the
            // item counts below rely on the preview being there.
            QTRY_COMPARE(dialog.labelText(), folder + "/a.cvn");
            QCOMPARE(dialog.items()->childItems().size(), 2);
            QCOMPARE(dialog.background()->childItems().size(), 1);
            QCOMPARE(dialog.scene()->sceneRect(), QRectF(0, 0, 320, 240));
            // A foreign root is not shown: the preview and label stay.
            QMetaObject::invokeMethod(&dialog, "right");
            QCOMPARE(dialog.current(), 1);
            QCOMPARE(dialog.labelText(), folder + "/a.cvn");
            QCOMPARE(dialog.items()->childItems().size(), 2);
            QVERIFY(!window->isWindowModified());
            QVERIFY(window->scene()->items().size() > 0);
            // The spy must exist before closingLOAD, as it records only signals sent after its
            // creation. The step left returns to a.cvn, the path the signal must carry.
            QSignalSpy opened(&dialog, &CVNdialog::openRequested);
            QMetaObject::invokeMethod(&dialog, "left");
            QMetaObject::invokeMethod(&dialog, "closingLOAD");
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first().first().toString(), folder + "/a.cvn");
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            // Import mode previews the items without the background.
            CVNdialog dialog(window.get(), folder, QRectF(0, 0, 640, 480), 1);
            QTRY_COMPARE(dialog.labelText(), folder + "/a.cvn");
            QCOMPARE(dialog.background()->childItems().size(), 0);
            QCOMPARE(dialog.items()->childItems().size(), 2);
            QSignalSpy imported(&dialog, &CVNdialog::importRequested);
            QMetaObject::invokeMethod(&dialog, "closingCANCEL");
            QCOMPARE(imported.size(), 0);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // From the menu: Load opens the document in the window.
        window->userSettings().docPath = folder;
        // No cast is needed here, since the slot is looked up by name on the dialog's real class.
        // Nothing steps through the list, so the first entry, a.cvn, is the one loaded.
        setExecOperatorDialogHandler([](QDialog& d) {
            QMetaObject::invokeMethod(&d, "closingLOAD");
            return d.result();
        });
        window->shortcutAction(QStringLiteral("GUIReadDoc"))->trigger();
        QCOMPARE(window->currentFilePath(), folder + "/a.cvn");
    }

    void exportRefusals()
    {
        auto window = logIn(QStringLiteral("admin"));
        // Both commands are shown, disabled, and lead to the export.
        for (const char* key : {"SaveDXF", "AsDXF"}) {
            QAction* action = window->shortcutAction(QString::fromLatin1(key));
            QVERIFY2(!action->isEnabled(), key);
        }
        // Called directly because triggering a disabled action does nothing. Each call must raise
        // its own question, which makes two.
        window->generateDxf();
        window->generateDxfEx();
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(m_questions.at(0).text, QStringLiteral("No Valid Object available !!!"));
        QCOMPARE(m_questions.at(1).text, QStringLiteral("No Valid Object available !!!"));

        m_questions.clear();
        // Equal radii count as no calibration, and saveDxf then has to refuse before it creates
        // the file.
        globalCalibration->circleRadiusAbs = globalCalibration->circleRadiusInPixels;
        window->saveDxf(m_home->filePath("x.dxf"), true);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().text, QStringLiteral("No Valid Calibration available !!!"));
        QVERIFY(!QFile::exists(m_home->filePath("x.dxf")));
    }

    void exportWritesTheNamedFileOrWarns()
    {
        auto window = logIn(QStringLiteral("admin"));
        // A difference of 1 between the radii is enough to count as calibrated. Nothing has been
        // drawn, yet saveDxf writes the file: the refusal for lack of objects comes from
        // generateDxf and generateDxfEx.
        globalCalibration->circleRadiusAbs = globalCalibration->circleRadiusInPixels + 1;
        const QString text = m_home->filePath("drawing.txt");
        // The .txt name is used as given, with no .dxf added, since the file is then opened under
        // that same name.
        window->saveDxf(text, true);
        QVERIFY(m_questions.isEmpty());
        QFile f(text);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("ENTITIES"));

        // A target that cannot be written is reported with its path.
        const QString unwritable = m_home->filePath("no/such/folder/drawing.dxf");
        m_saveAnswer = unwritable;
        // With no path passed, the name comes from the save handler set in init, which answers
        // with m_saveAnswer.
        window->saveDxf(QString(), true);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.first().text.contains(unwritable));
        QVERIFY(!QFile::exists(unwritable));
    }
};

QTEST_MAIN(TestDxfCommands)
#include "tst_dxfcommands.moc"
