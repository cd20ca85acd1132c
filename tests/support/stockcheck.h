#pragma once
#include <QString>

#include <functional>

class Connection;

// The stock journal's invariant, checked the same way by every test that writes stock: for every
// lot, the sum of its 库存变动 lines equals its 剩余重量 (to the gram), and no line lacks a user
// or a kind. Fails the running test with the lots that disagree.
void ExpectStockJournalBalanced(Connection &conn);

// Gives every lot a test stored by a plain statement its 期初 line, as the upgrade does for the
// lots of an older file, so that the invariant speaks only of what the program did after.
void JournalStoredLots(Connection &conn);

// Runs work while the engine refuses every read of 库存管理 (the table renamed away for the
// time), as a lookup meets it on a damaged or locked book.
void WithStockUnreadable(Connection &conn, const std::function<void()> &work);
