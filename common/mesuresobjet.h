#pragma once

#include <QtGlobal>

#include <type_traits>

// One measured object as the detections and analysis functions hand it on. Nothing fills or
// reads the fields yet; the record stays plain and of a fixed size because the lists copy it whole.
struct _mesuresObjet
{
    quint32 size;        // sizeof(_mesuresObjet) when filled
    qint32 index;        // object index in the result lists
    double values[24];   // measures of the object, by measure index
};

static_assert(sizeof(_mesuresObjet) == 200);
static_assert(std::is_trivially_copyable_v<_mesuresObjet>);
