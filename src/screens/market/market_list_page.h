#pragma once

#include "api/error_text.h"
#include "api/result.h"
#include "ui/kit/list_page.h"

#include <QString>

#include <optional>

// The marketplace's lists (the shops near by, one shop's price list): a list
// page that asks the server with the words typed in its search and shows
// whichever answer came last; loads are never cancelled.
class MarketListPage : public ListPage {
    Q_OBJECT
signals:
    // A load's answer was applied (success or failure).
    void loaded();

protected:
    using ListPage::ListPage;

    // The words typed in search, none when it is blank.
    static std::optional<QString> wordsOf(const SearchSortBar *search);
    // A loud load gives the list to the spinner; a quiet one keeps it on view.
    void startLoading(bool quiet);
    // A success replaces what into holds and shows the list from its top; a
    // failure keeps what is on view under the error's words. Either way the
    // loading ends and the page is drawn.
    template <typename T, typename Into> void answered(Result<T> &answer, Into &into) {
        if (answer.ok()) {
            into = std::move(answer.value());
            setError(std::nullopt);
            startOver();
        } else {
            setError(errorText(answer.error()));
        }
        settle();
    }
    // The loading ends without asking (nothing to ask for).
    void settle();
};
