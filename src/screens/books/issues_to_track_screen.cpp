#include "screens/books/issues_to_track_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/books/activity_card.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_explain_sheet.h"
#include "screens/books/new_activity_card.h"
#include "screens/routes/book_routes.h"
#include "shell/refusal_room.h"
#include "shell/root_screens.h"
#include "shell/shared_intake.h"
#include "shell/tarvik_app.h"
#include "ui/activity_book.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/account_avatar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

namespace {

// The cover grid's own gap, wider than a list's: the column breakpoints (692 and 1044 px) hang on it.
constexpr int kIssuesGap = Metrics::kSpace12;
constexpr int kCellStep = 352;
constexpr int kMaxColumns = 3;
constexpr int kNarrow = 480;
constexpr int kRingRoom = 3; // between the avatar and the ring drawn round it

// The header's round buttons: filled in the palette's colour with a white
// icon, or outlined in grey with a grey icon.
class InkButton : public QAbstractButton {
public:
    InkButton(const QString &icon, bool filled, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_filled(filled) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(38, 38);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(underMouse() ? AppColors::navy() : AppColors::indigo());
        } else {
            p.setPen(QPen(themeColor(ColorRole::Divider), 1));
            p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
        }
        p.drawEllipse(r);
        const int size = m_filled ? 21 : 19;
        const QRectF glyph(r.center().x() - size / 2.0, r.center().y() - size / 2.0, size, size);
        Icon::paint(&p, glyph, m_icon, m_filled ? themeColor(ColorRole::OnPrimary) : themeColor(ColorRole::Muted));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
    bool m_filled;
};

// The screen is built outside any window and re-parented twice on its way
// there (into the lock gate, then the navigator); each move restyles the
// area, and sizing the list for it would style and measure every row for a
// window the screen is not in yet. Hidden, it is sized when shown instead.
class ListScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::StyleChange && !isVisible())
            return QAbstractScrollArea::event(event);
        return QScrollArea::event(event);
    }
    void showEvent(QShowEvent *event) override {
        QScrollArea::showEvent(event);
        // Sized for the window as it showed, the list may no longer need the
        // scroll bar it needed while hidden; the area would take it away
        // only after painting it once. Placing the bars again (same policy)
        // settles that before the first paint.
        setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    }
};

