#pragma once

#include "models/ledger.h"
#include "ui/kit/field_button.h"
#include "ui/kit/side_pills.h"
#include "ui/theme.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class SectionHeader;

// The blocks that the new-entry, edit-entry and entry pages share, so that
// they read and look alike: the side's panel, the captions, the category and
// day fields, and where a receipt comes from. The side pills are the kit's.
namespace entry_form {

// Paints widget in the side's colours through the style sheet's "side"
// property: a tinted panel, its amount field, a filled button.
void paintSide(QWidget *widget, TxnType type);

// "Descripción", "Categoría", …: the caption above a block of a form, in
// capitals or, with Words, as written.
enum class Case { Capitals, Words };
SectionHeader *caption(const QString &text, QWidget *parent, Case letters = Case::Capitals);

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
