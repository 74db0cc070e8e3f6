#pragma once

class QWidget;

// Forms placed by fixed geometry were drawn for one font; with another (Debian's default, a
// larger size) their texts are cut. growToText widens or heightens each label, button and combo
// box below root that no layout places to its size hint, then grows the frames holding them, and
// root itself when no layout sizes it, so that all they hold shows. Nothing moves and nothing
// shrinks: the form keeps its arrangement.
void growToText(QWidget* root);

