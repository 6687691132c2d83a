#include "ui/kit/card_grid.h"

#include "ui/auto_paging.h"
#include "ui/metrics.h"
#include "ui/show_more_footer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Equal shares of the width whatever the cards' own widths.
void cardGridShare(QWidget *cell) { cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy()); }

QHBoxLayout *cardGridLine(QWidget *row, int gap) {
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(gap);
    return line;
}

} // namespace

CardGrid::CardGrid(QWidget *parent) : QWidget(parent), m_gap(Metrics::kGridGap) {
    setObjectName(QStringLiteral("cardGrid"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(m_gap);
    m_column->setAlignment(Qt::AlignTop);
}

void CardGrid::setSpacing(int gap) {
    if (gap == m_gap)
        return;
    m_gap = gap;
    m_column->setSpacing(gap);
    layOut();
}

void CardGrid::setFill(Fill fill) {
    if (fill == m_fill)
        return;
    m_fill = fill;
    layOut();
}

void CardGrid::setEqualHeights(bool equal) {
    if (equal == m_equalHeights)
        return;
    m_equalHeights = equal;
    layOut();
}

void CardGrid::setColumns(int columns) {
    columns = qMax(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    layOut();
    emit columnsChanged(columns);
}

void CardGrid::followWidth(QWidget *page, int twoColumnsFrom) {
    if (m_page)
        m_page->removeEventFilter(this);
    m_page = page;
    m_twoColumnsFrom = twoColumnsFrom;
    if (!page)
        return;
    page->installEventFilter(this);
    setColumns(page->width() >= m_twoColumnsFrom ? 2 : 1);
}

bool CardGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_page && event->type() == QEvent::Resize)
        setColumns(m_page->width() >= m_twoColumnsFrom ? 2 : 1);
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> CardGrid::cards() const {
    QList<QWidget *> out;
    for (const QPointer<QWidget> &card : m_cards)
        if (card)
            out.append(card);
    return out;
}

ShowMoreFooter *CardGrid::footer() const { return m_footer; }

void CardGrid::setCards(const QList<QWidget *> &cards, ShowMoreFooter *footer) {
    setUpdatesEnabled(false);
    for (const QPointer<QWidget> &card : std::as_const(m_cards))
        if (card) {
            card->hide();
            card->deleteLater();
        }
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_cards.clear();
    for (QWidget *card : cards)
        m_cards.append(card);
    m_footer = footer;
    layOut();
    setUpdatesEnabled(true);
}

void CardGrid::setPagedCards(bool shown, AutoPaging &paging, const std::function<QWidget *(int index)> &cardAt,
                             const QString &footerName, bool moreToCome) {
    QList<QWidget *> cards;
    ShowMoreFooter *footer = nullptr;
    if (shown) {
        const int count = paging.shownCount();
        for (int i = 0; i < count; ++i)
            cards.append(cardAt(i));
        if ((paging.hasMore() || moreToCome) && (m_footerTwoAcross || m_columns == 1)) {
            footer = new ShowMoreFooter(count, moreToCome ? -1 : paging.pagedTotal(), this);
            footer->setObjectName(footerName);
        }
    }
    setCards(cards, footer);
    if (shown && paging.hasMore())
        paging.scheduleFillCheck();
}

void CardGrid::dropRows() {
    for (QWidget *row : std::as_const(m_rows)) {
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
}

void CardGrid::layOut() {
    // The cards move into the new rows before the old rows go, which would
    // take them along.
    QList<QWidget *> rows;
    const QList<QWidget *> shown = cards();
    if (m_fill == Fill::Columns && m_columns > 1) {
        auto *row = new QWidget(this);
        QHBoxLayout *line = cardGridLine(row, m_gap);
        QList<QVBoxLayout *> stacks;
        for (int c = 0; c < m_columns; ++c) {
            auto *stack = new QWidget(row);
            cardGridShare(stack);
            auto *column = new QVBoxLayout(stack);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(m_gap);
            column->setAlignment(Qt::AlignTop);
            line->addWidget(stack, 1, Qt::AlignTop);
            stacks.append(column);
        }
        for (int i = 0; i < shown.size(); ++i) {
            stacks.at(i % m_columns)->addWidget(shown.at(i));
            shown.at(i)->show();
        }
        rows.append(row);
    } else {
        const Qt::Alignment align = m_equalHeights ? Qt::Alignment() : Qt::AlignTop;
        for (int i = 0; i < shown.size(); i += m_columns) {
            auto *row = new QWidget(this);
            QHBoxLayout *line = cardGridLine(row, m_gap);
            for (int c = 0; c < m_columns; ++c) {
                // An odd last card keeps its share, beside an empty one.
                QWidget *cell = i + c < shown.size() ? shown.at(i + c) : new QWidget(row);
                cardGridShare(cell);
                line->addWidget(cell, 1, align);
                cell->show();
            }
            rows.append(row);
        }
    }
    dropRows();
    m_rows = rows;
    // Shown now rather than at the next turn of the event loop, so the
    // cards count as on view as soon as they are laid.
    for (QWidget *row : std::as_const(m_rows)) {
        m_column->addWidget(row);
        row->show();
    }
    if (m_footer) {
        m_column->addWidget(m_footer);
        m_footer->show();
    }
}
