#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"
#include "ui/search_texts.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class LabelledAction;
class Session;

enum class BudgetSort { Recent, Name, Status, Outstanding };

// The book's quotes, or the ones filed in the archive: searched and sorted
// here, each a card with its figures and collection, with the moves of a
// quote's life (duplicate, reactivate, abandon, cancel, delete, archive) and
// its payments. The server does the bookkeeping of each move; the list asks
// first, sends one call and reloads.
class BudgetsScreen : public ListPage {
    Q_OBJECT
public:
    BudgetsScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen's Quote tile and the alerts open it.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The quotes whose name or customer holds the trimmed query, whatever the case, in that order.
    static QList<Budget> visibleOf(const QList<Budget> &budgets, const QString &query, BudgetSort sort);
    static int statusRank(const Budget &budget);
    static QString sortLabel(BudgetSort sort);
    // The action words of the sheet, in its order, for that quote.
    static QStringList actionWords(const Budget &budget);

    bool isArchivedView() const { return m_showArchived; }
    qint64 archivedCount() const { return m_archivedCount; }
    // While only the first quotes of a long list are read (the rest on the way).
    bool isReadingRest() const { return m_rest.isRunning(); }
    // The quotes the cards are of: the first ones while the rest is read, else visibleOf's.
    qsizetype visibleCount() const;
    const Budget &visibleAt(qsizetype index) const;
    // Where in m_budgets the quotes visibleOf() gives are, in its order;
    // texts: what the search looks in, names: the lower-cased names.
    static QList<qsizetype> orderOf(const QList<Budget> &budgets, SearchTexts &texts, SearchTexts &names,
                                    const QString &query, BudgetSort sort);
    // Every quote in the sort's order, and those of them the query finds, in that order.
    static QList<qsizetype> sortedOf(const QList<Budget> &budgets, SearchTexts &names, BudgetSort sort);
    const QList<qsizetype> &order() const;

    void load(bool quiet = false);
    void setArchivedView(bool archived);
    void setSort(BudgetSort sort);
    // Runs the sheet's action word on the quote; a word it does not know cancels.
    void runAction(const Budget &budget, const QString &word);
    // anchor: the control it drops down from on a wide window.
    void openActions(const Budget &budget, QWidget *anchor = nullptr);
    void askDelete(const Budget &budget);
    void openPayments(const Budget &budget);
    void newQuote();
    void openMore();

    // Quotes read at once from a long list, before the rest: the first cards
    // and a few pages more.
    static constexpr qsizetype kFirstRead = 60;

signals:
    // A load's first cards are on view (the whole list, or the first quotes
    // of a long one), or its failure.
    void shown();
    // A load's answer was applied in full (success or failure).
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupHeader();
    void retranslate();
    void refreshSortMenu();
    int cardCount() const override;
    // The list as it stands is the one on view: no query and the usual order.
    bool usualView() const;
    void applyWhole(Result<QList<Budget>> whole);
    void showFirst(const QList<Budget> &first);
    QWidget *cardAt(int index) override;
    // A quote's place in the loaded list, while the list is the whole one
    // (forgotten at every load); the first quotes' cards are made anew.
    qint64 cardKey(int index) const override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void searchEdited(const QString &text) override;
    void placeActions();
    QString bookCurrency() const;
    void openBuilder(std::optional<qint64> id, const QString &kind);
    void cancel(const Budget &budget);
    void reactivate(const Budget &budget);
    void abandon(const Budget &budget);
    void duplicate(const Budget &budget);
    void archive(const Budget &budget);
    void openMessages(const Budget &budget);

    ApiService &m_api;
    Session &m_session;
    std::optional<QList<Budget>> m_budgets;
    // The first quotes on view from a long answer's first bytes, before the
    // page (the count, the rest) is in.
    std::optional<QList<Budget>> m_first;
    bool m_showArchived = false;
    qint64 m_archivedCount = 0;
    BudgetSort m_sort = BudgetSort::Recent;
    // visibleOf over the three above, worked out once for each change of them:
    // the paging asks for the count several times a layout.
    mutable std::optional<QList<qsizetype>> m_order;
    // Every quote in the sort's order, kept while the list and the sort stay.
    mutable std::optional<QList<qsizetype>> m_sorted;
    mutable SearchTexts m_searchTexts, m_names;
    CallHandle m_load;
    // The whole list being read after its first quotes were shown, and how many it holds.
    CallHandle m_rest;
    qsizetype m_total = 0;

    QWidget *m_actions = nullptr;
    QWidget *m_actionsRow = nullptr;
    LabelledAction *m_archiveAction = nullptr;
    LabelledAction *m_servicesAction = nullptr;
    LabelledAction *m_expensesAction = nullptr;
    LabelledAction *m_moreAction = nullptr;
};
