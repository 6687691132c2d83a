#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AutoPaging;
class QVBoxLayout;
class ShowMoreFooter;

// A list page's cards in columns of equal width, with the "Loading more"
// footer under them while more remain. The page says how many columns its
// width allows (columnsFor); a change of columns lays the same cards again.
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
    void setPagedCards(bool shown, AutoPaging &paging, const std::function<QWidget *(int index)> &cardAt,
                       const QString &footerName, bool moreToCome = false);
    QList<QWidget *> cards() const;
    ShowMoreFooter *footer() const;

signals:
    // The same cards were laid in a new number of columns.
    void columnsChanged(int columns);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();
    void dropRows();

    QVBoxLayout *m_column;
    QList<QPointer<QWidget>> m_cards;
    QList<QWidget *> m_rows;
    QPointer<ShowMoreFooter> m_footer;
    QPointer<QWidget> m_page;
    Fill m_fill = Fill::Rows;
    int m_columns = 1;
    int m_twoColumnsFrom = kTwoColumnsFrom;
    int m_gap;
    bool m_footerTwoAcross = true;
    bool m_equalHeights = true;
};
