/*
 * Asks which book, which category and which side a shared text or file belongs to, and closes with
 * the answer. The choices, the query and the loaded categories are kept in members, and
 * renderBooks() and renderCategories() rebuild their rows from them after each change. Choosing a
 * book drops the chosen category and fetches that book's own list. One of the three action rows
 * ends it: answer() packs the choices into a ShareAnswer and hands it to the Navigator, and ask()
 * passes it to the caller, or an empty value when the sheet closed without one.
 */
#include "screens/share/share_target_sheet.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "ui/activity_book.h"
#include "ui/auto_paging.h"
#include "ui/icon.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/list_row.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Also used by renderBooks() to work out the list's height, so rows must keep exactly this height.
constexpr int kRowHeight = 56;
constexpr int kTargetBookGap = Metrics::kSpace8; // between the rows of books, closer than rows of a form
constexpr qreal kTargetRadius = Metrics::kRadius14;

// One book of the list: its cover, name and currency, and a check circle.
class BookRow : public QAbstractButton {
public:
    BookRow(const IssueToTrack &book, bool chosen, QWidget *parent)
        : QAbstractButton(parent), m_book(book), m_chosen(chosen), m_color(activityPigment(book)) {
        setObjectName(QStringLiteral("shareBook_%1").arg(book.id));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kRowHeight);
        setAccessibleName(book.name);
        m_cover = new ActivityBook(book, {30, 36}, chosen, this);
        // The cover lies over the button and would otherwise take the clicks meant for the row.
        m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override { return {300, kRowHeight}; }

protected:
    // Centres the 36 pixel high cover given in the constructor: in a row of 56 it starts at 10.
    // The two numbers must change together.
    void resizeEvent(QResizeEvent *) override { m_cover->move(12, (height() - 36) / 2); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the widest pen, 1.5, so the border is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // The chosen row is painted twice: first a solid surface, then the book's colour at 7
        // percent with the border. Without the solid layer the faint tint would blend with
        // whatever lies behind the row.
        if (m_chosen) {
            QColor fill = m_color;
            fill.setAlphaF(0.07f);
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Surface));
            p.drawRoundedRect(box, kTargetRadius, kTargetRadius);
            p.setBrush(fill);
            p.setPen(QPen(m_color, 1.5));
        } else {
            p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
            p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        }
        p.drawRoundedRect(box, kTargetRadius, kTargetRadius);

        // Left margin, cover width and gap, 54 in all. In a row 300 wide the text gets 300 - 54 -
        // 22 - 20 = 204 and ends at 258, which leaves 8 before the check circle at 266.
        const int textLeft = 12 + 30 + 12;
        const int end = 22;
        const QRect texts(textLeft, 8, width() - textLeft - end - 20, height() - 16);
        QFont name = themeFont(TextStyle::Body);
        name.setWeight(m_chosen ? QFont::ExtraBold : QFont::DemiBold);
        p.setFont(name);
        p.setPen(themeColor(ColorRole::Text));
        const QFontMetrics nameMetrics(name);
        // The name is cut with an ellipsis at the text width, so a long one cannot run under the
        // check circle.
        p.drawText(QRect(texts.left(), texts.top(), texts.width(), nameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(m_book.name, Qt::ElideRight, texts.width()));
        const QFont caption = themeFont(TextStyle::Caption);
        p.setFont(caption);
        p.setPen(themeColor(ColorRole::Muted));
        p.drawText(
            QRect(texts.left(), texts.top() + nameMetrics.height() + 2, texts.width(), QFontMetrics(caption).height()),
            Qt::AlignLeft | Qt::AlignVCenter, currencyInfo(m_book.currency).code);
        const QRectF mark(width() - end - 12, (height() - end) / 2.0, end, end);
        Icon::paint(&p, mark, m_chosen ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                    m_chosen ? m_color : themeColor(ColorRole::Hint));
    }
    // The fill depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    IssueToTrack m_book;
    bool m_chosen;
    QColor m_color;
    ActivityBook *m_cover;
};

// The scroll area becomes the owner of content, which is why callers create it without a parent.
// setWidget() turns the content's background filling on, so switching it off has to come
// afterwards.
QScrollArea *plainScroll(QWidget *content, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The scroll area fills its widget with the window colour; the sheet is white.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

ShareTargetSheet::ShareTargetSheet(ApiService &api, Session &session, bool isText, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_isText(isText),
      m_chosenIssueToTrackId(m_session.activeIssueToTrackId()) {
    setObjectName(QStringLiteral("shareTargetSheet"));
    // The widgets must exist before the paging is attached to the book list's scroll area, and the
    // paging before the first renderBooks(), which asks it how many rows to show.
    build();
    // The paging counts the books that match the query, not all books, so its limit and "more"
    // follow the search.
    m_paging = new AutoPaging([this] { return int(matching().size()); }, this);
    m_paging->attach(m_bookScroll);
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &ShareTargetSheet::renderBooks);
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) {
        // Normalised once here; matching() relies on the query being trimmed and in lower case.
        m_query = text.trimmed().toLower();
        // Back to the first page before drawing, or a new query would keep the row limit reached
        // by scrolling through the old one.
        m_paging->resetPaging();
        renderBooks();
    });
    onLanguageChange(this, [this] { render(); });
    Theme::repaintOnChange(this);
    loadCategories();
}

