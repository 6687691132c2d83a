/*
 * Builds the sheet that lists the session's books and lets the user switch to one, open its
 * settings, create another or reload the list. The books are read from the session on each draw,
 * and the search text and the paging limit decide which of them become tiles. A change of search,
 * page or language, or a finished reload, leads back to renderTiles(), which rebuilds the rows and
 * posts a layout request so the sheet is measured again. An action that ends the sheet goes
 * through close(), whose bool reaches the callback given to show().
 */
#include "screens/books/issue_to_track_switcher_sheet.h"
#include "ui/natural_height.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/books/book_query.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/routes/book_routes.h"
#include "shell/refusal_room.h"
#include "ui/activity_book.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kTop = Metrics::kSpace2; // below the sheet's handle
constexpr int kSwitcherBottom = Metrics::kSpace16;
constexpr int kReloadDiameter = 34;
constexpr qreal kSwitcherRadius = Metrics::kRadius16;

// An icon in a given colour (the tile's own, not a theme role), optionally clickable.
class TileIcon : public QAbstractButton {
public:
    TileIcon(const QString &icon, const QColor &color, int glyph, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_color(color), m_glyph(glyph) {
        // The 12 extra pixels leave 6 on each side of the glyph, matching the offset used in
        // paintEvent(): a glyph of 20 gives a 32 px square. Changing one means changing the other.
        setFixedSize(glyph + 12, glyph + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The hover circle marks an icon that can be clicked. One made transparent for the mouse,
        // such as the check or the chevron, gets none, even while the pointer is over it.
        if (underMouse() && isEnabled() && !testAttribute(Qt::WA_TransparentForMouseEvents)) {
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::FieldFill));
            p.drawEllipse(QRectF(rect()));
        }
        const QRectF r(6, 6, m_glyph, m_glyph);
        Icon::paint(&p, r, m_icon, m_color);
    }
    // paintEvent() reads underMouse(), so entering and leaving must each ask for a repaint or the
    // hover circle would appear late or stay behind.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
    QColor m_color;
    int m_glyph;
};

// One book of the switcher: cover, name, currency and role, the settings
// button for admins, and a check on the active book or a chevron.
class SwitcherTile : public QAbstractButton {
public:
    SwitcherTile(const IssueToTrack &book, bool active, bool withSettings, QWidget *parent)
        : QAbstractButton(parent), m_active(active), m_color(activityPigment(book)) {
        setObjectName(QStringLiteral("bookTile_%1").arg(book.id));
        setCursor(active ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Checkable so that the active state is also exposed as the button's checked state;
        // nextCheckState() stops clicks from changing it.
        setCheckable(true);
        setChecked(active);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace10);
        row->setSpacing(Metrics::kRowGap);
        auto *face = new ActivityBook(book, {38, 46}, active, this);
        // The cover, the texts and the end icon let the mouse through, so a press on them lands on
        // the tile. The settings icon does not, so its click stays its own and doesn't also switch
        // books.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(face);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *name = new ElidedText(book.name, TextStyle::CardTitle, ColorRole::Text, this);
        name->setObjectName(QStringLiteral("tileName"));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        const QString role = book.isAdmin ? tr2(QStringLiteral("Administrador"), QStringLiteral("Admin"))
                                          : tr2(QStringLiteral("Miembro"), QStringLiteral("Member"));
        // Kept apart from the label because the accessible name reuses it. For an admin's book
        // named Shop with currency code PEN, the caption in English is "PEN · Admin" and the
        // accessible name "Shop, PEN · Admin".
        m_meta = currencyInfo(book.currency).code + QStringLiteral(" · ") + role;
        auto *meta = new ElidedText(m_meta, TextStyle::Caption, ColorRole::Muted, this);
        meta->setObjectName(QStringLiteral("tileMeta"));
        meta->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(meta);
        row->addLayout(texts, 1);
        if (withSettings) {
            m_settings = new TileIcon(QStringLiteral("tune"), active ? m_color : themeColor(ColorRole::Hint), 20, this);
            m_settings->setObjectName(QStringLiteral("tileSettings"));
            m_settings->setCursor(Qt::PointingHandCursor);
            m_settings->setToolTip(tr2(QStringLiteral("Configuración"), QStringLiteral("Settings")));
            m_settings->setAccessibleName(m_settings->toolTip());
            row->addWidget(m_settings);
        }
        auto *end = new TileIcon(active ? QStringLiteral("check_circle") : QStringLiteral("chevron_right"),
                                 active ? m_color : themeColor(ColorRole::Hint), 22, this);
        end->setObjectName(active ? QStringLiteral("tileCheck") : QStringLiteral("tileChevron"));
        end->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(end);
        setAccessibleName(book.name + QStringLiteral(", ") + m_meta);
    }

