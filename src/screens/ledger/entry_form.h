#pragma once

#include "models/ledger.h"
#include "models/txn_type.h"
#include "ui/kit/field_button.h"
#include "ui/theme.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Pill;
class SectionHeader;

// The blocks that the new-entry, edit-entry and entry pages share, so that
// they read and look alike: the side's colours and pills, the captions, the
// category and day fields, and where a receipt comes from.
namespace entry_form {

// The ledger's two sides keep their own colours whatever the book's palette.
ColorRole sideRole(TxnType type);
// "Ingresos" / "Income" or "Gastos" / "Expense".
QString sideName(TxnType type);
// Paints widget in the side's colours through the style sheet's "side"
// property: a tinted panel, its amount field, a filled button.
void paintSide(QWidget *widget, TxnType type);

// "Descripción", "Categoría", …: the caption above a block of a form, in
// capitals or, with Words, as written.
enum class Case { Capitals, Words };
SectionHeader *caption(const QString &text, QWidget *parent, Case letters = Case::Capitals);

// The two sides, side by side and equally wide; the current one is chosen in
// its colour. A tap on the other one is reported, never acted on here.
class SidePills : public QWidget {
    Q_OBJECT
public:
    explicit SidePills(QWidget *parent = nullptr);
    void setSide(TxnType type);
    // While locked (a save under way) neither pill takes a tap.
    void setLocked(bool locked);
    Pill *pill(TxnType type) const;

signals:
    void otherPicked(TxnType type);

private:
    void refresh();

    Pill *m_income;
    Pill *m_expense;
    TxnType m_side = TxnType::Expense;
    bool m_locked = false;
};

// The field that shows the chosen category and opens the picker.
class CategoryField : public FieldButton {
    Q_OBJECT
public:
    explicit CategoryField(QWidget *parent = nullptr);
    // The chosen category's name, or "No category" in grey when no loaded
    // category has the id; "…" while loading. With offerCreate and nothing
    // loaded it invites the user to create the first one.
    void setCategories(const QList<Category> &categories, std::optional<qint64> id, bool loading = false,
                       bool offerCreate = false);
};

// Opens the category picker over from; done gets the picked id, or none for
// "No category". A dismissed sheet calls nothing.
void pickCategory(QWidget *from, const QList<Category> &categories, std::optional<qint64> current,
                  std::function<void(std::optional<qint64>)> done);

// The calendar in a dialog over from, opening on initial (or the nearest day
// that can be picked); done gets the picked day. Cancel calls nothing.
void pickDay(QWidget *from, const QDate &initial, const QDate &first, const QDate &last,
             std::function<void(const QDate &)> done);

// A file chosen on this device for an entry.
struct PickedFile {
    QString path;
    QString name;
};

// Asks where a receipt comes from (a photo, the gallery, a file and, with
// offerRemove, no receipt at all) and picks it. done gets the file, or
// nothing for "remove"; a dismissed sheet or a cancelled pick calls nothing.
void pickReceipt(QWidget *from, bool offerRemove, std::function<void(std::optional<PickedFile>)> done);

} // namespace entry_form
