#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// One stored field of a record: the attribute it is written under, its kind, and how to take it
// from and put it into the record. A record's writer, reader and round-trip test all walk the
// same list of these, so no field is written and then forgotten on reading.
template <class Record>
struct RecordField
{
    enum Kind { Text, Integer, Real, Colour, Font };

    QString attribute;
    Kind kind = Text;
    std::function<QVariant(const Record &)> get;
    // Empty for a field that is written but never read back.
    std::function<void(Record &, const QVariant &)> set;

    bool isRead() const { return bool(set); }

    // The same field reached through a member record, e.g. the calibration's camera state.
    template <class Outer>
    RecordField<Outer> inside(Record Outer::*member) const
    {
        RecordField<Outer> f;
        f.attribute = attribute;
        f.kind = typename RecordField<Outer>::Kind(kind);
        f.get = [g = get, member](const Outer &o) { return g(o.*member); };
        if (set)
            f.set = [s = set, member](Outer &o, const QVariant &v) { s(o.*member, v); };
        return f;
    }
};

// A field that is one data member, read and written as it is.
template <class Record, class T>
RecordField<Record> memberField(const QString &attribute, typename RecordField<Record>::Kind kind,
                                T Record::*member)
{
    RecordField<Record> f;
    f.attribute = attribute;
    f.kind = kind;
    f.get = [member](const Record &r) { return QVariant::fromValue(r.*member); };
    f.set = [member](Record &r, const QVariant &v) { r.*member = v.value<T>(); };
    return f;
}

// The field of the given attribute name; null when the list has none.
template <class Record>
const RecordField<Record> *findField(const QList<RecordField<Record>> &fields, const QString &attribute)
{
    for (const RecordField<Record> &f : fields)
        if (f.attribute == attribute)
            return &f;
    return nullptr;
}
