#pragma once

#include "api/result.h"
#include "models/book.h"
#include "screens/books/book_query.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AccountAvatar;
class ApiService;
class AutoPaging;
class Button;
class ElidedText;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class SearchSortBar;
class Session;
class Spinner;
class TextLabel;

// The book chooser, home of a signed-in user: the session's books at once as
// painted covers on a grid of cards (favourites first), refreshed from the
// backend in the background; search from five books on, four orders, stars,
// a card that creates a book, and the account actions. Opening a book makes
// it the active one and pushes its home screen.
class IssuesToTrackScreen : public QWidget {
    Q_OBJECT
public:
    IssuesToTrackScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // Card columns for a grid of that width: one, two or three.
    static int columnsFor(int width);

    QString searchText() const { return m_searchText; }
    BookSort sort() const { return m_sort; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    // The session's books that match the search, in the chosen order.
    QList<IssueToTrack> matching() const;
    AutoPaging *paging() const { return m_paging; }

    // Reloads the books from the backend; a quiet refresh shows no error.
    // after runs once the answer was handled (not when the screen is gone).
    void refresh(bool quiet = false, std::function<void()> after = {});
    void setSort(BookSort sort);
    void open(const IssueToTrack &book);
    void toggleFavourite(const IssueToTrack &book);
    void create();
    void explain();
    void account();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *setupHeader();
    void setupList();
    void render();
    void renderHeader();
    void renderSearch();
    void renderCards();
    void renderGrid(const QList<IssueToTrack> &books, bool createCard, std::optional<qint64> active);
    void placeInColumn(QWidget *widget, Qt::Alignment alignment = {});
    Spinner *spinner();
    void setError(std::optional<QString> text);
    void onSearchEdited(const QString &text);
    void signOut();

    ApiService &m_api;
    Session &m_session;
    QString m_searchText;
    BookSort m_sort = BookSort::Name;
    bool m_busy = false;
    std::optional<QString> m_error;
    AutoPaging *m_paging = nullptr;
    int m_loudRefreshes = 0;
    bool m_refreshStarted = false;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QAbstractButton *m_accountChip = nullptr;
    QWidget *m_avatarRing = nullptr;
    AccountAvatar *m_avatar = nullptr;
    TextLabel *m_hello = nullptr;
    ElidedText *m_name = nullptr;
    QAbstractButton *m_help = nullptr;
    QAbstractButton *m_reload = nullptr;
    QAbstractButton *m_add = nullptr;
    TextLabel *m_count = nullptr;
    TextLabel *m_pick = nullptr;
    Spinner *m_spinner = nullptr;
    SearchSortBar *m_search = nullptr;
    QWidget *m_errorRow = nullptr;
    TextLabel *m_errorLine = nullptr;
    Button *m_retry = nullptr;
    QWidget *m_grid = nullptr;
    TextLabel *m_noMatch = nullptr;
    QWidget *m_footer = nullptr;
    // What the cards on the grid were built from.
    struct GridShown {
        QList<IssueToTrack> books;
        bool createCard = false;
        std::optional<qint64> active;
        bool operator==(const GridShown &) const = default;
    };
    std::optional<GridShown> m_gridShown;
};
