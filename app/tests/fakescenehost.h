#pragma once

#include "scene/mesurescene.h"
#include "scene/globalcalibration.h"
#include "scene/scenehost.h"
#include "videointerface.h"
#include "views/graphicsview.h"

#include <QMap>
#include <QObject>
#include <QStringList>

// Stands in for the main window: gives the scene its values and, once it watches a scene or a
// view, records what they report as the main window would show or do it.
class FakeSceneHost : public SceneHost
{
public:
    QFont defaultFont() const override { return font1; }
    QFont defaultFont2() const override { return font2; }
    QColor gridColor() const override { return grid; }
    QColor crossHairColor() const override { return crossHair; }
    int toolEditionMode() const override { return editionMode; }
    void setToolEditionMode(int mode) override { editionMode = mode; }
    int keyboardMode() const override { return keyboard; }
    int userSetting(const QString& name) const override { return settings.value(name); }
    double currentScale() const override { return scale; }
    bool secondDisplayOpen() const override { return secondOpen; }
    bool cameraActive() const override { return camera != nullptr; }
    int scrollBarOption() const override { return scrollBars; }

    void watch(MesureScene* scene)
    {
        QObject::connect(scene, &MesureScene::statusMessage, &receiver,
                         [this](const QString& text) { statusTexts << text; });
        QObject::connect(scene, &MesureScene::modified, &receiver, [this] { modified = true; });
        QObject::connect(scene, &MesureScene::secondDisplayRequested, &receiver,
                         [this] { calls << QStringLiteral("secondDisplay"); });
        QObject::connect(scene, &MesureScene::saveDocumentRequested, &receiver,
                         [this] { calls << QStringLiteral("opSaveDoc"); });
        QObject::connect(scene, &MesureScene::saveImageRequested, &receiver,
                         [this] { calls << QStringLiteral("opInstantSaveImage"); });
        // The open camera takes the keys' commands and the new calibration, as in the main window.
        QObject::connect(scene, &MesureScene::cameraCommand, &receiver, [this](const QString& command) {
            if (camera)
                camera->runCommand(command);
        });
        QObject::connect(scene, &MesureScene::cameraSettingsRequested, &receiver, [this] {
            if (camera && globalCalibration)
                camera->applyCameraSettings(globalCalibration, false);
        });
    }

    void watch(GraphicsView* view)
    {
        QObject::connect(view, &GraphicsView::mousePositionShown, &receiver,
                         [this](const QString& text) { mouseText = text; });
        QObject::connect(view, &GraphicsView::fileDropped, &receiver,
                         [this](const QString& path) { calls << QStringLiteral("readDoc:") + path; });
    }

    QObject receiver;
    QStringList statusTexts;
    QStringList calls;
    bool modified = false;
    QFont font1 = QFont(QStringLiteral("Sans"), 11);
    QFont font2 = QFont(QStringLiteral("Serif"), 7, QFont::Bold);
    QColor grid = QColor(0, 255, 0);
    QColor crossHair = QColor(255, 0, 255);
    int editionMode = 3;
    int keyboard = 0;
    QMap<QString, int> settings;
    double scale = 1.0;
    bool secondOpen = false;
    VideoInterface* camera = nullptr;
    int scrollBars = 0;
    QString mouseText;
};

// A scene whose reports its host records from the start, as most scene tests set it up.
class WatchedScene : public MesureScene
{
public:
    explicit WatchedScene(FakeSceneHost& host)
        : MesureScene(&host)
    {
        host.watch(this);
    }
};
