// Builds the operator's guide as PDF from its Markdown source with Qt's own text document: no
// LaTeX, no outside converter. The pictures are the committed screenshots beside the source
// (doc/guide/images, made by scripts/guide-screenshots.sh); a picture that is missing fails the
// build instead of leaving a hole in the guide.
// Usage: makeguide <guide.md> <output.pdf>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>

namespace {

// The printed page lays the text out at 96 units per inch inside 2 cm margins: an A4 page leaves
// about 640 units across; pictures keep a little room and at most about two thirds of a page.
constexpr qreal pictureMaxWidth = 560;
constexpr qreal pictureMaxHeight = 620;

// Gives every picture of the document its pixels and a printed size that fits the page.
bool placePictures(QTextDocument& document, const QDir& folder)
{
    bool complete = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString path = folder.filePath(format.name());
            const QImage picture(path);
            if (picture.isNull()) {
                std::fprintf(stderr, "makeguide: cannot read the picture %s\n", qPrintable(path));
                complete = false;
                continue;
            }
            document.addResource(QTextDocument::ImageResource, QUrl(format.name()), picture);
            QSizeF size = picture.size();
            if (size.width() > pictureMaxWidth || size.height() > pictureMaxHeight)
                size.scale(pictureMaxWidth, pictureMaxHeight, Qt::KeepAspectRatio);
            format.setWidth(size.width());
            format.setHeight(size.height());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return complete;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeguide <guide.md> <output.pdf>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makeguide: cannot read %s\n", qPrintable(source));
        return 1;
    }

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    // No ligatures: with them a PDF reader finds "Conﬁguration" where the text says
    // "Configuration", and a search for the word fails.
    font.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);
    if (!placePictures(document, QFileInfo(source).absoluteDir()))
        return 1;

    QDir().mkpath(QFileInfo(output).absolutePath());
    // Written beside the target and renamed, so an interrupted build leaves no half guide.
    const QString partial = output + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(document.begin().text());
        writer.setCreator(QStringLiteral("Optrix"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        document.print(&writer);
    }
    if (QFileInfo(partial).size() <= 0) {
        std::fprintf(stderr, "makeguide: nothing written to %s\n", qPrintable(partial));
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        std::fprintf(stderr, "makeguide: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
