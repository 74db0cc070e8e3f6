#pragma once

#include "annotations/operatordialogs.h"

#include <QFileDialog>
#include <QString>

// Answers the next file dialog with the file, or cancels it when the file is empty.
inline void answerFileDialog(const QString& file)
{
    setExecOperatorDialogHandler([file](QDialog& dialog) {
        auto* fd = qobject_cast<QFileDialog*>(&dialog);
        if (!fd || file.isEmpty())
            return int(QDialog::Rejected);
        fd->selectFile(file);
        return int(QDialog::Accepted);
    });
}
