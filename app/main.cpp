#include <QApplication>
#include <QHashSeed>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

int main(int argc, char *argv[])
{
    // The XML writer keeps attributes in hashes: a fixed seed writes a document the same way on
    // every run, so saving an unchanged document gives the same bytes.
    QHashSeed::setDeterministicGlobalSeed();
    // Camera frames and stitched panoramas exceed Qt's default limit of 128 MB.
    QImageReader::setAllocationLimit(1024);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));

    QImage white(1024, 768, QImage::Format_RGB32);
    white.fill(Qt::white);
    QGraphicsScene scene;
    scene.addPixmap(QPixmap::fromImage(white));
    QGraphicsView view(&scene);
    view.setWindowTitle(QStringLiteral("Optrix"));
    view.showMaximized();
    return app.exec();
}
