/*
 * Shows a searchable, sortable list of categories and carries out creating, renaming, deleting and
 * the assistant's proposals. load fetches the list into m_categories, render filters and sorts it
 * into m_shown, and cardAt builds a card from each entry there. Changes go to the server and, once
 * accepted, call load again, so no total is adjusted locally. Dialogs and answers come back later,
 * so their callbacks hold a QPointer to the screen and stop when it is gone. m_proposing spans the
 * whole proposal flow, from the business type to the closing of the sheet.
 */
#include "screens/ledger/categories_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/categories_ai_sheet.h"
#include "screens/ledger/category_name_dialog.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/menu_placement.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The sort menu gets its entries in this order; a new enumerator must also be added here to be
// offered.
const QList<CategorySort> kCategorySorts{CategorySort::Name, CategorySort::BalanceHigh, CategorySort::SpentHigh};

// A grey caption over an amount in its side's colour.
QWidget *figure(const QString &caption, const QString &amount, TextStyle style, ColorRole role, Qt::Alignment align,
                const QString &name, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *top = new TextLabel(caption, TextStyle::Caption, ColorRole::Muted, box);
    top->setAlignment(align);
    col->addWidget(top);
    auto *value = new TextLabel(amount, style, role, box);
    // The object name goes on the amount's label, not on the box, so a lookup by name finds the
    // figure itself.
    value->setObjectName(name);
    value->setAlignment(align);
    col->addWidget(value);
    return box;
}

// The balance with the two small figures beside it, or under it when a
// narrow card or large amounts leave no room side by side.
class FigureRow : public QWidget {
public:
    // Both widgets become children of the row because resizeEvent places them in the row's own
    // coordinates. No layout manages them, so the size methods below have to answer for both
    // arrangements. The height-for-width flag makes the enclosing layout ask for a height that
    // suits the width it gives.
    FigureRow(QWidget *balance, QWidget *stats, QWidget *parent) : QWidget(parent), m_balance(balance), m_stats(stats) {
        balance->setParent(this);
        stats->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Side by side needs both preferred widths plus the gap, and an exact match still fits. With
    // widths of 120 and 150 and a gap of 16 that is 286, so a width of 286 keeps one line and 285
    // stacks.
    bool fits(int width) const { return side().width() + kGap + m_stats->sizeHint().width() <= width; }
    QSize sizeHint() const override {
        return {side().width() + kGap + m_stats->sizeHint().width(), qMax(side().height(), m_stats->sizeHint().height())};
    }
    // The width is only that of the wider part, since the two may stack: with widths of 120 and
    // 150 the row can shrink to 150 instead of forcing the card to the side-by-side width.
    QSize minimumSizeHint() const override {
        return {qMax(side().width(), m_stats->sizeHint().width()), qMax(side().height(), m_stats->sizeHint().height())};
    }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same fits test as resizeEvent; if they differed, the row would get the height of
    // one arrangement and be laid out in the other. With heights of 40 and 30 and a stack gap of
    // 8, it asks for 40 side by side and 78 stacked.
    int heightForWidth(int width) const override {
        const int a = side().height();
        const int b = m_stats->sizeHint().height();
        return fits(width) ? qMax(a, b) : a + kStackGap + b;
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const QSize a = side();
        const QSize b = m_stats->sizeHint();
        if (fits(width())) {
            // Both parts stand on the bottom edge, so the small figures line up with the foot of
            // the large balance.
            m_balance->setGeometry(0, height() - a.height(), a.width(), a.height());
            m_stats->setGeometry(width() - b.width(), height() - b.height(), b.width(), b.height());
        } else {
            // A part wider than the row is cut to the row's width: stats that want 150 in a width
            // of 140 start at 0 and get 140, instead of starting at -10.
            m_balance->setGeometry(0, 0, qMin(a.width(), width()), a.height());
            m_stats->setGeometry(qMax(0, width() - b.width()), a.height() + kStackGap, qMin(b.width(), width()),
                                 b.height());
        }
    }

private:
    QSize side() const { return m_balance->sizeHint(); }
    static constexpr int kGap = Metrics::kSpace16;
    static constexpr int kStackGap = Metrics::kSpace8;
    QWidget *m_balance;
    QWidget *m_stats;
};

} // namespace

