/*
 * Builds the frame of a page that lists cards: a bar, an optional search row, a body with a card
 * grid, and an optional button floating over the corner. A page reports its data through
 * showList(), which sets the body's state and then draws the cards. Growth of the page limit and
 * changes of column count come back to renderCards() directly, without going through showList().
 * The grid asks for cards by index through cardAt() and cardKey().
 */
#include "ui/kit/list_page.h"

#include "l10n/locale_controller.h"
#include "ui/auto_paging.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ListPage::ListPage(const QString &name, const QString &emptyIcon, QWidget *parent) : QWidget(parent), m_name(name) {
    setAttribute(Qt::WA_StyledBackground, true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    m_outer->addWidget(m_appBar);

    m_body = new ListPageBody(name, emptyIcon, this);
    connect(m_body, &ListPageBody::retry, this, [this] { reload(false); });
    m_outer->addWidget(m_body, 1);

    m_grid = new CardGrid(m_body->content());
    m_grid->followWidth(this);
    m_body->contentLayout()->addWidget(m_grid);

    m_paging = new AutoPaging([this] { return cardCount(); }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &ListPage::renderCards);
    // Two across, the cards shown may no longer reach past the view; a list
    // whose footer shows in one column only gains or loses it.
    connect(m_grid, &CardGrid::columnsChanged, this, [this] {
        // A footer that does not show two across depends on the column count, so the cards are
        // rendered again; otherwise a footer already there only needs a check of whether the view
        // is filled.
        if (!m_grid->footerWhenTwoAcross())
            renderCards();
        else if (m_grid->footer())
            m_paging->scheduleFillCheck();
    });
    addRefreshKeys(this, [this] { reload(true); });
    // Connected before the page's own redraw on a change of language, so the
    // cards are made again in the new words.
    onLanguageChange(
        this, [this] { forgetCards(); }, false);
}

int ListPage::columns() const { return m_grid->columns(); }

// Goes directly below the bar, so of two rows inserted this way the later one stands on top. A
// search row outside the list is placed against the body and stays below them.
void ListPage::insertUnderBar(QWidget *row) { m_outer->insertWidget(m_outer->indexOf(m_appBar) + 1, row); }

void ListPage::addUnderList(QWidget *row) { m_outer->addWidget(row); }

SearchSortBar *ListPage::addSearch(const QString &objectName, SearchPlace place) {
    // In the list the search row belongs to the body's content and scrolls with the cards;
    // otherwise it belongs to the page and stays put above the body.
    const bool inList = place == SearchPlace::InList;
    m_searchRow = new QWidget(inList ? m_body->content() : this);
    auto *line = new QVBoxLayout(m_searchRow);
    // In the list, the list's gap stands above it and its sides are the list's.
    line->setContentsMargins(0, inList ? 0 : Metrics::kSpace4, 0, inList ? 0 : Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), m_searchRow);
    m_search->setObjectName(objectName);
    if (inList)
        m_search->setSideMargin(0);
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) { searchEdited(text); });
    line->addWidget(m_search);
    // Inserting at the index of the grid or the body pushes that one down, so the row lands
    // directly above it.
    if (inList)
        m_body->contentLayout()->insertWidget(m_body->contentLayout()->indexOf(m_grid), m_searchRow);
    else
        m_outer->insertWidget(m_outer->indexOf(m_body), m_searchRow);
    return m_search;
}

// The index just after the grid keeps a search row in the list above the empty state, so the query
// can still be changed when nothing matches.
void ListPage::showEmptyInList() { m_body->showEmptyInList(m_body->contentLayout()->indexOf(m_grid) + 1); }

Button *ListPage::addFab(const QString &objectName, const QString &iconName) {
    // The button belongs to no layout and starts without text: the caller sets the words, and
    // placeFab() measures and positions it on the next showList() or resize.
    m_fab = new Button(QString(), Button::Kind::Primary, this);
    m_fab->setObjectName(objectName);
    m_fab->setIconName(iconName);
    m_fab->setCompact(true);
    m_fab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keeps room at the end of the list, so the last card can be scrolled clear of the button.
    m_body->setBottomRoom(Metrics::kFabRoom);
    return m_fab;
}

QString ListPage::sortTooltip() { return tr2(QStringLiteral("Ordenar"), QStringLiteral("Sort")); }

void ListPage::setEmptyTexts(const QString &iconName, const QString &title, const QString &message) {
    EmptyState *state = m_body->emptyState();
    state->setIconName(iconName);
    state->setTitle(title);
    state->setMessage(message);
}

void ListPage::searchEdited(const QString &text) {
    // The query is trimmed and the paging reset before render(), so the redraw sees the new text
    // from the first page on. Blanks alone amount to an empty query.
    m_query = text.trimmed();
    startOver();
    render();
}

void ListPage::startOver() {
    m_paging->resetPaging();
    // Left at the end, the list would grow again at once.
    m_body->scrollArea()->verticalScrollBar()->setValue(0);
}

void ListPage::showList(bool loading, const std::optional<QString> &error, bool empty) {
    // The state has to be set first, because renderCards() reads it back from the body to tell
    // whether there are cards to show. The button comes last and is raised over the rest.
    m_body->showState(loading, error, empty);
    renderCards();
    placeFab();
}

// Gives the same key for each index, so by itself it tells no card from another.
qint64 ListPage::cardKey(int) const { return -1; }

void ListPage::forgetCards() { m_grid->forgetCards(); }

void ListPage::renderCards() {
    // Only the Content state counts as having cards; while loading, failed or empty, the grid is
    // told there are none to show.
    m_grid->setPagedCards(
        m_body->state() == ListPageBody::State::Content, *m_paging, [this](int i) { return cardAt(i); },
        m_name + QStringLiteral("Footer"), m_moreToCome, [this](int i) { return cardKey(i); });
}

void ListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void ListPage::placeFab() {
    if (!m_fab)
        return;
    // Measured anew each time, since the button's text may have changed. The width of 0 leaves the
    // hint's own width alone, and only the height is brought up to the minimum.
    const QSize size = m_fab->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
    m_fab->setFixedSize(size);
    // Measured from the bottom right corner: with a page of 400 by 800, a button of 120 by 56 and
    // a side of 16, it lands at 264, 728.
    m_fab->move(width() - size.width() - Metrics::kListSide, height() - size.height() - Metrics::kListSide);
    m_fab->raise();
}
