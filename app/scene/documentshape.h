#pragma once

#include "documentitems.h"

#include <QList>
#include <QtGlobal>

class QByteArray;
class QDomElement;

// The checks a document's text and items pass before anything is built from them.
namespace DocumentShape {

// What one pass over the bytes finds before any tree or item is built: an element nested deeper
// than GuardedXml allows, or more items (the children of root / scene / items) than `limit`. One
// pass, as each costs about as much as the tree's own parse; text that is not well-formed ends it
// and is left to the parse.
enum class ShapeFault { None, TooDeep, TooManyItems };

// Where the items the read takes lie (the children of the first "items" of the first "scene"):
// with `plain`, the section's text from `contentStart` to `contentEnd` is white space and the
// items of `spans` only, each plain (see DocumentItems); the rest of the document, with that text
// cut out, reads as the whole would. Not plain for anything else the section holds, anything
// the pass does not take, or a section written as one empty element or never closed.
struct ItemsSection
{
    bool plain = false;
    qsizetype contentStart = -1;
    qsizetype contentEnd = -1;
    QList<DocumentItems::Span> spans;
};

// Also tells whether every item's attributes hold finite numbers only (false when it cannot tell):
// the tree's attributes are reached by index alone, at a cost that grows with the index, so each
// item's own check would cost the square of its attribute count. `section`, when given, is found
// in the same pass.
ShapeFault documentShapeFault(const QByteArray& bytes, qsizetype limit, bool* itemsFinite,
                              ItemsSection* section = nullptr);

// An item whose stored geometry or values hold a number that is not finite draws nowhere and
// shows "inf" or "nan" rows: it is not read.
bool hasNonFiniteNumbers(const QDomElement& element);

} // namespace DocumentShape
