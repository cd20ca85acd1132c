#include "datalayer/listorder.h"

#include <QString>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace {
// A number as bits whose unsigned order is the numbers' order (zero has one sign).
uint64_t orderedBits(double value)
{
    uint64_t bits;
    const double v = value == 0 ? 0.0 : value;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}

uint64_t hashOf(QByteArrayView utf8)
{
    return std::hash<std::string_view>{}(std::string_view(utf8.data(), size_t(utf8.size())));
}
} // namespace

// A radix sort of the bits, least significant digit first: each pass keeps the order of the one
// before, so rows of one value stay in their order, and a million rows take a few passes over
// memory instead of twenty rounds of comparisons.
std::vector<int> NumberOrder(const std::vector<double> &numbers, const std::vector<uint8_t> &nulls, bool descending)
{
    struct Item {
        uint64_t bits;
        int row;
    };
    std::vector<Item> items, spare;
    std::vector<int> nullRows;
    items.reserve(numbers.size());
    for (size_t r = 0; r < numbers.size(); ++r) {
        if (nulls[r])
            nullRows.push_back(int(r));
        else
            items.push_back({descending ? ~orderedBits(numbers[r]) : orderedBits(numbers[r]), int(r)});
    }
    spare.resize(items.size());
    constexpr int kDigit = 16;
    std::vector<size_t> start(size_t(1) << kDigit);
    for (int shift = 0; shift < 64; shift += kDigit) {
        std::fill(start.begin(), start.end(), 0);
        for (const Item &item : items)
            ++start[(item.bits >> shift) & (start.size() - 1)];
        if (std::find(start.begin(), start.end(), items.size()) != start.end())
            continue; // every row has the same digit here
        size_t sum = 0;
        for (size_t &s : start)
            sum += std::exchange(s, sum);
        for (const Item &item : items)
            spare[start[(item.bits >> shift) & (start.size() - 1)]++] = item;
        items.swap(spare);
    }
    std::vector<int> order;
    order.reserve(numbers.size());
    if (!descending)
        order.insert(order.end(), nullRows.begin(), nullRows.end());
    for (const Item &item : items)
        order.push_back(item.row);
    if (descending)
        order.insert(order.end(), nullRows.begin(), nullRows.end());
    return order;
}

void TextOrder::Set(int row, QByteArrayView utf8)
{
    m_rank[size_t(row)] = utf8.data() ? distinct(utf8) : -1;
}

void TextOrder::Remove(int row)
{
    m_rank.erase(m_rank.begin() + row);
}

// A column holds few distinct texts among many rows: each row finds its text in a table
// addressed by the text's hash, without copying it.
int TextOrder::distinct(QByteArrayView utf8)
{
    if (m_last >= 0 && QByteArrayView(m_texts[size_t(m_last)]) == utf8)
        return m_last;
    if (m_slots.empty() || 2 * (m_texts.size() + 1) > m_slots.size())
        grow();
    const uint64_t hash = hashOf(utf8);
    const size_t mask = m_slots.size() - 1;
    for (size_t s = size_t(hash) & mask;; s = (s + 1) & mask) {
        const int at = m_slots[s];
        if (at < 0) {
            m_slots[s] = int(m_texts.size());
            m_texts.emplace_back(utf8.data(), utf8.size());
            m_hashes.push_back(hash);
            return m_last = m_slots[s];
        }
        if (m_hashes[size_t(at)] == hash && QByteArrayView(m_texts[size_t(at)]) == utf8)
            return m_last = at;
    }
}

void TextOrder::grow()
{
    m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), -1);
    const size_t mask = m_slots.size() - 1;
    for (size_t t = 0; t < m_texts.size(); ++t) {
        size_t s = size_t(m_hashes[t]) & mask;
        while (m_slots[s] >= 0)
            s = (s + 1) & mask;
        m_slots[s] = int(t);
    }
}

std::vector<int> TextOrder::Sorted(bool descending) const
{
    // Each distinct text is encoded once; texts alike but for case share a place.
    QStringEncoder gbk("GBK");
    std::vector<QByteArray> keys;
    keys.reserve(m_texts.size());
    for (const QByteArray &text : m_texts)
        keys.push_back(gbk.encode(QString::fromUtf8(text).toLower()));
    std::vector<int> byKey(keys.size());
    for (size_t k = 0; k < byKey.size(); ++k)
        byKey[k] = int(k);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> place(keys.size());
    for (size_t k = 0; k < byKey.size(); ++k)
        place[size_t(byKey[k])] =
            k && keys[size_t(byKey[k])] == keys[size_t(byKey[k - 1])] ? place[size_t(byKey[k - 1])] : int(k);
    // A counting sort over the places keeps the rows of one place in their order; the NULLs
    // form a bucket of their own.
    const int places = int(keys.size());
    auto bucket = [&](int rank) {
        if (rank < 0)
            return descending ? places : 0;
        const int v = place[size_t(rank)];
        return descending ? places - 1 - v : v + 1;
    };
    std::vector<int> start(size_t(places) + 2, 0);
    for (int rank : m_rank)
        ++start[size_t(bucket(rank)) + 1];
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<int> order(m_rank.size());
    for (int r = 0; r < int(m_rank.size()); ++r)
        order[size_t(start[size_t(bucket(m_rank[size_t(r)]))]++)] = r;
    return order;
}
