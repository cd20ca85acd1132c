#pragma once
#include "datalayer/connection.h"
#include "tests/postgres/sharedfile.h"
#include "tests/support/enginebook.h"

#include <memory>

// One book on either engine that several counters open at once; conn() is the first counter.
class CounterBook : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            m_first = OpenCounter();
    }
    void TearDown() override { m_first.reset(); }

    // Another counter's connection to the book, open.
    std::unique_ptr<Connection> OpenCounter() const
    {
        auto conn = AnotherConnection();
        OpenSharedBook(*conn);
        return conn;
    }
    Connection &conn() { return *m_first; }
    // The book as a counter process is given it: the file's path or the server's connection string.
    QString Book() const { return OnServer() ? server : folder.DatabasePath(); }

private:
    std::unique_ptr<Connection> m_first;
};
