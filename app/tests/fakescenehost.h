#pragma once

#include "scene/scenehost.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

// Stands in for the main window; records what the scene shows and sets.
class FakeSceneHost : public SceneHost
{
public:
    FakeSceneHost() { setSceneHost(this); }
    ~FakeSceneHost() override { setSceneHost(nullptr); }

    QWidget* hostWindow() const override { return window; }
    void showStatus(const QString& text) override { statusTexts << text; }
    bool documentModified() const override { return modified; }
    void setDocumentModified(bool m) override { modified = m; }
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
    void secondDisplay() override { calls << QStringLiteral("secondDisplay"); }
    void opSaveDoc() override { calls << QStringLiteral("opSaveDoc"); }
    void opInstantSaveImage() override { calls << QStringLiteral("opInstantSaveImage"); }
    MesureScene* mainScene() const override { return scene; }
    ToolBarProcess* processToolBar() const override { return processBar; }
    ToolBarHardness* hardnessToolBar() const override { return hardnessBar; }
    ToolBarWShade* wshadeToolBar() const override { return wshadeBar; }
    VideoInterface* activeCamera() const override { return camera; }
    void setKeyboardMode(int mode) override { keyboard = mode; }
    int scrollBarOption() const override { return scrollBars; }
    void showMousePosition(const QString& text) override { mouseText = text; }
    void readDoc(const QString& path) override { calls << QStringLiteral("readDoc:") + path; }
    void selectTool() override { calls << QStringLiteral("selectTool"); }

    QWidget* window = nullptr;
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
    MesureScene* scene = nullptr;
    ToolBarProcess* processBar = nullptr;
    ToolBarHardness* hardnessBar = nullptr;
    ToolBarWShade* wshadeBar = nullptr;
    VideoInterface* camera = nullptr;
    int scrollBars = 0;
    QString mouseText;
};
