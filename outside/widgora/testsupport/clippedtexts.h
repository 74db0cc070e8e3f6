#pragma once

#include <QStringList>

class QWidget;

// The texts of the labels, buttons (check box and radio button indicators included), combo boxes,
// spin boxes (their value and their limits), group box titles and the names in a tree's first
// column (on the rows its expanded parents show) below root (root included)
// that are wider or taller than the place their widget gives them at its font, less what the
// widget's ancestors cut off, and the labels and buttons that reach out of their parent; each as
// "objectName (Class): text". Empty when every text shows whole.
QStringList clippedTexts(const QWidget* root);

// clippedTexts of each window, every entry prefixed by its window's name: one failure message
// names every cut text at once.
QStringList clippedTexts(const QList<QWidget*>& windows);
