#pragma once

// The articles the assistant's price list proposes: a table of the server's
// own per trade, with names in Spanish and English and reference prices in
// soles and dollars. Nothing outside this table is ever proposed.

#include <QtGlobal>

#include <vector>

namespace standin::products {

struct TradeArticle {
    const char *es;
    const char *en;
    const char *categoryEs;
    const char *categoryEn;
    // Reference prices in cents: cost and sale in PEN, then in USD.
    qint64 costPen;
    qint64 salePen;
    qint64 costUsd;
    qint64 saleUsd;
    // Further folded words a "sin ..." / "no ..." in the brief may name.
    const char *tags = "";
};

struct Trade {
    const char *nameEs; // how the notes name the list
    const char *nameEn;
    // Folded (lower case, no accents) words that pick the trade, one set per language.
    const char *keywordsEs;
    const char *keywordsEn;
    std::vector<TradeArticle> articles;
};

// The trades, in the order their keywords are tried.
const std::vector<Trade> &catalogueTrades();
// The list for a business type no trade recognises.
const Trade &generalTrade();

} // namespace standin::products
