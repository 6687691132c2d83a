#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class LabelledAction;
class QMenu;
class Session;

enum class CategorySort { Name, BalanceHigh, SpentHigh };

// The active book's categories, each a card with its balance, what came in
// and what went out. Every member searches, sorts and adds; the book's admins
// also rename and delete, and (when the assistant is on) let it propose
// categories for the business. The server keeps the totals: after each change
// the list is simply asked for again. Closes with no value.
class CategoriesScreen : public ListPage {
    Q_OBJECT
public:
    CategoriesScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen opens it: pushed as a page, closing with nothing.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The categories whose lower-cased name holds the trimmed, lower-cased
    // query, in the given order.
    static QList<Category> visibleOf(const QList<Category> &categories, const QString &query, CategorySort sort);
    static QString sortLabel(CategorySort sort);
    // The delete question's title, the name between straight quotes.
    static QString deleteTitle(const QString &name);

    QList<Category> categories() const { return m_categories; }
    QList<Category> visible() const { return visibleOf(m_categories, query(), m_sort); }
    CategorySort sort() const { return m_sort; }
    bool isProposing() const { return m_proposing; }

    // A loud load gives the body to the spinner at once; a quiet one keeps the list on view.
    void load(bool quiet = false);
    void setSort(CategorySort sort);
    // Asks for a name; with existing set it renames that category.
    void addOrRename(const std::optional<Category> &existing = std::nullopt);
    // Asks first; only an explicit "Delete" deletes.
    void confirmDelete(const Category &category);
    // The assistant's proposals: the business type (asked when the book has
    // none), the sheet, and a reload when anything was created.
    void proposeWithAi();

signals:
    // A load's answer was applied (success or failure).
    void loaded();

private:
    void setupHeader();
    void setupActions();
    // Every fixed text; again on each language change.
    void retranslate();
    void refreshSortMenu();
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void renderEmpty(bool noMatch);
    void openMenu(const Category &category, QWidget *anchor);
    void businessType(std::function<void(std::optional<QString>)> done);

    ApiService &m_api;
    Session &m_session;
    QList<Category> m_categories;
    // The cards' list, worked out at each drawing.
    QList<Category> m_shown;
    CategorySort m_sort = CategorySort::Name;
    bool m_proposing = false;
    CallHandle m_load;
    CallHandle m_saveType;

    LabelledAction *m_aiAction = nullptr;
    QPointer<QMenu> m_menu;
};
