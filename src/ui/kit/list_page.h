#pragma once

#include "ui/search_sort_bar.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppBar;
class AutoPaging;
class Button;
class CardGrid;
class ListPageBody;
class QVBoxLayout;

// What every list of an area is built on (products, customers, categories,
// sales, quotes, debts, events, the marketplace): the top bar, an optional search row, the body (the spinner,
// the error with Retry, the empty state or the list), the cards in a grid that
// follows the page's width and grows as it scrolls, and an optional floating
// button in the bottom right corner. An area states only what is its own: its
// cards, its sorts, its empty texts and how it loads.
//
//   ProductsScreen::ProductsScreen(...) : ListPage(QStringLiteral("products"), QStringLiteral("inventory_2")) {
//       setObjectName(QStringLiteral("productsScreen"));
//       addSearch(QStringLiteral("productSearch"));
//       addFab(QStringLiteral("newProduct"), QStringLiteral("add"));
//       connect(fab(), &QPushButton::clicked, this, [this] { openEditor(); });
//       load();
//   }
//   int cardCount() const override { return int(m_shown.size()); }
//   QWidget *cardAt(int i) override { return card(m_shown.at(i)); }
//   void reload(bool quiet) override { load(quiet); }
//   void render() override {
//       setEmptyTexts(QStringLiteral("inventory_2"), tr2("Aún no hay productos", "No products yet"));
//       showList(isLoading(), error(), m_shown.isEmpty());
//   }
class ListPage : public QWidget {
    Q_OBJECT
public:
    AppBar *appBar() const { return m_appBar; }
    // Null unless the page has a search row.
    SearchSortBar *searchBar() const { return m_search; }
    ListPageBody *listBody() const { return m_body; }
    CardGrid *grid() const { return m_grid; }
    AutoPaging *paging() const { return m_paging; }
    // Null unless the page has a floating button.
    Button *fab() const { return m_fab; }
    // The trimmed search text the list is drawn for.
    QString query() const { return m_query; }
    int columns() const;
    // Whether a load is under way, and what the last one failed with: the
    // page hands over each load's start and answer, and draws from these.
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

protected:
    // name prefixes the object names of the parts: nameBody, nameRetry,
    // nameEmpty, nameScroll, nameFooter and the others of ListPageBody.
    ListPage(const QString &name, const QString &emptyIcon, QWidget *parent = nullptr);

    // A row of its own between the top bar and the search row.
    void insertUnderBar(QWidget *row);
    // A row of its own under the list (a bar of actions), outside its scroll.
    void addUnderList(QWidget *row);
    // Where the search row stands: under the bar, or at the top of the
    // scrolling list, where rows of the list's own may go above it.
    enum class SearchPlace { UnderBar, InList };
    // The search row; its edits reach searchEdited().
    SearchSortBar *addSearch(const QString &objectName, SearchPlace place = SearchPlace::UnderBar);
    QWidget *searchRow() const { return m_searchRow; }
    // The compact primary button floating over the bottom right corner, with
    // room kept under the last card so it never covers it.
    Button *addFab(const QString &objectName, const QString &iconName);

    // The sorts the search row's menu offers, the current one checked.
    template <typename T>
    void showSorts(const QList<T> &sorts, const T &current, QString (*label)(T), std::function<void(T)> pick) {
        m_search->setSort<T>(
            sorts, current, [label](const T &s) { return label(s); }, [pick](const T &s) { pick(s); }, sortTooltip());
    }
    // The empty state's icon and words (for an empty list or for no match).
    // In the list, it stands under the cards' place, the rows above them
    // (its figures, an in-list search) on view with it.
    void showEmptyInList();
    void setEmptyTexts(const QString &iconName, const QString &title, const QString &message = {});

    // How many cards the list holds after its search, sort and filters, and
    // the card at an index; cards are made only as the list grows.
    virtual int cardCount() const = 0;
    virtual QWidget *cardAt(int index) = 0;
    // A key naming the card at an index for as long as what it shows stays
    // the same (its record's place in the loaded list, say), so a card
    // already made for it is shown again rather than made anew: a search
    // keystroke then makes only the cards it brings that were not made yet.
    // -1 (the default): the card is made anew each time. A page whose keys
    // stop naming the same cards (a load, an answer, a busy card) calls
    // forgetCards(); another language forgets them of itself.
    virtual qint64 cardKey(int index) const;
    void forgetCards();
    // Retry after a failed load (loud), and F5 or Ctrl+R (quiet).
    virtual void reload(bool quiet) = 0;
    // Draws the page from its members; ends with showList().
    virtual void render() = 0;
    // Every edit of the search text. By default the query is kept, the list
    // starts over at its top, and the page is drawn again.
    virtual void searchEdited(const QString &text);

    void setLoading(bool loading) { m_loading = loading; }
    void setError(std::optional<QString> error) { m_error = std::move(error); }

    // The body's state, first match wins (spinner, error, empty state, list),
    // then the cards and the floating button's place.
    void showList(bool loading, const std::optional<QString> &error, bool empty);
    // The first page of cards, scrolled to the top: after a new load, search or sort.
    void startOver();
    void setQuery(const QString &query) { m_query = query; }
    // The cards again, the body's state as it is (a stock step, a page more).
    void renderCards();
    // While only the first records of a long list are in (ApiService's
    // list head): the footer says more is coming, without a count.
    void setMoreToCome(bool more) { m_moreToCome = more; }

    void resizeEvent(QResizeEvent *event) override;

private:
    static QString sortTooltip();
    void placeFab();

    QVBoxLayout *m_outer;
    AppBar *m_appBar;
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    ListPageBody *m_body;
    CardGrid *m_grid;
    AutoPaging *m_paging;
    Button *m_fab = nullptr;
    QString m_name;
    QString m_query;
    bool m_moreToCome = false;
    // A list is loaded as it opens.
    bool m_loading = true;
    std::optional<QString> m_error;
};
