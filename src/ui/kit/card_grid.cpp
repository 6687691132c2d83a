#include "ui/kit/card_grid.h"

#include "ui/auto_paging.h"
#include "ui/metrics.h"
#include "ui/show_more_footer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Equal shares of the width whatever the cards' own widths.
void cardGridShare(QWidget *cell) { cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy()); }

// Cards in columns, card i in column i mod n, each column stacked on its own
// at the cards' own heights. The cards stay the grid's children where they
// are laid: a column that were a widget would take them as its own, and a
// card handed to another parent is styled again, subtree and all, which on
// a search keystroke cost more than the rest of it.
class CardColumns : public QLayout {
public:
    CardColumns(int columns, int gap) : m_columns(qMax(1, columns)), m_gap(gap) { setContentsMargins(0, 0, 0, 0); }
    ~CardColumns() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        int width = 0;
        for (const QLayoutItem *item : m_items)
            width = qMax(width, item->sizeHint().width());
        const int across = width * m_columns + m_gap * (m_columns - 1);
        return {across, heightForWidth(across)};
    }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // The height the columns take at that width; with apply, each card is put there.
    int place(const QRect &rect, bool apply) const {
        const int room = qMax(0, rect.width() - m_gap * (m_columns - 1));
        QList<int> tops(m_columns, rect.y());
        int index = 0;
        for (QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            const int c = index++ % m_columns;
            // Equal shares, the odd pixels spread as a row of stretches spreads them.
            const int left = room * c / m_columns, right = room * (c + 1) / m_columns;
            const int width = qMin(right - left, item->maximumSize().width());
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            const int clamped = qBound(item->minimumSize().height(), height, item->maximumSize().height());
            if (apply)
                item->setGeometry(QRect(rect.x() + left + m_gap * c, tops[c], width, clamped));
            tops[c] += clamped + m_gap;
        }
        int bottom = rect.y();
        for (const int top : tops)
            bottom = qMax(bottom, top - m_gap);
        return bottom - rect.y();
    }

    QList<QLayoutItem *> m_items;
    int m_columns;
    int m_gap;
};

QHBoxLayout *cardGridLine(int gap) {
    auto *line = new QHBoxLayout;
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
    if (cards == this->cards()) {
        // The same cards in the same places: nothing is laid again.
        setFooter(footer);
        return;
    }
    setUpdatesEnabled(false);
    const QSet<QWidget *> next(cards.cbegin(), cards.cend());
    const QSet<const QWidget *> kept = keptCards();
    for (const QPointer<QWidget> &card : std::as_const(m_cards))
        if (card && !next.contains(card)) {
            card->hide();
            if (!kept.contains(card))
                card->deleteLater();
        }
    if (m_footer && m_footer != footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_cards.clear();
    for (QWidget *card : cards)
        m_cards.append(card);
    m_footer = footer;
    layOut();
    trimKept();
    setUpdatesEnabled(true);
}

void CardGrid::setFooter(ShowMoreFooter *footer) {
    if (footer == m_footer)
        return;
    if (m_footer) {
        m_column->removeWidget(m_footer);
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        m_column->addWidget(footer);
        footer->show();
    }
}

QWidget *CardGrid::keptOrMade(int index, const std::function<QWidget *(int index)> &cardAt,
                              const std::function<qint64(int index)> &cardKey, QSet<qint64> &used) {
    const qint64 key = cardKey ? cardKey(index) : -1;
    // A key met twice in one list names no card: each place gets its own.
    if (key < 0 || used.contains(key))
        return cardAt(index);
    used.insert(key);
    m_keptShown[key] = ++m_asks;
    if (QWidget *kept = m_kept.value(key))
        return kept;
    QWidget *card = cardAt(index);
    m_kept.insert(key, card);
    return card;
}

QSet<const QWidget *> CardGrid::keptCards() const {
    QSet<const QWidget *> out;
    for (const QPointer<QWidget> &card : m_kept)
        if (card)
            out.insert(card);
    return out;
}

void CardGrid::trimKept() {
    if (m_kept.size() <= m_cards.size() + kKeptOffView)
        return;
    QList<std::pair<quint64, qint64>> offView; // (last asked, key)
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        if (!it.value() || it.value()->isHidden())
            offView.append({m_keptShown.value(it.key()), it.key()});
    std::sort(offView.begin(), offView.end());
    for (qsizetype i = 0; i < offView.size() - kKeptOffView; ++i) {
        const qint64 key = offView.at(i).second;
        if (QWidget *card = m_kept.take(key))
            card->deleteLater();
        m_keptShown.remove(key);
    }
}

void CardGrid::forgetCards() {
    const QList<QWidget *> shown = cards();
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        if (it.value() && !shown.contains(it.value()))
            it.value()->deleteLater();
    // Those on view go at the next setCards, as any card made without a key.
    m_kept.clear();
    m_keptShown.clear();
}

void CardGrid::setPagedCards(bool shown, AutoPaging &paging, const std::function<QWidget *(int index)> &cardAt,
                             const QString &footerName, bool moreToCome, const std::function<qint64(int index)> &cardKey) {
    QList<QWidget *> cards;
    ShowMoreFooter *footer = nullptr;
    if (shown) {
        const int count = paging.shownCount();
        QSet<qint64> used;
        for (int i = 0; i < count; ++i)
            cards.append(keptOrMade(i, cardAt, cardKey, used));
        if ((paging.hasMore() || moreToCome) && (m_footerTwoAcross || m_columns == 1)) {
            const int total = moreToCome ? -1 : paging.pagedTotal();
            if (m_footer && m_footer->objectName() == footerName) {
                footer = m_footer;
                footer->setCount(count, total);
            } else {
                footer = new ShowMoreFooter(count, total, this);
                footer->setObjectName(footerName);
            }
        }
    }
    setCards(cards, footer);
    if (shown && paging.hasMore())
        paging.scheduleFillCheck();
}

void CardGrid::clearLines() {
    // The lines go, with the places they gave; the cards stay the grid's.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QLayout *line = item->layout())
            delete line;
        else
            delete item;
    }
    for (QWidget *filler : std::as_const(m_fillers)) {
        filler->hide();
        filler->deleteLater();
    }
    m_fillers.clear();
}

void CardGrid::layOut() {
    clearLines();
    const QList<QWidget *> shown = cards();
    if (m_fill == Fill::Columns && m_columns > 1) {
        auto *columns = new CardColumns(m_columns, m_gap);
        m_column->addLayout(columns);
        for (QWidget *card : shown)
            columns->addWidget(card);
    } else {
        const Qt::Alignment align = m_equalHeights ? Qt::Alignment() : Qt::AlignTop;
        for (int i = 0; i < shown.size(); i += m_columns) {
            QHBoxLayout *line = cardGridLine(m_gap);
            m_column->addLayout(line);
            for (int c = 0; c < m_columns; ++c) {
                // An odd last card keeps its share, beside an empty one.
                QWidget *cell = i + c < shown.size() ? shown.at(i + c) : m_fillers.emplace_back(new QWidget(this));
                cardGridShare(cell);
                line->addWidget(cell, 1, align);
            }
        }
    }
    // Shown now rather than at the next turn of the event loop, so the
    // cards count as on view as soon as they are laid.
    for (QWidget *card : shown)
        card->show();
    for (QWidget *filler : std::as_const(m_fillers))
        filler->show();
    if (m_footer) {
        m_column->addWidget(m_footer);
        m_footer->show();
    }
}