// Works on a copy and leaves the given list as it is. A blank query keeps every category. The
// sorts are stable, so categories that compare equal stay in the order of the given list and do
// not swap places between redraws.
QList<Category> CategoriesScreen::visibleOf(const QList<Category> &categories, const QString &query, CategorySort sort) {
    QList<Category> out;
    const QString q = query.trimmed().toLower();
    for (const Category &c : categories)
        if (q.isEmpty() || c.name.toLower().contains(q))
            out.append(c);
    switch (sort) {
    case CategorySort::Name:
        // Both names are lower-cased so that capitals do not decide the order; compared as
        // written, "Tickets" would come before "catering".
        std::stable_sort(out.begin(), out.end(),
                         [](const Category &a, const Category &b) { return a.name.toLower() < b.name.toLower(); });
        break;
    case CategorySort::BalanceHigh:
        // Overdrawn categories end up last: balances of -20, 50 and 0 become 50, 0, -20.
        std::stable_sort(out.begin(), out.end(),
                         [](const Category &a, const Category &b) { return a.balance > b.balance; });
        break;
    case CategorySort::SpentHigh:
        std::stable_sort(out.begin(), out.end(),
                         [](const Category &a, const Category &b) { return a.expense > b.expense; });
        break;
    }
    return out;
}

QString CategoriesScreen::sortLabel(CategorySort sort) {
    switch (sort) {
    case CategorySort::Name: return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case CategorySort::BalanceHigh:
        return tr2(QStringLiteral("Mayor saldo primero"), QStringLiteral("Highest balance first"));
    case CategorySort::SpentHigh: return tr2(QStringLiteral("Más gastado primero"), QStringLiteral("Most spent first"));
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

HomeRoutes::Opener CategoriesScreen::homeOpener(ApiService &api, Session &session) {
    // The opener keeps references to api and session, so both must outlive it. When home has no
    // navigator, nothing is pushed and done is not called.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new CategoriesScreen(api, session), context, std::move(done));
    };
}

QString CategoriesScreen::deleteTitle(const QString &name) {
    return isSpanish() ? QStringLiteral("¿Eliminar \"%1\"?").arg(name) : QStringLiteral("Delete \"%1\"?").arg(name);
}

// The setup methods come first because retranslate and render use the buttons they create. load
// comes last because it already draws once before the answer arrives. Session changes trigger a
// redraw since the admin and assistant flags decide which actions are offered.
CategoriesScreen::CategoriesScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("categories"), QStringLiteral("category"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("categoriesScreen"));
    setupHeader();
    setupActions();
    connect(&m_session, &Session::aiEnabledChanged, this, &CategoriesScreen::render);
    connect(&m_session, &Session::sessionChanged, this, &CategoriesScreen::render);
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void CategoriesScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Categorías"), QStringLiteral("Categories")));
    m_aiAction->setLabel(tr2(QStringLiteral("IA"), QStringLiteral("AI")));
    m_aiAction->setSemanticLabel(tr2(QStringLiteral("Proponer categorías"), QStringLiteral("Propose categories")));
    m_aiAction->setToolTip(tr2(QStringLiteral("Proponer categorías"), QStringLiteral("Propose categories")));
    searchBar()->setHint(tr2(QStringLiteral("Buscar categoría"), QStringLiteral("Search a category")));
    // The sort labels are texts too, so the menu has to be filled again in the new language.
    refreshSortMenu();
    fab()->setCaption(tr2(QStringLiteral("Nueva categoría"), QStringLiteral("New category")));
}

void CategoriesScreen::refreshSortMenu() {
    showSorts<CategorySort>(kCategorySorts, m_sort, &CategoriesScreen::sortLabel, [this](CategorySort s) { setSort(s); });
}

