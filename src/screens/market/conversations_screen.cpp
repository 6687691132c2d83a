/*
 * Keeps the full fetched list of conversations apart from the list on show. load() replaces the
 * full list, render() filters and sorts it into the shown one, and cardAt() builds each card from
 * the shown one by index. Typing a search or choosing a sort therefore only runs render() again,
 * with no call to the server. Closing an opened thread starts a fresh load.
 */
#include "screens/market/conversations_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/market/chat_screen.h"
#include "screens/market/conversation_status.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order in which the sorts are handed to the bar. A new InboxSort also needs a label in
// sortLabel() and a case in matching(), where without one the list would keep the server's order.
const QList<InboxSort> kInboxSorts{InboxSort::Unread, InboxSort::Recent, InboxSort::Oldest, InboxSort::Highest};

// A thread without a last message counts as the start of 1970, so it comes last among the newest
// and first among the oldest.
QDateTime inboxMoment(const Conversation &c) {
    return c.lastAt.value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

struct InboxKind {
    QString icon;
    QString label;
    ColorRole role;
};

InboxKind inboxKind(const QString &kind) {
    if (kind == u"purchase")
        return {QStringLiteral("shopping_bag"), tr2("Compra tuya", "Your purchase"), ColorRole::AccentBlue};
    if (kind == u"quote")
        return {QStringLiteral("request_quote"), tr2("Cotización", "Quote"), ColorRole::AccentCyan};
    // Any kind other than the two above gets the customer order's look, an unknown word included.
    return {QStringLiteral("storefront"), tr2("Pedido de un cliente", "Customer order"), ColorRole::AccentOrange};
}

} // namespace

// The opener holds references, so the service and the session must outlive it. The currency is
// read when the screen is opened, not when the opener is made. Without a navigator above the home
// widget nothing is pushed and the result callback is not called.
HomeRoutes::Opener ConversationsScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new ConversationsScreen(api, session.currencyCode()), context, std::move(done));
    };
}

QString ConversationsScreen::sortLabel(InboxSort sort) {
    switch (sort) {
    case InboxSort::Unread: return tr2("Sin responder primero", "Unanswered first");
    case InboxSort::Recent: return tr2("Más recientes", "Newest first");
    case InboxSort::Oldest: return tr2("Más antiguos", "Oldest first");
    case InboxSort::Highest: return tr2("Mayor monto", "Largest amount");
    }
    return {};
}

QList<Conversation> ConversationsScreen::matching(const QList<Conversation> &conversations, const QString &query,
                                                  InboxSort sort) {
    // An empty query keeps every conversation. The subtitle is searched as the server's word, not
    // as the card's: "pend" finds an order whose card reads "To review".
    const QString q = query.trimmed().toLower();
    QList<Conversation> out;
    for (const Conversation &c : conversations)
        if (q.isEmpty() || c.title.toLower().contains(q) || c.subtitle.value_or(QString()).toLower().contains(q))
            out.append(c);
    auto latest = [](const Conversation &a, const Conversation &b) { return inboxMoment(a) > inboxMoment(b); };
    switch (sort) {
    case InboxSort::Unread:
        // Only having unread messages counts, not how many: a thread with 1 unread from today
        // comes before one with 5 from yesterday. Within each of the two groups the newest comes
        // first.
        std::stable_sort(out.begin(), out.end(), [&](const Conversation &a, const Conversation &b) {
            if ((a.unread > 0) != (b.unread > 0))
                return a.unread > 0;
            return latest(a, b);
        });
        break;
    case InboxSort::Recent: std::stable_sort(out.begin(), out.end(), latest); break;
    case InboxSort::Oldest:
        std::stable_sort(out.begin(), out.end(),
                         [](const Conversation &a, const Conversation &b) { return inboxMoment(a) < inboxMoment(b); });
        break;
    case InboxSort::Highest:
        // A missing total is compared as a default amount, and equal totals keep the order the
        // server sent.
        std::stable_sort(out.begin(), out.end(), [](const Conversation &a, const Conversation &b) {
            return a.total.value_or(Cents()) > b.total.value_or(Cents());
        });
        break;
    }
    return out;
}

QString ConversationsScreen::when(const QDateTime &lastAt, const QDateTime &now) {
    // Both moments are moved to the local zone before their dates are compared, since the same
    // instant can fall on different days in two zones.
    const QDateTime at = LocalZone::toLocal(lastAt);
    if (at.date() == LocalZone::toLocal(now).date())
        return DateText::time(lastAt);
    // Whole days from then to now, cut short.
    if (lastAt.secsTo(now) / 86400 >= 7)
        return DateText::date(at.date());
    return DateText::weekday(at.date());
}

