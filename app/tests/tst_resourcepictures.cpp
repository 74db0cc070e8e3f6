// Every picture path (":/...") the sources name resolves to a picture in the deliverable that
// names it. The test links none of the project's libraries: each deliverable's pictures come from
// a binary resource file built from the same .qrc files the deliverable is built with, so a
// picture borrowed from another library, or in no resource file at all, shows as missing.

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <QResource>
#include <QTest>

namespace {

// The deliverables whose pictures a source folder's code can reach at run time: its own and
// those of the libraries it links.
const QMap<QString, QStringList>& picturesByFolder()
{
    static const QMap<QString, QStringList> table{
        {QStringLiteral("app"), {QStringLiteral("optrix_app"), QStringLiteral("Figuron"), QStringLiteral("Pixelor")}},
        {QStringLiteral("items"), {QStringLiteral("Figuron")}},
        {QStringLiteral("processing"), {QStringLiteral("Pixelor")}},
        {QStringLiteral("processingpanels"), {QStringLiteral("Pixelor")}},
        {QStringLiteral("camera"), {QStringLiteral("Camvex")}},
        {QStringLiteral("camtool"), {QStringLiteral("zentracom_ui")}},
        {QStringLiteral("teliprops"), {QStringLiteral("gainmira_objects")}},
    };
    return table;
}

struct PictureUse
{
    QString path;
    QString file;
    int line = 0;
};

// The quoted ":/..." texts of C++ sources and the ":/..." icon sets of designer forms; tests,
// fuzz targets and build folders are not the program.
QList<PictureUse> pictureUses(const QString& sourceDir)
{
    static const QRegularExpression quoted(QStringLiteral("\"(:/[^\"]+)\""));
    static const QRegularExpression form(QStringLiteral(">(:/[^<]+)<"));
    QList<PictureUse> uses;
    QDirIterator it(sourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"),
                                QStringLiteral("*.in")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(sourceDir).relativeFilePath(path);
        const QStringList parts = relative.split(QLatin1Char('/'));
        if (parts.first().startsWith(QLatin1String("build")) || parts.contains(QLatin1String("tests"))
            || parts.contains(QLatin1String("fuzz")) || parts.first().startsWith(QLatin1Char('.')))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        const bool isForm = path.endsWith(QLatin1String(".ui")) || path.endsWith(QLatin1String(".ui.in"));
        for (int i = 0; i < lines.size(); ++i) {
            for (auto match = (isForm ? form : quoted).globalMatch(lines.at(i)); match.hasNext();) {
                const QString picture = match.next().captured(1);
                const bool known = std::any_of(uses.cbegin(), uses.cend(), [&](const PictureUse& u) {
                    return u.path == picture && u.file == relative;
                });
                if (!known)
                    uses.append({picture, relative, i + 1});
            }
        }
    }
    return uses;
}

// Registers the pictures of the given deliverables for the life of the object.
class RegisteredPictures
{
public:
    explicit RegisteredPictures(const QStringList& owners)
    {
        for (const QString& owner : owners) {
            const QString rcc = QStringLiteral(OPTRIX_PICTURE_RCC_DIR "/") + owner + QStringLiteral(".rcc");
            if (QResource::registerResource(rcc))
                m_files << rcc;
            else
                m_failed << owner;
        }
    }
    ~RegisteredPictures()
    {
        for (const QString& rcc : std::as_const(m_files))
            QResource::unregisterResource(rcc);
    }
    RegisteredPictures(const RegisteredPictures&) = delete;
    RegisteredPictures& operator=(const RegisteredPictures&) = delete;

    QStringList failed() const { return m_failed; }

private:
    QStringList m_files;
    QStringList m_failed;
};

bool isPicture(const QString& path)
{
    QImageReader reader(path);
    return reader.canRead() && !QIcon(path).pixmap(QSize(32, 32)).isNull();
}

} // namespace

class tst_ResourcePictures : public QObject
{
    Q_OBJECT

private slots:
    void sourcesNamePictures();
    void pictureResolves_data();
    void pictureResolves();
    void checkCanFail();
};

// The scan itself: it finds the program's pictures in C++ sources and in forms alike.
void tst_ResourcePictures::sourcesNamePictures()
{
    const QList<PictureUse> uses = pictureUses(QStringLiteral(OPTRIX_SOURCE_DIR));
    QVERIFY2(uses.size() > 100, qPrintable(QString::number(uses.size())));
    const auto named = [&](const QString& path, const QString& file) {
        return std::any_of(uses.cbegin(), uses.cend(),
                           [&](const PictureUse& u) { return u.path == path && u.file == file; });
    };
    QVERIFY(named(QStringLiteral(":/italic.png"), QStringLiteral("items/annotations/textedit.cpp")));
    QVERIFY(named(QStringLiteral(":/Auto_segmentation.png"), QStringLiteral("app/dockpages/segmentation.ui")));
}

void tst_ResourcePictures::pictureResolves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    for (const PictureUse& use : pictureUses(QStringLiteral(OPTRIX_SOURCE_DIR))) {
        const QString row = use.path + QStringLiteral(" in ") + use.file + QLatin1Char(':') + QString::number(use.line);
        QTest::newRow(qPrintable(row)) << use.path << use.file.section(QLatin1Char('/'), 0, 0);
    }
}

void tst_ResourcePictures::pictureResolves()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QVERIFY2(picturesByFolder().contains(folder), qPrintable(QStringLiteral("no deliverable known for ") + folder));
    const RegisteredPictures pictures(picturesByFolder().value(folder));
    QVERIFY2(pictures.failed().isEmpty(), qPrintable(pictures.failed().join(QLatin1Char(' '))));
    QVERIFY(isPicture(path));
}

// A name in no resource file is reported, and another deliverable's picture does not count.
void tst_ResourcePictures::checkCanFail()
{
    const RegisteredPictures items(picturesByFolder().value(QStringLiteral("items")));
    QVERIFY(isPicture(QStringLiteral(":/italic.png")));
    QVERIFY(!isPicture(QStringLiteral(":/no-such-picture.png")));
    QVERIFY(!isPicture(QStringLiteral(":/Auto_segmentation.png")));
}

QTEST_MAIN(tst_ResourcePictures)

#include "tst_resourcepictures.moc"
