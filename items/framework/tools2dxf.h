#pragma once

#include <QString>

class AbstractScene;

// Writes the scene, as Qt renders it, into a DXF drawing at fileName: the scene rect becomes the
// drawing's extent (rounded to whole units), y up, no units. 0 when the file was written;
// 1 without a scene, 2 when painting could not begin, 3 when the file could not be written
// (an existing file is then left as it was).
int tools2DXF(QString fileName, AbstractScene* scene);
