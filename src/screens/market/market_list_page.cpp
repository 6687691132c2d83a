/*
 * Trims search words to an optional and brackets a load: startLoading() shows a loud one, settle()
 * ends either kind, redraws and emits loaded().
 */
#include "screens/market/market_list_page.h"

#include "ui/search_sort_bar.h"

std::optional<QString> MarketListPage::wordsOf(const SearchSortBar *search) {
    const QString text = search->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void MarketListPage::startLoading(bool quiet) {
    if (quiet)
        return;
    setLoading(true);
    render();
}

void MarketListPage::settle() {
    setLoading(false);
    render();
    emit loaded();
}