// Builds the widgets once, with empty texts that render() fills in, so a language change needs no
// rebuilding.
void ShareTargetSheet::build() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace10);
    // The column has no side margins, which lets the lists and divider lines run from edge to
    // edge; labels get the page margin through this helper instead.
    auto inset = [](QWidget *w) {
        w->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
        return w;
    };

    m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("shareTitle"));
    column->addWidget(inset(m_title));
    m_line = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_line->setObjectName(QStringLiteral("shareLine"));
    m_line->setWordWrap(true);
    column->addWidget(inset(m_line));

    m_bookSection = new QWidget(this);
    m_bookSection->setObjectName(QStringLiteral("shareBooks"));
    auto *books = new QVBoxLayout(m_bookSection);
    books->setContentsMargins(0, Metrics::kSpace4, 0, 0);
    books->setSpacing(Metrics::kSpace8);
    m_bookLabel = new TextLabel({}, TextStyle::Label, ColorRole::Muted, m_bookSection);
    books->addWidget(inset(m_bookLabel));
    m_search = new SearchSortBar(QString(), m_bookSection);
    m_search->setObjectName(QStringLiteral("shareSearch"));
    books->addWidget(m_search);
    m_bookList = new QWidget;
    m_bookList->setObjectName(QStringLiteral("shareBookList"));
    m_bookRows = new QVBoxLayout(m_bookList);
    m_bookRows->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    m_bookRows->setSpacing(kTargetBookGap);
    m_bookScroll = plainScroll(m_bookList, m_bookSection);
    m_bookScroll->setObjectName(QStringLiteral("shareBookScroll"));
    m_bookScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    books->addWidget(m_bookScroll);
    books->addWidget(new DividerLine(Qt::Horizontal, 0, m_bookSection));
    column->addWidget(m_bookSection);

    m_categorySection = new QWidget(this);
    m_categorySection->setObjectName(QStringLiteral("shareCategories"));
    auto *categories = new QVBoxLayout(m_categorySection);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(Metrics::kSpace8);
    m_categoryLabel = new TextLabel({}, TextStyle::Label, ColorRole::Muted, m_categorySection);
    categories->addWidget(inset(m_categoryLabel));
    m_chips = new QWidget;
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    m_chipRow->setSpacing(Metrics::kSpace8);
    m_chipScroll = plainScroll(m_chips, m_categorySection);
    m_chipScroll->setObjectName(QStringLiteral("shareChipScroll"));
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(36);
    // Wheel events arrive at the viewport, not at the scroll area, so the filter has to sit there.
    m_chipScroll->viewport()->installEventFilter(this);
    categories->addWidget(m_chipScroll);
    column->addWidget(m_categorySection);

    auto rowInset = [column](QWidget *row) {
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(Metrics::kPageSide - Metrics::kSpace8, 0, Metrics::kPageSide - Metrics::kSpace8, 0);
        holder->addWidget(row);
        column->addLayout(holder);
    };
    m_assistant = new ListRow({}, this);
    m_assistant->setObjectName(QStringLiteral("shareAssistant"));
    m_assistant->setLeading(QStringLiteral("auto_awesome"), ColorRole::Primary, ColorRole::Tint);
    rowInset(m_assistant);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
    m_income = new ListRow({}, this);
    m_income->setObjectName(QStringLiteral("shareIncome"));
    m_income->setLeading(QStringLiteral("south_west"), ColorRole::Income, ColorRole::IncomeTint);
    rowInset(m_income);
    m_expense = new ListRow({}, this);
    m_expense->setObjectName(QStringLiteral("shareExpense"));
    m_expense->setLeading(QStringLiteral("north_east"), ColorRole::Expense, ColorRole::ExpenseTint);
    rowInset(m_expense);

    // The answer always carries a type, so this row sends Expense too; the true flag is what tells
    // it from the plain expense row.
    connect(m_assistant, &QAbstractButton::clicked, this, [this] { answer(TxnType::Expense, true); });
    connect(m_income, &QAbstractButton::clicked, this, [this] { answer(TxnType::Income, false); });
    connect(m_expense, &QAbstractButton::clicked, this, [this] { answer(TxnType::Expense, false); });
}

