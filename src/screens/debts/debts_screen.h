#pragma once

#include "api/result.h"
#include "models/debts.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"
#include "ui/search_texts.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
class SegmentedControl;
class Session;
class TextLabel;

enum class DebtSort { Recent, Due, Amount, Name };

// The book's debts: what others owe it and what it owes, with the two totals
// the server works out, a direction filter, a search with four orders, and a
// card per debt, ten at a time as the list scrolls (two columns from 720
// pixels). A card opens the debt's sheet, "Write down a debt" the new-debt
// sheet; when either changed something the list loads again.
class DebtsScreen : public ListPage {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 720;

    DebtsScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen opens it: pushed as a page, closing with nothing.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The debts kept by the direction ("" for all) and the search, in the
    // order: open before closed, then by the sort.
    static QList<Debt> matching(const QList<Debt> &debts, const QString &query, const QString &direction, DebtSort sort);
    static QString sortLabel(DebtSort sort);

    QList<Debt> debts() const { return m_debts; }
    QList<Debt> shown() const;
    Cents owedToUs() const { return m_owedToUs; }
    Cents owedByUs() const { return m_owedByUs; }
    DebtSort sort() const { return m_sort; }
    QString direction() const { return m_direction; }

    // Quiet keeps what is on view until the answer comes.
    void load(bool quiet = false);
    void setSort(DebtSort sort);
    void setDirection(const QString &direction);
    void open(const Debt &debt);
    void create();

signals:
    // A load's answer was applied (success or failure).
    void loaded();
    // Cards of a load are on view: those of a long list's first debts while
    // the rest is read, then the whole list's.
    void cardsShown();

protected:
    int cardCount() const override { return int(m_first ? m_first->size() : order().size()); }
    QWidget *cardAt(int index) override;
    // A card is its debt's place in the loaded list (none for the first
    // debts), until the list or the book's day changes.
    qint64 cardKey(int index) const override { return m_first ? -1 : order().at(index); }
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void searchEdited(const QString &text) override;

private:
    // Where in m_debts the debts after the search, the filter and the sort
    // are, worked out once per change rather than once per card; the debts
    // themselves stay where they are.
    const QList<qsizetype> &order() const;
    const Debt &visibleAt(qsizetype i) const { return m_first ? m_first->at(i) : m_debts.at(order().at(i)); }
    static QList<qsizetype> orderOf(const QList<Debt> &debts, SearchTexts &texts, const QString &query,
                                    const QString &direction, DebtSort sort);
    // The debts of a direction in the sort's order, and those of them the query finds, in that order.
    static QList<qsizetype> sortedOf(const QList<Debt> &debts, const QString &direction, DebtSort sort);
    void setupTotals();
    void setupFilter();
    void retranslate();
    void refreshSortMenu();
    void showFirst(const QList<Debt> &first);
    // A search, filter or sort needs the whole list: the first debts go.
    void dropFirst();
    void renderTotals();
    void renderEmpty();
    QString bookCurrency() const;

    ApiService &m_api;
    Session &m_session;
    QList<Debt> m_debts;
    mutable std::optional<QList<qsizetype>> m_order;
    // The whole list in the sort's order, for the direction chosen.
    mutable std::optional<QList<qsizetype>> m_sorted;
    mutable SearchTexts m_searchTexts;
    // The first debts on view while a long list's rest is read.
    std::optional<QList<Debt>> m_first;
    Cents m_owedToUs;
    Cents m_owedByUs;
    QDate m_cardsDay; // the book's day the cards kept say late or due by
    DebtSort m_sort = DebtSort::Recent;
    QString m_direction; // empty: all
    CallHandle m_load;

    TextLabel *m_toUsCaption = nullptr;
    TextLabel *m_toUs = nullptr;
    TextLabel *m_byUsCaption = nullptr;
    TextLabel *m_byUs = nullptr;
    SegmentedControl *m_filter = nullptr;
};
