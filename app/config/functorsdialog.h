#pragma once

#include "twolistsdialog.h"

#include <QMap>
#include <QString>

class UserConfig;

// Chooses which functors the processing tool bar offers. Moves write into the functor map at once;
// Cancel and Escape return it to the snapshot taken at opening or at the last "Restore All".
class functorsdialog : public TwoListsDialog
{
    Q_OBJECT
public:
    explicit functorsdialog(QWidget *parent, UserConfig *config);

    void fillChosenList();

public slots:
    void closingOK() override;
    void reset() override;
    void left() override;
    void right() override;
    void reject() override;

private:
    UserConfig *m_config;
    QMap<QString, int> m_snapshot;
};