void CategoriesScreen::setupHeader() {
    // Created with an empty label; retranslate supplies the texts, so that they live in one place
    // for both languages.
    m_aiAction = new LabelledAction(QStringLiteral("auto_awesome"), QString(), 44, appBar());
    m_aiAction->setObjectName(QStringLiteral("proposeCategories"));
    connect(m_aiAction, &QAbstractButton::clicked, this, &CategoriesScreen::proposeWithAi);
    appBar()->addWidget(m_aiAction);
    addSearch(QStringLiteral("categorySearch"));
}

void CategoriesScreen::setupActions() {
    addFab(QStringLiteral("newCategory"), QStringLiteral("add"));
    // The lambda drops the clicked signal's bool and calls addOrRename without a category, which
    // means "create".
    connect(fab(), &QPushButton::clicked, this, [this] { addOrRename(); });
}

void CategoriesScreen::render() {
    m_aiAction->setVisible(m_session.isAdmin() && m_session.aiEnabled());
    // Tests the full list, not the filtered one: a query without matches must leave the search
    // field in place, or the user could not clear it.
    searchRow()->setVisible(!m_categories.isEmpty());
    // Must be refreshed before showList, because cardCount and cardAt read m_shown.
    m_shown = visible();
    // At most one of these three is true, and none while loading. After a failed first load the
    // list is empty too, but failed keeps that from being presented as "no categories yet". With 5
    // categories and a query that none contains, m_shown is empty while m_categories is not, which
    // gives noMatch.
    const bool failed = !isLoading() && error().has_value();
    const bool empty = !isLoading() && !failed && m_categories.isEmpty();
    const bool noMatch = !isLoading() && !failed && !empty && m_shown.isEmpty();
    renderEmpty(noMatch);
    showList(isLoading(), error(), empty || noMatch);
}

void CategoriesScreen::renderEmpty(bool noMatch) {
    if (noMatch)
        return setEmptyTexts(QStringLiteral("search_off"),
                             tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    setEmptyTexts(QStringLiteral("category"),
                  tr2(QStringLiteral("Aún no hay categorías"), QStringLiteral("No categories yet")),
                  tr2(QStringLiteral("Crea categorías como Entradas, Catering o Patrocinio para ver cuánto "
                                     "dinero tiene cada una."),
                      QStringLiteral("Create buckets like Tickets, Catering or Sponsorship to see how much "
                                     "money each one holds.")));
}

QWidget *CategoriesScreen::cardAt(int index) {
    // This reference points into m_shown and is valid only until the next render replaces that
    // list, so anything that runs later needs its own copy.
    const Category &category = m_shown.at(index);
    auto *box = new Card(grid());
    box->setObjectName(QStringLiteral("category_%1").arg(category.id));
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace16, Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace16);
    body->setSpacing(Metrics::kSpace14);

    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kRowGap);
    top->addWidget(new IconTile(QStringLiteral("savings"), ColorRole::Primary, ColorRole::Background, Metrics::kLeadLarge, box));
    auto *name = new TextLabel(category.name, TextStyle::TitleMedium, ColorRole::Text, box);
    name->setObjectName(QStringLiteral("categoryName"));
    // A long name wraps onto more lines, and the minimum width keeps some room for it between the
    // icon and the menu button.
    name->setWordWrap(true);
    name->setMinimumWidth(60);
    top->addWidget(name, 1);
    if (m_session.isAdmin()) {
        auto *more = new IconButton(QStringLiteral("more_horiz"), tr2(QStringLiteral("Más"), QStringLiteral("More")),
                                    box);
        more->setObjectName(QStringLiteral("categoryMore"));
        more->setRole(ColorRole::Muted);
        // A redraw may delete the card while its button is still referred to; the QPointer then
        // turns null, and openMenu copes with that.
        QPointer<QWidget> anchor(more);
        connect(more, &QAbstractButton::clicked, this, [this, category, anchor] { openMenu(category, anchor); });
        top->addWidget(more, 0, Qt::AlignTop);
    }
    body->addLayout(top);

    // A balance of exactly zero counts as positive and takes the income colour.
    const ColorRole balanceRole = category.balance >= 0 ? ColorRole::Income : ColorRole::Expense;
    // The box is only the first parent; the FigureRow built at the end takes this widget and the
    // stats over.
    QWidget *balance = figure(tr2(QStringLiteral("Saldo"), QStringLiteral("Balance")), money(category.balance),
                              TextStyle::Headline, balanceRole, Qt::AlignLeft, QStringLiteral("categoryBalance"), box);
    auto *stats = new QWidget(box);
    auto *statsLine = new QHBoxLayout(stats);
    statsLine->setContentsMargins(0, 0, 0, 0);
    statsLine->setSpacing(Metrics::kSpace16);
    statsLine->addWidget(figure(tr2(QStringLiteral("Entra"), QStringLiteral("In")), money(category.income),
                                TextStyle::CardTitle, ColorRole::Income, Qt::AlignRight,
                                QStringLiteral("categoryIncome"), stats));
    statsLine->addWidget(figure(tr2(QStringLiteral("Sale"), QStringLiteral("Out")), money(category.expense),
                                TextStyle::CardTitle, ColorRole::Expense, Qt::AlignRight,
                                QStringLiteral("categoryExpense"), stats));
    body->addWidget(new FigureRow(balance, stats, box));
    return box;
}

