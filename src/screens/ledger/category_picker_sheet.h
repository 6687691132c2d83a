#pragma once

#include "models/ledger.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

// What the user chose: a category, or none for "No category".
struct CategoryPick {
    std::optional<qint64> id;
};

// The bottom sheet in which an entry's category is chosen from the list the
// caller already loaded; a search field narrows long lists. It calls nothing.
class CategoryPickerSheet : public QWidget {
    Q_OBJECT
public:
    CategoryPickerSheet(QList<Category> categories, std::optional<qint64> currentId, QWidget *parent = nullptr);

    // done gets the pick, or nothing when the sheet is dismissed.
    static void pick(QWidget *from, const QList<Category> &categories, std::optional<qint64> currentId,
                     QObject *context, std::function<void(std::optional<CategoryPick>)> done);

    // The categories whose lower-cased name holds the trimmed, lower-cased query.
    static QList<Category> matching(const QList<Category> &categories, const QString &query);

private:
    void render();
    QWidget *row(const QString &name, const QString &icon, bool current, std::optional<qint64> id);

    QList<Category> m_categories;
    std::optional<qint64> m_currentId;
    QLineEdit *m_search;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
};
