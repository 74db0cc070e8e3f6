/*
 * Constructs the processing base without a parent, so no parent deletes it.
 */
#include "cvprocessing.h"

cvProcessing::cvProcessing(QWidget*, void*)
    : QObject(nullptr)
{
}

cvProcessing::~cvProcessing() = default;

const QString& cvProcessing::getType() const
{
    // The reference is valid only while this object lives.
    return m_type;
}
