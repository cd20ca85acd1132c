#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

// The order a title click gives a number column's rows: by value, rows of one value in their
// order, NULLs first ascending and last descending.
std::vector<int> NumberOrder(const std::vector<double> &numbers, const std::vector<uint8_t> &nulls, bool descending);

// The order a title click gives a text column's rows: by the GBK bytes of the lower-cased text
// (pinyin for the common characters), texts alike but for case together, rows of one text in
// their order, NULLs first ascending and last descending. Rows are given their text in any order
// as the engine hands them over; only each distinct text is kept.
class TextOrder {
public:
    explicit TextOrder(int rows) : m_rank(size_t(rows), -1) {}
    int Rows() const { return int(m_rank.size()); }
    // A row's text (UTF-8; a view with no data is NULL), first or changed; or the row left.
    void Set(int row, QByteArrayView utf8);
    void Remove(int row);
    // The rows' numbers in the sorted order.
    std::vector<int> Sorted(bool descending) const;

private:
    int distinct(QByteArrayView utf8);
    void grow();

    std::vector<int> m_rank; // per row: its distinct text, -1 for NULL
    std::vector<QByteArray> m_texts;
    std::vector<uint64_t> m_hashes;
    std::vector<int> m_slots; // open addressing over m_texts, -1 empty
    int m_last = -1;          // the text found last: rows of one text often come together
};
