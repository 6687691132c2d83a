#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AutoPaging;
class QVBoxLayout;
class ShowMoreFooter;

// A list page's cards in columns of equal width, with the "Loading more"
// footer under them while more remain. The page says how many columns its
// width allows (columnsFor); a change of columns lays the same cards again.
// The cards are the grid's own children whatever their place, in rows or in
// columns: a card that moves is never handed to another parent, which would
// style it again.
//
//   m_grid = new CardGrid(body->content());
//   body->contentLayout()->addWidget(m_grid);
//   // in render(): m_grid->setColumns(CardGrid::columnsFor(width()));
//   //              m_grid->setCards(cards, footerOrNull);
//   // or, for a list that grows as it scrolls:
//   //              m_grid->setPagedCards(shown, *m_paging, cardAt, QStringLiteral("salesFooter"));
class CardGrid : public QWidget {
    Q_OBJECT
public:
    // Rows: cards side by side in rows (card i in row i / n). Columns: card i
    // in column i mod n, each column stacked on its own, so a tall card
    // leaves no gap beside it.
    enum class Fill { Rows, Columns };

    static constexpr int kTwoColumnsFrom = 600;
    // Cards across for a page of that width: two from 600 on, one below.
    static int columnsFor(int width) { return width >= kTwoColumnsFrom ? 2 : 1; }

    explicit CardGrid(QWidget *parent = nullptr);

    // The gap between cards, across and down, and above the footer.
    void setSpacing(int gap);
    void setFill(Fill fill);
    // In Rows: whether the shorter card of a row stretches to the taller
    // one's height (the default) or keeps its own, at the top.
    void setEqualHeights(bool equal);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    // From now on the columns follow that widget's width by columnsFor, or
    // two from twoColumnsFrom on where a list has its own width for it (the
    // page's width, not the grid's, which is narrower by the margins).
    void followWidth(QWidget *page, int twoColumnsFrom = kTwoColumnsFrom);
    // Whether a paged list shows its footer also when two across (the
    // default); without, it grows as it scrolls with nothing under the cards.
    void setFooterWhenTwoAcross(bool shown) { m_footerTwoAcross = shown; }
    bool footerWhenTwoAcross() const { return m_footerTwoAcross; }

    // Replaces the cards and the footer (null: none); the grid takes them
    // and lets the old ones go once control is back in the event loop, so
    // a card may call this from its own signal.
    void setCards(const QList<QWidget *> &cards, ShowMoreFooter *footer = nullptr);
    // A paged list: while shown, the first paging.shownCount() cards, each
    // made by cardAt(index), and while more remain the "Loading more" footer
    // named footerName, after which the paging checks whether the view is
    // full yet; else no cards. moreToCome: the list is still arriving, so the
    // footer stays, without a count.
    // cardKey, when given, names the card at an index by a key (-1: none):
    // a card made for a key is kept, hidden while off the list, and shown
    // again for that key rather than made anew, so a search keystroke that
    // brings back cards already made costs no cards.
    void setPagedCards(bool shown, AutoPaging &paging, const std::function<QWidget *(int index)> &cardAt,
                       const QString &footerName, bool moreToCome = false,
                       const std::function<qint64(int index)> &cardKey = {});
    // What the keys named changed (a load, an answer, another language):
    // no card kept so far is shown again.
    void forgetCards();
    QList<QWidget *> cards() const;
    ShowMoreFooter *footer() const;

signals:
    // The same cards were laid in a new number of columns.
    void columnsChanged(int columns);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The cards kept by key beyond those on view, the least recently shown
    // going first.
    static constexpr int kKeptOffView = 60;

    QWidget *keptOrMade(int index, const std::function<QWidget *(int index)> &cardAt,
                        const std::function<qint64(int index)> &cardKey, QSet<qint64> &used);
    void setFooter(ShowMoreFooter *footer);
    void trimKept();
    QSet<const QWidget *> keptCards() const;
    void layOut();
    void clearLines();

    QVBoxLayout *m_column;
    QList<QPointer<QWidget>> m_cards;
    QList<QWidget *> m_fillers; // the empty cell beside an odd last card
    QHash<qint64, QPointer<QWidget>> m_kept;
    QHash<qint64, quint64> m_keptShown; // when each kept card was last asked for
    quint64 m_asks = 0;
    QPointer<ShowMoreFooter> m_footer;
    QPointer<QWidget> m_page;
    Fill m_fill = Fill::Rows;
    int m_columns = 1;
    int m_twoColumnsFrom = kTwoColumnsFrom;
    int m_gap;
    bool m_footerTwoAcross = true;
    bool m_equalHeights = true;
};