// A thin grey ring around the avatar.
class AvatarRing : public QWidget {
public:
    explicit AvatarRing(QWidget *parent) : QWidget(parent) {
        setFixedSize(46, 46);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Cards of equal width flowing left to right into one to three columns.
class CardGridLayout : public QLayout {
public:
    explicit CardGridLayout(QWidget *parent) : QLayout(parent) {
        setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    }
    ~CardGridLayout() override {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.push_back(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override {
        return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
    }
    QLayoutItem *takeAt(int index) override {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem *item = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return place(QRect(m.left(), m.top(), width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
    }
    QSize sizeHint() const override { return {kCellStep - kIssuesGap, heightForWidth(kCellStep - kIssuesGap)}; }
    // One row: the height the cards need follows the width (heightForWidth).
    // The one-column height here would keep a wide list as tall as a narrow
    // one, scrolling into empty room below its cards.
    QSize minimumSize() const override { return {0, rowHeight()}; }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        place(rect.marginsRemoved(contentsMargins()), true);
    }

private:
    int rowHeight() const {
        int h = 0;
        for (QLayoutItem *item : m_items)
            h = qMax(h, item->sizeHint().height());
        return h;
    }
    int place(const QRect &rect, bool apply) const {
        if (m_items.empty())
            return 0;
        const int columns = IssuesToTrackScreen::columnsFor(rect.width());
        const int cell = (rect.width() - kIssuesGap * (columns - 1)) / columns;
        const int height = rowHeight();
        const int rows = (count() + columns - 1) / columns;
        if (apply) {
            for (int i = 0; i < count(); ++i) {
                const int row = i / columns;
                const int col = i % columns;
                m_items[size_t(i)]->setGeometry(
                    QRect(rect.x() + col * (cell + kIssuesGap), rect.y() + row * (height + kIssuesGap), cell, height));
            }
        }
        return rows * height + (rows - 1) * kIssuesGap;
    }

    std::vector<QLayoutItem *> m_items;
};

} // namespace

int IssuesToTrackScreen::columnsFor(int width) { return qBound(1, (width + kIssuesGap) / kCellStep, kMaxColumns); }

IssuesToTrackScreen::IssuesToTrackScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("issuesToTrackScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupList();

    connect(&m_session, &Session::sessionChanged, this, &IssuesToTrackScreen::render);
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &IssuesToTrackScreen::renderCards);
    onLanguageChange(this, [this] { render(); });

    // The stored books are on the cards already (rendered above); the quiet
    // refresh starts as the screen first shows, after the window's first frame.
    addRefreshKeys(this, [this] { refresh(false); });

    // A file or text shared while signed out or locked is asked about now.
    SharedIntake::instance().resume();
}

void IssuesToTrackScreen::setupList() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new ListScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("booksScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("booksContent"));
    m_column = new QVBoxLayout(content);
    // The search bar keeps its own side room; everything else is inset to line up with it.
    m_column->setContentsMargins(0, Metrics::kListSide, 0, Metrics::kSpace40);
    m_column->setSpacing(kIssuesGap);
    // Placed while still empty: the area sizes what it holds at once, which
    // would style every row here and again once the screen is in its window.
    m_scroll->setWidget(content);
    auto *header = new QWidget(content);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    headerRow->addWidget(setupHeader());
    m_column->addWidget(header);

    // The spinner, the search bar, the error line, the no-match line and the
    // footer are made when first shown: most starts show none of them.
    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("bookGrid"));
    new CardGridLayout(m_grid);
    m_column->addWidget(m_grid);
    m_column->addStretch();

    m_paging = new AutoPaging([this] { return int(matching().size()); }, this);
    m_paging->attach(m_scroll);
}

QWidget *IssuesToTrackScreen::setupHeader() {
    auto *panel = new Card;
    panel->setObjectName(QStringLiteral("booksHeader"));
    QVBoxLayout *body = panel->body();
    body->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace16);
    body->setSpacing(Metrics::kSpace12);

    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace8);
    // The greeting group, clicked as one: it opens the account sheet.
    auto *chip = new Button(QString(), Button::Kind::Row, panel);
    chip->setObjectName(QStringLiteral("accountChip"));
    m_accountChip = chip;
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(Metrics::kSpace2, Metrics::kSpace2, Metrics::kSpace8, Metrics::kSpace2);
    chipRow->setSpacing(Metrics::kSpace10);
    m_avatarRing = new AvatarRing(chip);
    auto *ringLayout = new QVBoxLayout(m_avatarRing);
    ringLayout->setContentsMargins(kRingRoom, kRingRoom, kRingRoom, kRingRoom);
    chipRow->addWidget(m_avatarRing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_hello = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, chip);
    m_hello->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_hello);
    m_name = new ElidedText({}, TextStyle::Title, ColorRole::Text, chip);
    m_name->setObjectName(QStringLiteral("greetingName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont nameFont = themeFont(TextStyle::Title);
    nameFont.setWeight(QFont::ExtraBold);
    m_name->setFontOverride(nameFont);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    texts->addWidget(m_name);
    chipRow->addLayout(texts);
    auto *more = new IconView(QStringLiteral("expand_more"), Metrics::kIconMedium, ColorRole::Muted, chip);
    more->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(more, 0, Qt::AlignBottom);
    chipRow->addStretch(1);
    top->addWidget(chip, 1);
    connect(chip, &QAbstractButton::clicked, this, &IssuesToTrackScreen::account);

    m_help = new InkButton(QStringLiteral("help_outline"), false, panel);
    m_help->setObjectName(QStringLiteral("explainButton"));
    connect(m_help, &QAbstractButton::clicked, this, &IssuesToTrackScreen::explain);
    top->addWidget(m_help);
    m_reload = new InkButton(QStringLiteral("refresh"), false, panel);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    connect(m_reload, &QAbstractButton::clicked, this, [this] { refresh(false); });
    top->addWidget(m_reload);
    m_add = new InkButton(QStringLiteral("add"), true, panel);
    m_add->setObjectName(QStringLiteral("createButton"));
    connect(m_add, &QAbstractButton::clicked, this, &IssuesToTrackScreen::create);
    top->addWidget(m_add);
    body->addLayout(top);

    auto *rule = new QHBoxLayout;
    rule->setSpacing(Metrics::kSpace10);
    rule->addWidget(new DividerLine(Qt::Horizontal, 0, panel), 1, Qt::AlignVCenter);
    m_count = new TextLabel({}, TextStyle::Overline, ColorRole::Primary, panel);
    m_count->setObjectName(QStringLiteral("bookCount"));
    QFont countFont = m_count->font();
    countFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_count->setFont(countFont);
    rule->addWidget(m_count);
    rule->addWidget(new DividerLine(Qt::Horizontal, 0, panel), 1, Qt::AlignVCenter);
    body->addLayout(rule);

    m_pick = new TextLabel({}, TextStyle::Small, ColorRole::Muted, panel);
    m_pick->setAlignment(Qt::AlignCenter);
    m_pick->setWordWrap(true);
    body->addWidget(m_pick);
    return panel;
}

void IssuesToTrackScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_refreshStarted)
        return;
    m_refreshStarted = true;
    TarvikApp::afterFirstFrame(this, [this] { refresh(true); });
}

void IssuesToTrackScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // On a narrow window the greeting needs the room more; F5 still refreshes.
    m_reload->setVisible(width() >= kNarrow);
}

QList<IssueToTrack> IssuesToTrackScreen::matching() const {
    QList<IssueToTrack> books = BookQuery::filter(m_session.issuesToTrack(), m_searchText);
    BookQuery::sort(books, m_sort);
    return books;
}

void IssuesToTrackScreen::render() {
    renderHeader();
    renderSearch();
    setError(m_error);
    if (m_retry)
        m_retry->setCaption(tr2(QStringLiteral("Reintentar"), QStringLiteral("Retry")));
    renderCards();
}

void IssuesToTrackScreen::placeInColumn(QWidget *widget, Qt::Alignment alignment) {
    // The column's order, top to bottom; a part not made yet takes no place.
    const QWidget *const order[] = {m_spinner, m_search, m_errorRow, m_grid, m_noMatch, m_footer};
    int index = m_column->count() - 1; // before the closing stretch
    bool after = false;
    for (const QWidget *part : order) {
        if (part == widget)
            after = true;
        else if (after && part) {
            index = m_column->indexOf(part);
            break;
        }
    }
    m_column->insertWidget(index, widget, 0, alignment);
}

Spinner *IssuesToTrackScreen::spinner() {
    if (!m_spinner) {
        m_spinner = new Spinner(24, ColorRole::Primary, m_scroll->widget());
        m_spinner->setObjectName(QStringLiteral("refreshSpinner"));
        m_spinner->hide();
        placeInColumn(m_spinner, Qt::AlignHCenter);
    }
    return m_spinner;
}

void IssuesToTrackScreen::renderHeader() {
    const QString name = AccountAvatar::greetingName(m_session.displayName(), m_session.email());
    const std::optional<QString> photo = m_session.photoUrl();
    if (!m_avatar || m_avatar->initial() != AccountAvatar::initialOf(name) ||
        (m_avatar->photo() != nullptr) != (photo && !photo->isEmpty()) ||
        m_avatar->property("path") != photo.value_or(QString())) {
        delete m_avatar;
        m_avatar = new AccountAvatar(photo, name, Metrics::kLeadTile, m_avatarRing);
        m_avatar->setProperty("path", photo.value_or(QString()));
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatarRing->layout()->addWidget(m_avatar);
    }
    m_hello->setText(tr2(QStringLiteral("Hola,"), QStringLiteral("Hi,")));
    m_name->setText(name);
    m_accountChip->setAccessibleName(tr2(QStringLiteral("Mi cuenta"), QStringLiteral("My account")));
    m_help->setToolTip(tr2(QStringLiteral("Qué es un asunto a controlar"), QStringLiteral("What an issue to track is")));
    m_reload->setToolTip(tr2(QStringLiteral("Actualizar"), QStringLiteral("Refresh")));
    m_add->setToolTip(tr2(QStringLiteral("Crear asunto a controlar"), QStringLiteral("Create issue to track")));
    for (QAbstractButton *b : {m_help, m_reload, m_add})
        b->setAccessibleName(b->toolTip());
    m_count->setText(BookQuery::countLabel(int(m_session.issuesToTrack().size())).toUpper());
    m_pick->setText(tr2(QStringLiteral("Elige el libro en el que vas a trabajar"),
                        QStringLiteral("Pick the book you are working in")));
}

