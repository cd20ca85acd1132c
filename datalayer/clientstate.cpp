/*
 * Holds the one ClientState that every screen shares, and the ordinary-user permission test.
 */
#include "datalayer/clientstate.h"

#include "datalayer/dialogtexts.h"

ClientState &Client()
{
    static ClientState state;
    return state;
}

bool IsOrdinaryUser(const QString &permission)
{
    return permission.trimmed() == kOrdinaryUser;
}

