#pragma once

class Connection;
class PgConnection;

// Puts the server's engine behind Connection::SetServer. Called once by the program's start
// (and by tests) before a connection to a server opens.
void InstallServerEngine();

// The libpq connection behind a connection to a server, for PostgreSQL text with parameters;
// opened first when it was closed (so it holds the book's shared lock). nullptr on the file.
PgConnection *ServerConnectionOf(Connection &conn);
