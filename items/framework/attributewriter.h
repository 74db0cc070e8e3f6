#pragma once

#include <QString>

class ElementText;
class QDomElement;

// Where an item writes its values: the attributes of a DOM element (documents, the clipboard,
// clones, a single deletion), or the text of an element made without the DOM (what undelete keeps
// of a whole clearing). Each overload writes its value as QDomElement::setAttribute does, so both
// read back alike. A handle, passed by value: copies write to the same place, which must outlive
// them.
class AttributeWriter
{
public:
    // Implicit: an item writes into the element it is given.
    AttributeWriter(QDomElement& element); // NOLINT(google-explicit-constructor)
    explicit AttributeWriter(ElementText& text);

    void setAttribute(const QString& name, const QString& value);
    void setAttribute(const QString& name, int value) { setAttribute(name, qlonglong(value)); }
    void setAttribute(const QString& name, uint value) { setAttribute(name, qulonglong(value)); }
    void setAttribute(const QString& name, qlonglong value);
    void setAttribute(const QString& name, qulonglong value);
    void setAttribute(const QString& name, float value);
    void setAttribute(const QString& name, double value);

private:
    QDomElement* m_element = nullptr;
    ElementText* m_text = nullptr;
};