void CategoriesScreen::openMenu(const Category &category, QWidget *anchor) {
    // The menu deletes itself on closing and m_menu is a QPointer, so it is non-null here only
    // while an earlier menu still exists. That one is removed so that two menus never share the
    // member.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("categoryMenu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setProperty("roomy", true);
    QAction *rename = m_menu->addAction(tr2(QStringLiteral("Renombrar"), QStringLiteral("Rename")));
    rename->setObjectName(QStringLiteral("rename"));
    QAction *remove = m_menu->addAction(tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")));
    remove->setObjectName(QStringLiteral("delete"));
    // Both actions capture the category by value, because a load may replace the lists while the
    // menu is open.
    connect(rename, &QAction::triggered, this, [this, category] { addOrRename(category); });
    connect(remove, &QAction::triggered, this, [this, category] { confirmDelete(category); });
    // Opens at the button's lower left corner, or at the mouse pointer when the button no longer
    // exists.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    popupInWindow(m_menu, anchor ? anchor : this, at);
}

// Reorders the categories already held, without a request. m_sort is set first because both the
// menu and the redraw read it.
void CategoriesScreen::setSort(CategorySort sort) {
    m_sort = sort;
    refreshSortMenu();
    render();
}

// A loud load clears the old error and draws the loading state before the request goes out; a
// quiet one changes nothing on view until the answer. Either way the answer ends in the same
// callback, which redraws and then emits loaded.
void CategoriesScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    QPointer<CategoriesScreen> self(this);
    m_load = m_api.ledger().listCategories(this, [self](Result<QList<Category>> r) {
        if (!self)
            return;
        if (r.ok()) {
            // Only a success replaces the list and restarts the paging. A failure leaves
            // m_categories as it was and just records the error.
            self->m_categories = r.value();
            self->setError(std::nullopt);
            self->paging()->resetPaging();
        } else {
            self->setError(errorText(r.error()));
        }
        // Loading must be off before render, which otherwise would draw neither the error nor the
        // empty state. loaded comes last, so its listeners find the new state in place.
        self->setLoading(false);
        self->render();
        emit self->loaded();
    });
}

// Creating and renaming share the dialog, the checks and the handling of the answer; only the
// final request differs. The list is not touched here: the new name shows up once the reload has
// answered.
void CategoriesScreen::addOrRename(const std::optional<Category> &existing) {
    QPointer<CategoriesScreen> self(this);
    const std::optional<QString> initial = existing ? std::optional<QString>(existing->name) : std::nullopt;
    // Without a title the dialog chooses its own heading and button text, depending on whether an
    // initial name is passed.
    CategoryNameDialog::ask(this, initial, std::nullopt, std::nullopt, this,
                            [self, existing](std::optional<QString> answer) {
                                // No answer means the dialog was dismissed, and a name of spaces
                                // only is dropped in the same way below, without a message.
                                if (!self || !answer)
                                    return;
                                const QString name = answer->trimmed();
                                if (name.isEmpty())
                                    return;
                                // Takes a pointer so that null can stand for success. The error
                                // belongs to the result still being handled, so the pointer must
                                // not be kept after the call.
                                auto done = [self](const CallError *error) {
                                    if (!self)
                                        return;
                                    if (error)
                                        return SnackBar::show(self, errorText(*error));
                                    Navigator::markChanged(self);
                                    self->load();
                                };
                                // Only success or failure matters here; the returned category is
                                // ignored because the reload brings it in with its totals.
                                auto onCategory = [done](Result<Category> r) { done(r.ok() ? nullptr : &r.error()); };
                                // Each change keeps its own handle: a second change must not drop the first one's answer.
                                if (existing)
                                    self->m_api.ledger().renameCategory(existing->id, name, self, onCategory);
                                else
                                    self->m_api.ledger().createCategory(name, self, onCategory);
                            });
}

