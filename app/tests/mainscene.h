#pragma once

#include "scene/mesurescene.h"

// A scene that is the program's main scene from its making until it goes, as the window's own
// scene is; it stops being the main one before its items go.
class MainScene : public MesureScene
{
public:
    explicit MainScene(SceneHost* host = nullptr) : MesureScene(host) { setMainScene(this); }
    ~MainScene() override
    {
        if (mainScene() == this)
            setMainScene(nullptr);
    }
};