    // Null when the tile was built without settings, so callers must test it before connecting.
    QAbstractButton *settings() const { return m_settings; }
    // A fixed hint in place of the layout's own, so the text lengths don't change the size a tile
    // asks for.
    QSize sizeHint() const override { return {320, 66}; }

protected:
    // A click on a checkable button would normally toggle it. Doing nothing here keeps the check
    // as the constructor set it, until the list is rebuilt.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_active) {
            // Half of the 1.6 px pen. A stroke is centred on its path, so without this inset its
            // outer half would be cut off at the widget's edge; the 1 px border of the other tiles
            // is inset by 0.5 for the same reason.
            const qreal half = 0.8;
            const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
            QColor fill = m_color;
            fill.setAlphaF(0.07f);
            p.setPen(Qt::NoPen);
            // The opaque surface goes down first, so the 7% tint above it blends with that colour
            // and not with whatever lies behind the tile.
            p.setBrush(themeColor(ColorRole::Surface));
            p.drawRoundedRect(box, kSwitcherRadius, kSwitcherRadius);
            p.setBrush(fill);
            p.drawRoundedRect(box, kSwitcherRadius, kSwitcherRadius);
            p.setPen(QPen(m_color, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, kSwitcherRadius, kSwitcherRadius);
        } else {
            p.setPen(QPen(themeColor(ColorRole::Divider), 1));
            p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSwitcherRadius, kSwitcherRadius);
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_active;
    QColor m_color;
    QString m_meta;
    QAbstractButton *m_settings = nullptr;
};

} // namespace

IssueToTrackSwitcherSheet::IssueToTrackSwitcherSheet(ApiService &api, Session &session)
    : m_api(api), m_session(session) {
    setObjectName(QStringLiteral("switcherSheet"));
    auto *column = new QVBoxLayout(this);
    // The search bar keeps its own side room; everything else is inset to line up with it.
    column->setContentsMargins(0, kTop, 0, kSwitcherBottom);
    column->setSpacing(Metrics::kSpace12);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    // As wide as the reload button, so the title stays centred.
    top->addSpacing(kReloadDiameter);
    // The texts start empty here and are written in render(), so a language change can replace
    // them without rebuilding the widgets.
    m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setAlignment(Qt::AlignCenter);
    top->addWidget(m_title, 1);
    m_spinner = new Spinner(20, ColorRole::Primary, this);
    // The spinner and the reload button take turns in the same row: reload() shows one and hides
    // the other.
    m_spinner->hide();
    m_reload = new IconButton(QStringLiteral("refresh"), {}, this);
    m_reload->setObjectName(QStringLiteral("switcherReload"));
    m_reload->setDiameter(kReloadDiameter);
    m_reload->setRole(ColorRole::Muted);
    top->addWidget(m_spinner);
    top->addWidget(m_reload);
    column->addLayout(top);

    m_search = new SearchSortBar(QString(), this);
    m_search->setObjectName(QStringLiteral("switcherSearch"));
    column->addWidget(m_search);

    m_errorLine = new TextLabel({}, TextStyle::Caption, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("switcherError"));
    QFont errorFont = m_errorLine->font();
    errorFont.setPixelSize(13);
    m_errorLine->setFont(errorFont);
    m_errorLine->setAlignment(Qt::AlignCenter);
    m_errorLine->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();
    column->addWidget(m_errorLine);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("switcherList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_rows->setSpacing(Metrics::kSpace8);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("switcherScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical hint ignored and a stretch of 1, the scroll area takes whatever height is
    // left and scrolls the rest. The height wanted for the rows is counted from m_list in
    // heightForWidth() instead.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The scroll area takes ownership of the list here and also turns on its background fill, so
    // the call that turns the fill off has to come afterwards.
    m_scroll->setWidget(m_list);
    // The scroll area fills its widget with the window colour; the sheet is white.
    m_list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_noMatch = new TextLabel({}, TextStyle::Body, ColorRole::Muted, this);
    m_noMatch->setObjectName(QStringLiteral("switcherNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(Metrics::kListSide, Metrics::kSpace16, Metrics::kListSide, Metrics::kSpace16);
    column->addWidget(m_noMatch);

    m_create = new Button({}, Button::Kind::Outline, this);
    m_create->setObjectName(QStringLiteral("switcherCreate"));
    m_create->setIconName(QStringLiteral("add_circle_outline"));
    auto *createRow = new QHBoxLayout;
    createRow->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    createRow->addWidget(m_create);
    column->addLayout(createRow);

    // The count is taken afresh from matching(), the same source renderTiles() uses, so the paging
    // and the rows agree on the length of the list after a search or a reload.
    m_paging = new AutoPaging([this] { return int(matching().size()); }, this);
    m_paging->attach(m_scroll);
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &IssueToTrackSwitcherSheet::renderTiles);
    // The paging is reset before drawing, so a new search starts from the first page and not from
    // the limit reached while scrolling the previous results.
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) {
        m_searchText = BookQuery::normalize(text);
        m_paging->resetPaging();
        renderTiles();
    });
    connect(m_reload, &QAbstractButton::clicked, this, &IssueToTrackSwitcherSheet::reload);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 reloads only while the focus is in the sheet or one of its children.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &IssueToTrackSwitcherSheet::reload);
    connect(m_create, &QPushButton::clicked, this, &IssueToTrackSwitcherSheet::create);
    onLanguageChange(this, [this] { render(); });
    Theme::repaintOnChange(this);
}