ConversationsScreen::ConversationsScreen(ApiService &api, const QString &bookCurrency, QWidget *parent)
    : ListPage(QStringLiteral("conversations"), QStringLiteral("forum"), parent), m_api(api),
      m_bookCurrency(bookCurrency) {
    setObjectName(QStringLiteral("conversationsScreen"));
    addSearch(QStringLiteral("conversationSearch"));
    listBody()->errorState()->retryButton()->hide();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void ConversationsScreen::retranslate() {
    appBar()->setTitle(tr2("Mensajes", "Messages"));
    searchBar()->setHint(tr2("Buscar por nombre o asunto", "Search by name or subject"));
    showSorts<InboxSort>(kInboxSorts, m_sort, &ConversationsScreen::sortLabel, [this](InboxSort s) { setSort(s); });
}

// The new sort is stored first because retranslate() hands m_sort to the bar again as the current
// choice.
void ConversationsScreen::setSort(InboxSort sort) {
    m_sort = sort;
    retranslate();
    startOver();
    render();
}

// Trimming makes a query of spaces only the same as no query.
void ConversationsScreen::searchEdited(const QString &text) {
    setQuery(text.trimmed());
    startOver();
    render();
}

// A quiet load leaves the present state on screen while it waits, but its outcome is handled like
// any other, so a failure still sets the error.
void ConversationsScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    QPointer<ConversationsScreen> self(this);
    m_loadCall = m_api.market().fetchConversations(this, [self](Result<ConversationPage> r) {
        // The answer may arrive after the screen is gone, so the guarded pointer is checked before
        // anything is touched.
        if (!self)
            return;
        self->setLoading(false);
        if (r.ok()) {
            self->m_conversations = r.value().items;
            self->setError(std::nullopt);
        } else {
            // The conversations from the last good load are kept on failure.
            self->setError(errorText(r.error()));
        }
        self->startOver();
        self->render();
        // Sent after success and failure alike, once render() has brought the shown list up to
        // date.
        emit self->loaded();
    });
}

void ConversationsScreen::render() {
    // This must come before showList(), because cardCount() and cardAt() read m_shown.
    m_shown = matching(m_conversations, query(), m_sort);
    // The full list is tested, not the shown one, to tell an inbox with no threads from a search
    // that hides them all.
    if (m_conversations.isEmpty())
        setEmptyTexts(QStringLiteral("forum"),
                      tr2("Todavía no hay conversaciones. Aparecerán aquí cuando alguien te escriba por un pedido, una "
                          "compra o una cotización.",
                          "No conversations yet. They show up here when somebody writes about an order, a purchase "
                          "or a quote."));
    else
        setEmptyTexts(QStringLiteral("search_off"), tr2("Ninguna conversación coincide con esa búsqueda.",
                                                        "No conversation matches that search."));
    showList(isLoading(), error(), m_shown.isEmpty());
}

QWidget *ConversationsScreen::cardAt(int index) {
    // A copy, because the click handler outlives this call and a later render() replaces m_shown.
    const Conversation c = m_shown.at(index);
    const InboxKind kind = inboxKind(c.kind);
    const bool unread = c.unread > 0;
    auto *card = new ClickCard(grid(), [this, c] { openThread(c); });
    card->setObjectName(QStringLiteral("conversation_%1_%2").arg(c.kind).arg(c.id));
    // The palette's own colour marks what waits to be read.
    if (unread)
        card->setLook(Card::Look::Bordered, ColorRole::Primary);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconTile(kind.icon, kind.role, tintOf(kind.role), Metrics::kLeadTile, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new ElidedText(c.title, unread ? TextStyle::CardTitle : TextStyle::Body, ColorRole::Text, card);
    title->setObjectName(QStringLiteral("conversationTitle"));
    texts->addWidget(title);
    QStringList caption{kind.label};
    const QString words = conversationSubtitle(c);
    if (!words.isEmpty())
        caption << words;
    if (c.lastAt)
        caption << when(*c.lastAt, Clock::now());
    auto *line = new ElidedText(caption.join(QStringLiteral(" · ")), TextStyle::Caption, ColorRole::Hint, card);
    line->setObjectName(QStringLiteral("conversationCaption"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // A missing or zero total shows no amount.
    if (c.total && *c.total > 0)
        row->addWidget(new TextLabel(money(*c.total, m_bookCurrency), TextStyle::BodyStrong,
                                     unread ? ColorRole::Text : ColorRole::Muted, card));
    if (unread) {
        auto *count = new StatusPill(QString::number(c.unread), ColorRole::Primary, card);
        count->setObjectName(QStringLiteral("conversationUnread"));
        row->addWidget(count);
    }
    card->body()->addLayout(row);
    return card;
}

// The list reloads whether or not a message was sent. The callback can run after this screen is
// gone, hence the guarded pointer.
void ConversationsScreen::openThread(const Conversation &conversation) {
    QPointer<ConversationsScreen> self(this);
    ChatScreen::forConversation(m_api, this, conversation, [self](bool) {
        if (self)
            self->load();
    });
}
