#include "datalayer/clientstate.h"

#include "datalayer/dialogs.h"

ClientState &Client()
{
    static ClientState state;
    return state;
}

bool IsOrdinaryUser(const QString &permission)
{
    return permission.trimmed() == kOrdinaryUser;
}

bool SeniorMay(QWidget *owner, const QString &refusal)
{
    if (!IsOrdinaryUser(Client().currentPermission))
        return true;
    Dialogs::Notice(owner, refusal);
    return false;
}
