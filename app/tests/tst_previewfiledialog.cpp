/*
 * Checks what the file dialog's preview label shows for a selected path: a picture scaled to 512
 * px on its longer side, or the text "not an image". One temporary directory, filled once before
 * the tests, holds the sample files that the later tests read. Each test builds its own dialog and
 * passes it paths by calling its slot directly, then reads the label.
 */
#include "fifowatch.h"
#include "views/previewfiledialog.h"
#include "testfiles.h"

#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_PreviewFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void construction();
    void preview_data();
    void preview();
    void pictureAndTextReplaceEachOther();

private:
    // The slot is found by name and argument type at run time, so a rename in the dialog still
    // compiles here and shows only in failing label checks. Both objects live in one thread, so
    // the slot has finished when this returns.
    void show(PreviewFileDialog& dialog, const QString& path)
    {
        QMetaObject::invokeMethod(&dialog, "OnCurrentChanged", Q_ARG(QString, path));
    }
    QTemporaryDir m_dir;
};

void tst_PreviewFileDialog::initTestCase()
{
    QImage wide(4000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    QVERIFY(wide.save(m_dir.filePath("wide.png")));
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QVERIFY(small.save(m_dir.filePath("small.jpg")));
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    writeFile(m_dir.filePath("doc.cvn"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuantivueData version=\"0.1\"><scene/></QuantivueData>\n");
    writeFile(m_dir.filePath("plan.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n1.0\n21\n1.0\n0\nENDSEC\n0\nEOF\n");
    // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever. Its
    // .png ending makes it pass for a picture by name.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath("pipe.png")).constData(), 0600), 0);
    // Reading this link to the end is impossible, as the device supplies bytes without limit.
    QVERIFY(QFile::link("/dev/zero", m_dir.filePath("zero.png")));
}

void tst_PreviewFileDialog::construction()
{
    PreviewFileDialog dialog(nullptr, "Select file", m_dir.path(), "Images (*.png *.jpg)");
    QCOMPARE(dialog.objectName(), QStringLiteral("PreviewFileDialog"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QLabel* label = dialog.findChild<QLabel*>("labelPreview");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Preview"));
    QCOMPARE(label->minimumSize(), QSize(512, 512));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    QVERIFY(grid);
    // The preview's box stands at row 1, column 3 of the dialog's own grid.
    QLayoutItem* cell = grid->itemAtPosition(1, 3);
    QVERIFY(cell && cell->layout() && cell->layout()->indexOf(label) == 0);
}

void tst_PreviewFileDialog::preview_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // invalid: the text "not an image"
    QTest::newRow("folder") << "folder" << QSize();
    QTest::newRow("document") << "doc.cvn" << QSize();
    QTest::newRow("dxf") << "plan.dxf" << QSize();
    QTest::newRow("missing file") << "gone.png" << QSize();
    QTest::newRow("FIFO") << "pipe.png" << QSize();
    QTest::newRow("/dev/zero") << "zero.png" << QSize();
    // The width sets the scale: 512 / 4000 = 0.128, and 1000 x 0.128 = 128.
    QTest::newRow("4000 x 1000 shrunk") << "wide.png" << QSize(512, 128);
    // Small pictures grow by the same rule: 512 / 100 = 5.12, and 50 x 5.12 = 256.
    QTest::newRow("100 x 50 enlarged") << "small.jpg" << QSize(512, 256);
}

void tst_PreviewFileDialog::preview()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    PreviewFileDialog dialog(nullptr, "Select file", m_dir.path(), QString());
    // Selecting a FIFO in the dialog must not hold it in the FIFO's open.
    const FifoWatch watch(m_dir.filePath("pipe.png"));
    show(dialog, m_dir.filePath(name));
    QVERIFY(!watch.opened());
    QLabel* label = dialog.previewLabel();
    if (!size.isValid()) {
        QCOMPARE(label->text(), QStringLiteral("not an image"));
        QVERIFY(label->pixmap().isNull());
    } else {
        QCOMPARE(label->pixmap().size(), size);
        QVERIFY(label->text().isEmpty());
    }
}

// One dialog goes from text to picture and back to text, which catches a label that keeps its
// earlier content after a new selection.
void tst_PreviewFileDialog::pictureAndTextReplaceEachOther()
{
    PreviewFileDialog dialog(nullptr, "Select file", m_dir.path(), QString());
    QLabel* label = dialog.previewLabel();
    show(dialog, m_dir.filePath("doc.cvn"));
    QCOMPARE(label->text(), QStringLiteral("not an image"));
    show(dialog, m_dir.filePath("wide.png"));
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->pixmap().size(), QSize(512, 128));
    show(dialog, m_dir.filePath("folder"));
    QCOMPARE(label->text(), QStringLiteral("not an image"));
    QVERIFY(label->pixmap().isNull());
}

QTEST_MAIN(tst_PreviewFileDialog)
#include "tst_previewfiledialog.moc"