void IssuesToTrackScreen::renderSearch() {
    const bool shown = m_session.issuesToTrack().size() >= BookQuery::kSearchFrom;
    if (!shown && !m_searchText.isEmpty()) {
        // A filter the user can no longer see or clear would hide books.
        m_searchText.clear();
        if (m_search)
            m_search->edit()->clear();
        m_paging->resetPaging();
    }
    if (!m_search) {
        if (!shown)
            return;
        m_search = new SearchSortBar(QString(), m_scroll->widget());
        m_search->setObjectName(QStringLiteral("bookSearch"));
        connect(m_search, &SearchSortBar::changed, this, &IssuesToTrackScreen::onSearchEdited);
        placeInColumn(m_search);
    }
    m_search->setVisible(shown);
    m_search->setHint(tr2(QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Search issues to track")));
    m_search->setSort<BookSort>(
        BookQuery::sortOrders(), m_sort, &BookQuery::sortLabel, [this](const BookSort &sort) { setSort(sort); },
        tr2(QStringLiteral("Ordenar"), QStringLiteral("Sort")));
}

void IssuesToTrackScreen::renderCards() {
    const QList<IssueToTrack> books = matching();
    const int shown = m_paging->shownCount();
    const std::optional<qint64> active = m_session.activeIssueToTrackId();
    const bool noMatch = books.isEmpty() && !m_searchText.isEmpty();
    m_grid->setVisible(!noMatch);
    if (noMatch && !m_noMatch) {
        m_noMatch = new TextLabel({}, TextStyle::Body, ColorRole::Muted, m_scroll->widget());
        m_noMatch->setObjectName(QStringLiteral("booksNoMatch"));
        m_noMatch->setAlignment(Qt::AlignCenter);
        m_noMatch->setWordWrap(true);
        m_noMatch->setContentsMargins(Metrics::kListSide, Metrics::kSpace24, Metrics::kListSide, Metrics::kSpace24);
        placeInColumn(m_noMatch);
    }
    if (m_noMatch) {
        m_noMatch->setVisible(noMatch);
        m_noMatch->setText(tr2(QStringLiteral("Ningún movimiento coincide con lo que buscas"),
                               QStringLiteral("No movement matches what you are looking for")));
    }
    renderGrid(noMatch ? QList<IssueToTrack>() : books.mid(0, shown), !noMatch && shown >= books.size(), active);

    const bool more = m_paging->hasMore();
    if (more && !m_footer) {
        m_footer = new QWidget(m_scroll->widget());
        auto *footer = new QVBoxLayout(m_footer);
        footer->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
        placeInColumn(m_footer);
    }
    if (!m_footer)
        return;
    QLayout *footer = m_footer->layout();
    while (QLayoutItem *item = footer->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (more) {
        auto *footerLine = new ShowMoreFooter(shown, int(books.size()), m_footer);
        footerLine->setObjectName(QStringLiteral("showMoreFooter"));
        footer->addWidget(footerLine);
        m_paging->scheduleFillCheck();
    }
    m_footer->setVisible(more);
}

void IssuesToTrackScreen::renderGrid(const QList<IssueToTrack> &books, bool createCard, std::optional<qint64> active) {
    // The session tells of every change to it, often of nothing the cards
    // show: the cards stay when they would be built again the same.
    GridShown shown{books, createCard, active};
    if (m_gridShown == shown)
        return;
    m_gridShown = std::move(shown);
    QLayout *grid = m_grid->layout();
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const IssueToTrack &book : books) {
        auto *card = new ActivityCard(book, activityPigmentFor(book.themeColor, book.id), active && *active == book.id,
                                      m_grid);
        connect(card, &ActivityCard::openRequested, this, &IssuesToTrackScreen::open);
        connect(card, &ActivityCard::favouriteRequested, this, &IssuesToTrackScreen::toggleFavourite);
        grid->addWidget(card);
    }
    if (createCard) {
        auto *add = new NewActivityCard(m_grid);
        connect(add, &QAbstractButton::clicked, this, &IssuesToTrackScreen::create);
        grid->addWidget(add);
    }
}

void IssuesToTrackScreen::setError(std::optional<QString> text) {
    m_error = std::move(text);
    // A failed reload or star says why over the cards: the row is there from
    // the start and keeps its room, so the card aimed at next stays under the
    // pointer.
    if (!m_errorRow) {
        m_errorRow = new QWidget(m_scroll->widget());
        auto *errorLine = new QHBoxLayout(m_errorRow);
        errorLine->setContentsMargins(Metrics::kListSide + Metrics::kSpace4, 0, Metrics::kListSide, 0);
        m_errorLine = new TextLabel({}, TextStyle::Small, ColorRole::Danger, m_errorRow);
        m_errorLine->setObjectName(QStringLiteral("booksError"));
        m_errorLine->setWordWrap(true);
        errorLine->addWidget(m_errorLine, 1);
        m_retry = new Button(tr2(QStringLiteral("Reintentar"), QStringLiteral("Retry")), Button::Kind::Link, m_errorRow);
        m_retry->setObjectName(QStringLiteral("booksRetry"));
        connect(m_retry, &QAbstractButton::clicked, this, [this] { refresh(false); });
        errorLine->addWidget(m_retry);
        placeInColumn(m_errorRow);
        keepRoomWhenHidden(m_errorRow);
    }
    keepRefusalRoom(m_errorLine);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorRow->setVisible(m_error.has_value());
}

void IssuesToTrackScreen::onSearchEdited(const QString &text) {
    const QString query = BookQuery::normalize(text);
    if (query == m_searchText)
        return;
    m_searchText = query;
    m_paging->resetPaging();
    renderCards();
}

void IssuesToTrackScreen::setSort(BookSort sort) {
    m_sort = sort;
    m_paging->resetPaging();
    renderSearch();
    renderCards();
}

void IssuesToTrackScreen::refresh(bool quiet, std::function<void()> after) {
    if (!quiet) {
        setError(std::nullopt);
        ++m_loudRefreshes;
        spinner()->show();
    }
    // Refreshes are not serialised: each one runs to its end (the last answer
    // decides the session's list), so none of them loses its follow-up.
    m_api.refreshIssuesToTrack(this, [this, quiet, after = std::move(after)](Result<void> result) {
        if (!quiet && --m_loudRefreshes == 0)
            m_spinner->hide();
        if (result.ok())
            setError(std::nullopt);
        else if (!quiet)
            setError(errorText(result.error()));
        render();
        if (after)
            after();
    });
}

void IssuesToTrackScreen::open(const IssueToTrack &book) {
    if (m_busy)
        return;
    m_busy = true;
    if (m_session.activeIssueToTrackId() != book.id)
        m_session.setActiveIssueToTrack(book.id);
    const bool pushed = BookRoutes::open(BookRoutes::Target::Home, Navigator::of(this), this,
                                         [this](const QVariant &) { refresh(true, [this] { m_busy = false; }); });
    if (!pushed)
        m_busy = false;
}

void IssuesToTrackScreen::toggleFavourite(const IssueToTrack &book) {
    // Every tap sends its own request; the last answer decides the list.
    m_api.books().setIssueToTrackFavourite(book.id, !book.favourite, this, [this](Result<void> result) {
        if (!result.ok())
            setError(errorText(result.error()));
        render();
    });
}

void IssuesToTrackScreen::create() {
    CreateIssueToTrackDialog::show(m_api, this, this, [this](bool created) {
        if (!created)
            return;
        render();
        refresh(true);
    });
}

void IssuesToTrackScreen::explain() { IssueToTrackExplainSheet::show(this); }

void IssuesToTrackScreen::account() {
    enum class Action { Profile, About, SignOut };
    QList<SheetOption> options;
    QList<Action> actions;
    if (BookRoutes::has(BookRoutes::Target::Profile)) {
        options.append({QStringLiteral("person_outline"),
                        tr2(QStringLiteral("Perfil"), QStringLiteral("Profile")),
                        {},
                        QStringLiteral("accountProfile")});
        actions.append(Action::Profile);
    }
    if (BookRoutes::has(BookRoutes::Target::About)) {
        options.append({QStringLiteral("info_outline"),
                        tr2(QStringLiteral("Acerca de"), QStringLiteral("About")),
                        {},
                        QStringLiteral("accountAbout")});
        actions.append(Action::About);
    }
    options.append({QStringLiteral("logout"),
                    tr2(QStringLiteral("Cerrar sesión"), QStringLiteral("Sign out")),
                    {},
                    QStringLiteral("accountSignOut"),
                    true});
    // Signing out stands apart from the pages above it.
    options.last().lineAbove = !actions.isEmpty();
    actions.append(Action::SignOut);
    // On a wide window the menu drops down from the account chip.
    QWidget *from = m_accountChip ? static_cast<QWidget *>(m_accountChip) : this;
    OptionsSheet::pick(from, tr2(QStringLiteral("Mi cuenta"), QStringLiteral("My account")), options, this,
                       [this, actions](int index) {
                           if (index < 0 || index >= actions.size())
                               return;
                           switch (actions[index]) {
                           case Action::Profile:
                               BookRoutes::open(BookRoutes::Target::Profile, Navigator::of(this), this,
                                                [this](const QVariant &) { render(); });
                               break;
                           case Action::About: BookRoutes::open(BookRoutes::Target::About, Navigator::of(this)); break;
                           case Action::SignOut: signOut(); break;
                           }
                       });
}

void IssuesToTrackScreen::signOut() {
    Navigator *navigator = Navigator::of(this);
    m_session.logout();
    // Nothing of the signed-out session stays on the stack, not even a home
    // screen the chooser was opened from.
    if (navigator)
        navigator->replaceAll(RootScreens::signIn());
}
