#include "screens/market/market_list_page.h"

#include "ui/search_sort_bar.h"

std::optional<QString> MarketListPage::wordsOf(const SearchSortBar *search) {
    const QString text = search->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void MarketListPage::startLoading(bool quiet) {
    if (quiet)
        return;
    m_loading = true;
    render();
}

void MarketListPage::settle() {
    m_loading = false;
    render();
    emit loaded();
}
