#pragma once
#include <QString>

struct SaleFields;

// How the sales of a generated shop fall on its days.
enum class Spread {
    Daily,     // day by day, as a shop records them: a day's sales lie together in the file
    Scattered, // each sale on a day of its own choosing over the ten years
};

struct ShopSize {
    int sales;
    int lots;     // a fifth of the sales, at most 200,000
    int expenses; // a tenth of the sales each
    int ledger;
};

ShopSize ShopOfSales(int sales);

// A shop of ten years in a database file in the temporary folder, made once per size, spread
// and file format and reused by later runs; gives its path.
QString CachedShop(const ShopSize &size, Spread spread);

// The sale the benchmark makes at the counter: 0.5 kg of lot 101 (T000100) of the cached shop.
SaleFields BenchSale();
