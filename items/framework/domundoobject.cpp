#include "domundoobject.h"

DomUndoObject::DomUndoObject() = default;

DomUndoObject::DomUndoObject(const DomUndoObject& other) = default;

DomUndoObject& DomUndoObject::operator=(const DomUndoObject& other) = default;

DomUndoObject::~DomUndoObject() = default;
