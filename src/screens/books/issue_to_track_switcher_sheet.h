#pragma once

#include "api/result.h"
#include "models/book.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class AutoPaging;
class Button;
class IconButton;
class QScrollArea;
class QVBoxLayout;
class SearchSortBar;
class Session;
class Spinner;
class TextLabel;

// The bottom sheet in which the user changes the active book without leaving
// the home screen: the session's books in the session's order, the active one
// marked, search from five books on, a way to an administered book's
// settings, and a new book. It loads nothing when it opens.
class IssueToTrackSwitcherSheet : public QWidget {
    Q_OBJECT
public:
    // done(true) when the active book may have changed (a switch, a new book,
    // the way to a book's settings); done(false) when dismissed.
    static void show(ApiService &api, Session &session, QWidget *from, QObject *context,
                     std::function<void(bool changed)> done);

    QString searchText() const { return m_searchText; }
    std::optional<QString> error() const { return m_error; }
    // The session's books that match the search, unsorted.
    QList<IssueToTrack> matching() const;
    AutoPaging *paging() const { return m_paging; }

    void reload();
    void switchTo(const IssueToTrack &book);
    void configure(const IssueToTrack &book);
    void create();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    IssueToTrackSwitcherSheet(ApiService &api, Session &session);
    void render();
    void renderTiles();
    void setError(std::optional<QString> text);
    void close(bool changed);

    ApiService &m_api;
    Session &m_session;
    QString m_searchText;
    std::optional<QString> m_error;
    AutoPaging *m_paging;
    CallHandle m_reloadCall;

    TextLabel *m_title;
    IconButton *m_reload;
    Spinner *m_spinner;
    SearchSortBar *m_search;
    TextLabel *m_errorLine;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    TextLabel *m_noMatch;
    Button *m_create;
};