// Nothing is cached: each call filters the session's current books, so a caller that needs one
// consistent list should keep the result, as renderTiles() does.
QList<IssueToTrack> IssueToTrackSwitcherSheet::matching() const {
    return BookQuery::filter(m_session.issuesToTrack(), m_searchText);
}

void IssueToTrackSwitcherSheet::render() {
    m_title->setText(tr2(QStringLiteral("Tus asuntos a controlar"), QStringLiteral("Your issues to track")));
    m_reload->setToolTip(tr2(QStringLiteral("Actualizar"), QStringLiteral("Refresh")));
    m_search->setHint(tr2(QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Search issues to track")));
    m_search->setSortLabels({}, -1, {});
    // Judged on all the books and not on the matches, otherwise the bar would disappear while the
    // user's own search narrows the list.
    const bool searchable = m_session.issuesToTrack().size() >= BookQuery::kSearchFrom;
    // The list can shrink below the threshold after a reload. The bar is then hidden, so a text
    // left in it would go on filtering with no way for the user to clear it.
    if (!searchable && !m_searchText.isEmpty()) {
        m_searchText.clear();
        m_search->edit()->clear();
        m_paging->resetPaging();
    }
    m_search->setVisible(searchable);
    m_create->setCaption(tr2(QStringLiteral("Crear asunto a controlar"), QStringLiteral("Create issue to track")));
    m_noMatch->setText(tr2(QStringLiteral("Ningún movimiento coincide con lo que buscas"),
                           QStringLiteral("No movement matches what you are looking for")));
    setError(m_error);
    renderTiles();
}

void IssueToTrackSwitcherSheet::renderTiles() {
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted.
    // They go at once, not later, so the old rows aren't still there when the height is measured.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<IssueToTrack> books = matching();
    const std::optional<qint64> active = m_session.activeIssueToTrackId();
    // This is used to index books, so it must not exceed the number of matches. With 45 matches
    // and a limit of 20, for example, 20 tiles are made and the footer receives 20 and 45.
    const int shown = m_paging->shownCount();
    for (int i = 0; i < shown; ++i) {
        const IssueToTrack &book = books[i];
        // With no active book in the session, no tile is marked and each one can be clicked to
        // switch.
        const bool isActive = active && *active == book.id;
        const bool configurable = book.isAdmin && BookRoutes::has(BookRoutes::Target::Settings);
        auto *tile = new SwitcherTile(book, isActive, configurable, m_list);
        // The active tile gets no switch handler, so clicking it leaves the sheet open. The
        // handlers capture the book by value because the local list is gone by the time of the
        // click.
        if (!isActive)
            connect(tile, &QAbstractButton::clicked, this, [this, book] { switchTo(book); });
        if (QAbstractButton *settings = tile->settings())
            connect(settings, &QAbstractButton::clicked, this, [this, book] { configure(book); });
        m_rows->addWidget(tile);
        // Shown now, not on the next turn, so the sheet's height counts it.
        tile->show();
    }
    if (m_paging->hasMore()) {
        auto *footer = new ShowMoreFooter(shown, int(books.size()), m_list);
        footer->setObjectName(QStringLiteral("showMoreFooter"));
        m_rows->addWidget(footer);
        footer->show();
        m_paging->scheduleFillCheck();
    }
    // Exactly one of the list and the message is shown, so the two never share the space.
    m_scroll->setVisible(!books.isEmpty());
    m_noMatch->setVisible(books.isEmpty());
    // The sheet's height follows its rows.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Adds the margins, the natural height of each part in use and one spacing between neighbours.
// With the title row, search bar, list and create button showing there are four parts, hence three
// spacings. A new row in the column must be added here too, or the sheet will come out too short.
int IssueToTrackSwitcherSheet::heightForWidth(int width) const {
    const QMargins m = layout()->contentsMargins();
    const int inner = width - m.left() - m.right();
    const int spacing = layout()->spacing();
    int height = m.top() + m.bottom();
    int parts = 0;
    for (const QWidget *w : {static_cast<const QWidget *>(m_search), static_cast<const QWidget *>(m_errorLine),
                             static_cast<const QWidget *>(m_noMatch), static_cast<const QWidget *>(m_create)}) {
        // A hidden widget that retains its size still occupies its row, so it is counted; other
        // hidden ones add neither height nor spacing. isHidden() is used because isVisible() is
        // also false for every child before the sheet itself is shown.
        if (w->isHidden() && !w->sizePolicy().retainSizeWhenHidden())
            continue;
        height += naturalHeight(w, inner);
        ++parts;
    }
    // The row is at least as tall as the 34 px reload button, also while the smaller spinner
    // stands in for it, so the sheet doesn't change height during a reload.
    height += qMax(m_title->sizeHint().height(), 34);
    ++parts;
    if (!m_scroll->isHidden()) {
        height += naturalHeight(m_list, inner);
        ++parts;
    }
    return height + spacing * (parts - 1);
}

// The text is taken by value because render() passes m_error itself, which is then assigned from
// the copy. No value hides the line.
void IssueToTrackSwitcherSheet::setError(std::optional<QString> text) {
    m_error = std::move(text);
    // A failed pull or switch says why over the books: the line keeps its
    // room, so the book the user aims at next stays under the pointer.
    keepRefusalRoom(m_errorLine);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void IssueToTrackSwitcherSheet::reload() {
    m_spinner->show();
    m_reload->hide();
    // The result carries no books; they are read back from the session in render(). On failure the
    // error is set and the books the session holds are drawn again, with the paging left where it
    // was.
    m_reloadCall = m_api.refreshIssuesToTrack(this, [this](Result<void> result) {
        m_spinner->hide();
        m_reload->show();
        if (result.ok()) {
            m_paging->resetPaging();
            setError(std::nullopt);
        } else {
            setError(errorText(result.error()));
        }
        render();
    });
}

void IssueToTrackSwitcherSheet::switchTo(const IssueToTrack &book) {
    // The session is changed before closing, so the callback given to show() already finds the new
    // active book.
    m_session.setActiveIssueToTrack(book.id);
    close(true);
}

void IssueToTrackSwitcherSheet::configure(const IssueToTrack &book) {
    // Looked up while the sheet is still in place, since it is needed after close(). The guarded
    // pointer turns null if the navigator is destroyed in between, and the settings are then not
    // opened.
    QPointer<Navigator> navigator = Navigator::of(this);
    // The settings always work on the active book.
    if (m_session.activeIssueToTrackId() != book.id)
        m_session.setActiveIssueToTrack(book.id);
    // Reports true even when the book was already active. After this call only the local navigator
    // is used, not the sheet.
    close(true);
    if (navigator)
        BookRoutes::open(BookRoutes::Target::Settings, navigator);
}

void IssueToTrackSwitcherSheet::create() {
    // Leaving the dialog without creating a book keeps this sheet open.
    CreateIssueToTrackDialog::show(m_api, this, this, [this](bool created) {
        if (created)
            close(true);
    });
}

void IssueToTrackSwitcherSheet::close(bool changed) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, changed);
}

void IssueToTrackSwitcherSheet::show(ApiService &api, Session &session, QWidget *from, QObject *context,
                                     std::function<void(bool)> done) {
    // Without a navigator above the given widget nothing is shown and the callback is never
    // called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options = SheetOptions::menuFrom(from);
    // The sheet scrolls its own list, which keeps the title, the search bar and the create button
    // in place while the books move.
    options.scrollable = false;
    options.popoverWidth = 420;
    navigator->showSheet(
        new IssueToTrackSwitcherSheet(api, session), context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.toBool());
        },
        options);
}
