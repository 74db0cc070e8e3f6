#pragma once

#include <QStringList>

class QAbstractSpinBox;
class QWidget;

// Forms placed by fixed geometry were drawn for one font; with another (Debian's default, a
// larger size) their texts are cut. growToText widens or heightens each label, button, combo box
// (to its current text) and spin box (to its value and its limits) below root that no layout
// places to its size hint, then grows the frames holding them, and root itself when no layout
// sizes it, so that all they hold shows; a text that a later sibling overlaps is raised above it.
// Nothing moves and nothing shrinks: the form keeps its arrangement.
void growToText(QWidget* root);

// The texts a spin box may show: its value as shown, and each of its limits with its prefix and
// suffix.
QStringList spinBoxTexts(const QAbstractSpinBox* spin);

