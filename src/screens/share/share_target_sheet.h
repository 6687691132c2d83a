#pragma once

#include "api/result.h"
#include "models/book.h"
#include "models/ledger.h"
#include "shell/shared_intake.h"

#include <QList>
#include <QWidget>

#include <optional>

class ApiService;
class AutoPaging;
class DividerLine;
class ListRow;
class Navigator;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class SearchSortBar;
class Session;
class TextLabel;

// The sheet that asks where a shared file or text goes: the book (when the
// user has two or more), an optional category of that book, and income, an
// expense, or the assistant's reading. It closes with a ShareAnswer, or with
// nothing when dismissed.
class ShareTargetSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchAbove = 8; // books before the search field shows
    static constexpr int kBookListHeight = 232;

    ShareTargetSheet(ApiService &api, Session &session, bool isText, QWidget *parent = nullptr);

    // Opens the sheet over navigator and returns it; done hears the answer.
    static QWidget *ask(ApiService &api, Session &session, Navigator *navigator, bool isText, QObject *context,
                        SharedIntake::AskDone done);

    std::optional<qint64> chosenIssueToTrackId() const { return m_chosenIssueToTrackId; }
    std::optional<qint64> chosenCategoryId() const { return m_chosenCategoryId; }
    const QList<Category> &loadedCategories() const { return m_loadedCategories; }
    bool isLoadingCategories() const { return m_loadingCategories; }
    // The session's books that match the search, the active one first.
    QList<IssueToTrack> matching() const;
    AutoPaging *paging() const { return m_paging; }

    void chooseBook(qint64 id);
    // Chooses the category, or clears the choice when it is the chosen one.
    void toggleCategory(qint64 id);
    void answer(TxnType type, bool useAssistant);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void categoriesLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();
    void renderBooks();
    void renderCategories();
    void loadCategories();

    ApiService &m_api;
    Session &m_session;
    bool m_isText;
    QString m_query;
    std::optional<qint64> m_chosenIssueToTrackId;
    std::optional<qint64> m_chosenCategoryId;
    QList<Category> m_loadedCategories;
    bool m_loadingCategories = true;
    AutoPaging *m_paging = nullptr;
    CallHandle m_categoriesCall;

    TextLabel *m_title = nullptr;
    TextLabel *m_line = nullptr;
    QWidget *m_bookSection = nullptr;
    TextLabel *m_bookLabel = nullptr;
    SearchSortBar *m_search = nullptr;
    QScrollArea *m_bookScroll = nullptr;
    QWidget *m_bookList = nullptr;
    QVBoxLayout *m_bookRows = nullptr;
    QWidget *m_categorySection = nullptr;
    TextLabel *m_categoryLabel = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    ListRow *m_assistant = nullptr;
    ListRow *m_income = nullptr;
    ListRow *m_expense = nullptr;
};