void CategoriesScreen::confirmDelete(const Category &category) {
    ConfirmOptions options;
    options.title = deleteTitle(category.name);
    options.message = tr2(
        QStringLiteral("Las transacciones conservan su historial pero ya no estarán asignadas a esta categoría."),
        QStringLiteral("Transactions keep their history but will no longer be assigned to this category."));
    options.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    options.cancelText = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    options.destructive = true;
    QPointer<CategoriesScreen> self(this);
    // The id is all the request needs, so later changes to the list cannot alter which category is
    // deleted.
    const qint64 id = category.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // The card stays until the server has accepted the deletion and the list is loaded again;
        // on a refusal it remains, with the error in a snack bar.
        self->m_api.ledger().deleteCategory(id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, errorText(r.error()));
            Navigator::markChanged(self);
            self->load();
        });
    });
}

// done may run before this method returns, when the book already has a type, or much later, after
// the dialog and the save. It gets the trimmed type, or none when the question was dismissed or
// left blank, and is not called once the screen is gone.
void CategoriesScreen::businessType(std::function<void(std::optional<QString>)> done) {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    if (book && book->businessType && !book->businessType->trimmed().isEmpty())
        return done(book->businessType->trimmed());
    QPointer<CategoriesScreen> self(this);
    // The question reuses the name dialog with its own title and hint, which replace the wording
    // about categories.
    CategoryNameDialog::ask(this, QString(),
                            tr2(QStringLiteral("¿Qué vende la tienda?"), QStringLiteral("What does the shop sell?")),
                            tr2(QStringLiteral("ej. abarrotes, ferretería, farmacia, repuestos de moto"),
                                QStringLiteral("e.g. groceries, hardware, pharmacy, motorbike parts")),
                            this, [self, done](std::optional<QString> answer) {
                                if (!self)
                                    return;
                                const QString type = answer.value_or(QString()).trimmed();
                                if (type.isEmpty())
                                    return done(std::nullopt);
                                // Only the business type is set. done waits for this save to be
                                // answered, so the proposals start after it.
                                IssueToTrackChanges changes;
                                changes.businessType = type;
                                // Saved for next time; a failure only means the question comes back then.
                                self->m_saveType = self->m_api.books().updateIssueToTrack(
                                    changes, self, [done, type](Result<void>) { done(type); });
                            });
}

void CategoriesScreen::proposeWithAi() {
    // A second tap does nothing while a proposal is under way. The admin check is repeated here
    // although render hides the button from others.
    if (m_proposing || !m_session.isAdmin())
        return;
    // Set before businessType, which may call back at once; set afterwards, it could overwrite the
    // reset to false made in that callback.
    m_proposing = true;
    QPointer<CategoriesScreen> self(this);
    businessType([self](std::optional<QString> type) {
        if (!self)
            return;
        // Without a type there is nothing to propose for, so the flag is released and the button
        // works again.
        if (!type) {
            self->m_proposing = false;
            return;
        }
        CategoriesAiSheet::show(self->m_api, self, *type, self, [self](std::optional<int> created) {
            if (!self)
                return;
            // Released however the sheet ended. The reload follows only a count above zero; a
            // dismissed sheet gives no count, which is treated as 0.
            self->m_proposing = false;
            if (created.value_or(0) > 0)
                self->load();
        });
    });
}
