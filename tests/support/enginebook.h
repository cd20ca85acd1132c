#pragma once
#include "tests/support/testfolder.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class Connection;

// The two engines a book can live on.
enum class Backend { File, Server };

// A test that runs once on each engine: on a fresh encrypted file in a program folder of its
// own, and on an empty book (database) on the test program's PostgreSQL server, started on
// loopback with the first test that needs it. Without PostgreSQL on the machine the server
// half is skipped; a server that is installed but fails to start fails the test.
class OnBothEngines : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    bool OnServer() const { return GetParam() == Backend::Server; }
    // Points a connection at the test's book.
    void Attach(Connection &conn) const;
    // A second connection to the same book, as another counter or window has.
    std::unique_ptr<Connection> AnotherConnection() const;
    // The port the server listens on, for a link proxy in front of it.
    static int ServerPort();
    // Restarts the server under every book (each session ends); false when it did not come back.
    static bool RestartServer();

    TestFolder folder;
    QString server; // the book's libpq connection string on the server
};

std::string BackendName(const ::testing::TestParamInfo<Backend> &info);

#define RUN_ON_BOTH_ENGINES(Fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(Backend::File, Backend::Server), BackendName)
