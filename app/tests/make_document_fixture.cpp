// Writes the committed fixture document data/documents/lineandcircle.cvn: a 320 x 240 picture
// with a line and a circle over it, saved by the program's own writer. Run once by hand when the
// fixture has to change:  build/tests/make_document_fixture app/tests/data/documents/lineandcircle.cvn

#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "fakescenehost.h"
#include "framework/itemconstructors.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"

#include <QApplication>
#include <QHashSeed>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    // Attribute order follows the hash seed; a fixed one gives the same bytes each run.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_document_fixture <output.cvn>\n");
        return 2;
    }
    createGlobalCalibration();
    FakeSceneHost host;
    MesureScene scene(&host);
    MesureScene::setMainScene(&scene);

    QImage picture(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200 - y / 3, 210 - x / 4, 190));
    QPainter painter(&picture);
    painter.setBrush(QColor(90, 90, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(200, 110), 45, 45);
    painter.end();
    scene.setUnderlayImage(&picture, QPointF(0, 0));
    scene.setSceneRect(QRectF(0, 0, 320, 240));

    _AUTOPOINTPARAMS line;
    line.size = _AUTOPOINTPARAMS::FilledSize;
    line.points = {QPointF(30, 200), QPointF(280, 40)};
    line.rect = QRectF(line.points.at(0), line.points.at(1));
    _AUTOPOINTPARAMS circle;
    circle.size = _AUTOPOINTPARAMS::FilledSize;
    circle.point = QPointF(200, 110);
    circle.radius1 = 45;
    circle.points = {QPointF(155, 65), QPointF(245, 155)};
    circle.rect = QRectF(circle.points.at(0), circle.points.at(1));
    for (auto [name, record] : {std::pair{"LineItem", &line}, std::pair{"CircleItem", &circle}}) {
        AbstractBaseItem* item = sceneToolCreate(QString::fromLatin1(name), nullptr, nextItemId(), record);
        if (!item) {
            std::fprintf(stderr, "no %s\n", name);
            return 1;
        }
        item->computeMesures(nullptr);
        scene.addPrimitive(item);
    }
    FileParser parser;
    if (!parser.saveDocument(QString::fromLocal8Bit(argv[1]), &scene)) {
        std::fprintf(stderr, "not written\n");
        return 1;
    }
    return 0;
}