void ShareTargetSheet::render() {
    m_title->setText(tr2(QStringLiteral("¿A dónde va esto?"), QStringLiteral("Where does this go?")));
    m_line->setText(m_isText ? tr2(QStringLiteral("Elige si el texto compartido acompaña a un ingreso o a un gasto."),
                                   QStringLiteral("Choose whether the shared text belongs to money in or money out."))
                             : tr2(QStringLiteral("Elige si el archivo compartido acompaña a un ingreso o a un gasto."),
                                   QStringLiteral("Choose whether the shared file belongs to money in or money out.")));
    m_bookLabel->setText(tr2(QStringLiteral("¿A qué asunto a controlar?"), QStringLiteral("Which issue to track?")));
    m_search->setHint(tr2(QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Search issues to track")));
    // The books have a fixed order, so the bar is given no sorts to offer.
    m_search->setSortLabels({}, -1, {});
    m_categoryLabel->setText(
        tr2(QStringLiteral("¿En qué categoría? (opcional)"), QStringLiteral("Which category? (optional)")));
    m_assistant->setTitle(tr2(QStringLiteral("Registrar con la IA"), QStringLiteral("Record it with AI")));
    m_assistant->setSubtitle(m_isText ? tr2(QStringLiteral("Lee el mensaje y llena el monto y el tipo"),
                                            QStringLiteral("Reads the message and fills in the amount and the side"))
                                      : tr2(QStringLiteral("Lee el comprobante y llena el monto por ti"),
                                            QStringLiteral("Reads the receipt and fills in the amount")));
    m_income->setTitle(tr2(QStringLiteral("Registrar un ingreso"), QStringLiteral("Record income")));
    m_expense->setTitle(tr2(QStringLiteral("Registrar un gasto"), QStringLiteral("Record an expense")));
    renderBooks();
    renderCategories();
}

// A book matches by name or by currency code, so "usd" finds every book kept in USD. A blank query
// keeps them all.
QList<IssueToTrack> ShareTargetSheet::matching() const {
    QList<IssueToTrack> books;
    for (const IssueToTrack &book : m_session.issuesToTrack()) {
        if (m_query.isEmpty() || book.name.toLower().contains(m_query) || book.currency.toLower().contains(m_query))
            books.append(book);
    }
    const std::optional<qint64> active = m_session.activeIssueToTrackId();
    // The active book comes first and the rest follow by name without regard to case: with
    // "Zapatos" active, the order is Zapatos, bar, Casa. The active book leads rather than the
    // chosen one, so tapping another row does not move the rows about.
    std::stable_sort(books.begin(), books.end(), [&active](const IssueToTrack &a, const IssueToTrack &b) {
        const bool aActive = active && a.id == *active;
        const bool bActive = active && b.id == *active;
        if (aActive != bActive)
            return aActive;
        return a.name.toLower() < b.name.toLower();
    });
    return books;
}

void ShareTargetSheet::renderBooks() {
    const int owned = int(m_session.issuesToTrack().size());
    // With fewer than two books there is nothing to choose, and the section is hidden; the choice
    // made in the constructor then stands.
    m_bookSection->setVisible(owned >= 2);
    m_search->setVisible(owned > kSearchAbove);
    while (QLayoutItem *item = m_bookRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<IssueToTrack> books = matching();
    // The paging counts through matching() as well, so its limit refers to this same list and the
    // indexes below stay within it.
    const int shown = m_paging->shownCount();
    int height = 0;
    for (int i = 0; i < shown; ++i) {
        const IssueToTrack &book = books[i];
        auto *row = new BookRow(book, m_chosenIssueToTrackId == book.id, m_bookList);
        // The id is copied into the handler, because book refers to a list that ends with this
        // function.
        connect(row, &QAbstractButton::clicked, this, [this, id = book.id] { chooseBook(id); });
        m_bookRows->addWidget(row);
        // A widget added to a parent already on screen starts hidden, and layouts give hidden
        // widgets no room.
        row->show();
        // The gap is counted between rows only: three rows make 168 plus two gaps.
        height += (i ? kTargetBookGap : 0) + kRowHeight;
    }
    if (m_paging->hasMore()) {
        auto *footer = new ShowMoreFooter(shown, int(books.size()), m_bookList);
        footer->setObjectName(QStringLiteral("showMoreFooter"));
        m_bookRows->addWidget(footer);
        footer->show();
        height += kTargetBookGap + footer->sizeHint().height();
    }
    // The list is as tall as its rows until it reaches kBookListHeight, and from there on it
    // scrolls. With no matching book it shrinks to nothing.
    m_bookScroll->setFixedHeight(std::clamp(height, 0, kBookListHeight));
    // Posted rather than sent, so the new height is taken up after this function has finished
    // changing the rows.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void ShareTargetSheet::renderCategories() {
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Category &category : std::as_const(m_loadedCategories)) {
        auto *chip = new Pill(category.name, Pill::Kind::Choice, m_chips);
        chip->setObjectName(QStringLiteral("shareCategory_%1").arg(category.id));
        chip->setCompact(true);
        // With no category chosen the comparison is false for each chip, so none is marked.
        chip->setChosen(m_chosenCategoryId == category.id);
        connect(chip, &QAbstractButton::clicked, this, [this, id = category.id] { toggleCategory(id); });
        m_chipRow->addWidget(chip);
        chip->show();
    }
    // Takes up the spare width so that a few chips stay at the left instead of spreading out. It
    // is an item of the row, so the loop above removes it before the next drawing.
    m_chipRow->addStretch(1);
    // A category is optional, so the section simply stays away while the list is loading, when it
    // is empty and when it could not be loaded.
    m_categorySection->setVisible(!m_loadingCategories && !m_loadedCategories.isEmpty());
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Hides the chips until the answer for the chosen book arrives. The signal follows a failure as
// well as a success, so a listener learns that the wait is over, not that there are categories.
void ShareTargetSheet::loadCategories() {
    m_loadingCategories = true;
    renderCategories();
    auto done = [this](Result<QList<Category>> result) {
        m_loadingCategories = false;
        // A failure leaves the list as it was, which after chooseBook() means empty.
        if (result.ok())
            m_loadedCategories = result.value();
        renderCategories();
        emit categoriesLoaded();
    };
    // Either call below replaces the handle, which drops an earlier request's answer: after quick
    // taps on two books, the first one's categories cannot appear under the second.
    const std::optional<qint64> active = m_session.activeIssueToTrackId();
    // The active book's list is cached and answers offline too; another
    // book's is asked for that book.
    if (!m_chosenIssueToTrackId || m_chosenIssueToTrackId == active)
        m_categoriesCall = m_api.ledger().listCategories(this, done);
    else
        m_categoriesCall = m_api.ledger().listCategoriesOf(*m_chosenIssueToTrackId, this, done);
}

void ShareTargetSheet::chooseBook(qint64 id) {
    // Set before the two calls at the end, since renderBooks() marks the chosen row by it and
    // loadCategories() asks for its list.
    m_chosenIssueToTrackId = id;
    // A category id belongs to one book, so it must not travel into the answer for another.
    m_chosenCategoryId.reset();
    // The previous book's categories are never offered for this one, not even
    // when this book's list cannot be loaded.
    m_loadedCategories.clear();
    renderBooks();
    loadCategories();
}

// A second tap on the chosen chip clears it, because the category is optional: tapping 7 chooses
// 7, tapping 7 again chooses none, and tapping 9 instead moves the choice to 9.
void ShareTargetSheet::toggleCategory(qint64 id) {
    if (m_chosenCategoryId == id)
        m_chosenCategoryId.reset();
    else
        m_chosenCategoryId = id;
    renderCategories();
}

// The book and the category may both be empty here, and the receiver of the answer has to cope
// with that. Outside a navigator nothing happens.
void ShareTargetSheet::answer(TxnType type, bool useAssistant) {
    ShareAnswer result;
    result.type = type;
    result.issueToTrackId = m_chosenIssueToTrackId;
    result.categoryId = m_chosenCategoryId;
    result.useAssistant = useAssistant;
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(result));
}

bool ShareTargetSheet::eventFilter(QObject *watched, QEvent *event) {
    // The chips have no scroll bar: a plain mouse wheel moves them sideways.
    if (watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // Only a purely vertical turn is translated; a sideways one goes on to the scroll area,
        // which handles it itself.
        if (delta.x() == 0 && delta.y() != 0) {
            QScrollBar *bar = m_chipScroll->horizontalScrollBar();
            // The hidden scroll bar still keeps the position and limits it to its range. Turning
            // the wheel down gives a negative delta, so a common notch of -120 moves the chips on
            // by 60.
            bar->setValue(bar->value() - delta.y() / 2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The line under the title wraps, so a narrower sheet needs more height, and only the layout knows
// how much.
int ShareTargetSheet::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QWidget *ShareTargetSheet::ask(ApiService &api, Session &session, Navigator *navigator, bool isText, QObject *context,
                               SharedIntake::AskDone done) {
    // Without a navigator there is no sheet, and done is not called; the null result is the only
    // sign.
    if (!navigator)
        return nullptr;
    auto *sheet = new ShareTargetSheet(api, session, isText);
    navigator->showSheet(sheet, context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // A sheet dismissed without an answer brings no ShareAnswer, and done then hears an empty
        // value, so the caller can tell that nothing was chosen.
        if (result.isValid() && result.canConvert<ShareAnswer>())
            done(result.value<ShareAnswer>());
        else
            done(std::nullopt);
    });
    return sheet;
}
