#pragma once

#include <QObject>

// Reads how many receivers a signal has, to show that an entry reaches a slot without running it.
class ReceiverCount : public QObject
{
public:
    // QObject::receivers is protected: named through this class, its address is a member of
    // QObject's, callable on any object (no cast to a type the object is not).
    static int of(QObject *object, const char *signal)
    {
        const auto receivers = &ReceiverCount::receivers;
        return (object->*receivers)(signal);
    }
};
