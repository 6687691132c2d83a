/*
 * Lets the user define colours and sizes, crosses them into combinations, and edits a count and an
 * optional own price for each one. The two value lists decide what is shown, while a map of rows
 * keyed by lower-cased colour and size holds the figures. Rows stay in that map after their value
 * is removed, so a value added back finds its old count and price. Most edits change this state
 * and then call render(), which rebuilds chips and rows; typing a count is the exception and
 * refreshes just what depends on it. Saving first asks about combinations that would lose units,
 * then sends the whole current set and finishes the page with the returned product.
 */
#include "screens/products/product_variants_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/products_api.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "shell/refusal_room.h"
#include "ui/confirm_dialog.h"
#include "ui/flow_layout.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/section_header.h"
#include "ui/kit/step_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr int kVariantsSaveHeight = 52;
constexpr int kVariantCountWidth = 46;

// One question with one field: the new value of an axis, or a row's own price.
class VariantPromptDialog : public QWidget {
public:
    // The dialog finishes with the typed text on confirm and with no value on cancel. With decimal
    // set, the text is limited to price characters and must also read as an amount before the
    // dialog closes.
    VariantPromptDialog(const QString &title, const QString &hint, const QString &note, const QString &text,
                        const QString &confirm, bool decimal) {
        setObjectName(QStringLiteral("promptDialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
        column->setSpacing(Metrics::kSpace10);
        column->addWidget(new TextLabel(title, TextStyle::TitleMedium, ColorRole::Text, this));
        m_field = new TextField(QString(), this);
        m_field->setName(QStringLiteral("promptField"));
        m_field->setPlaceholder(hint);
        m_field->setText(text);
        if (decimal) {
            // The pattern only limits which characters can be typed. Something like "1,2.3." still
            // passes it, so the confirm handler checks the whole text again.
            m_field->edit()->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_field));
            m_field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        }
        if (!note.isEmpty())
            m_field->setHelper(note);
        column->addWidget(m_field);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *no = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
        no->setObjectName(QStringLiteral("promptCancel"));
        auto *yes = new Button(confirm, Button::Kind::Primary, this);
        yes->setObjectName(QStringLiteral("promptConfirm"));
        yes->setCompact(true);
        yes->setDefault(true);
        row->addWidget(no);
        row->addWidget(yes);
        column->addLayout(row);
        // Finishing with no value is what lets variantPrompt tell a cancel from a confirmed blank
        // field.
        connect(no, &QPushButton::clicked, this, [this] { Navigator::of(this)->finish(this); });
        // A price that is no amount stays in its field with the error; a blank one is an answer.
        connect(yes, &QPushButton::clicked, this, [this, decimal] {
            if (decimal && isUnreadableMoney(m_field->text()))
                return m_field->setError(AppLocalizations::current().unreadableAmount());
            Navigator::of(this)->finish(this, m_field->text());
        });
        // The error belongs to the text that was refused, so the next change to that text takes it
        // away.
        connect(m_field, &TextField::textChanged, this, [this] { m_field->setError({}); });
        // Enter goes through the button's click, so it meets the same amount check as the pointer
        // does.
        connect(m_field->edit(), &QLineEdit::returnPressed, yes, &QPushButton::click);
    }

protected:
    // Focus is set once the dialog is shown, so the user can type straight away without clicking
    // the field.
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        m_field->edit()->setFocus();
    }

private:
    TextField *m_field;
};

// Takes over the dialog: it is handed to the navigator, or deleted here when from has none. done
// runs only for a confirmed answer, which may be an empty string; after a cancel it is not called
// at all.
void variantPrompt(QWidget *from, VariantPromptDialog *dialog, std::function<void(QString)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return delete dialog;
    nav->showDialog(dialog, from, [done](const QVariant &result) {
        if (result.isValid())
            done(result.toString());
    });
}

// Turns the empty string that a Combo uses for an absent axis into the missing value that a
// ProductVariant uses, so a size-only row carries no colour rather than a blank one.
std::optional<QString> variantOrNone(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Without a navigator nothing is pushed and done is not called. Otherwise the type of the page's
// result decides: send() finishes with a Product, and a result of any other type, or none, reaches
// done as no product.
void ProductVariantsScreen::open(ApiService &api, QWidget *from, const Product &product, QObject *context,
                                 std::function<void(std::optional<Product>)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new ProductVariantsScreen(api, product), context, [done](const QVariant &result) {
        if (done)
            done(result.metaType() == QMetaType::fromType<Product>() ? std::optional<Product>(result.value<Product>())
                                                                     : std::nullopt);
    });
}

// For example, "Red" and "M" give "red|m", and a size alone gives "|m". Every lookup in m_rows and
// m_stockCtrls must go through this, or an edit would land under a key that the drawing code does
// not find.
QString ProductVariantsScreen::keyOf(const QString &colour, const QString &size) {
    return colour.toLower() + QLatin1Char('|') + size.toLower();
}

// An axis without values is left out instead of emptying the product: colours red and blue with no
// sizes give two combinations, and with sizes S and M they give four, red S, red M, blue S, blue
// M. With both lists empty the result is empty.
QList<ProductVariantsScreen::Combo> ProductVariantsScreen::combos(const QStringList &colours, const QStringList &sizes) {
    QList<Combo> out;
    if (sizes.isEmpty()) {
        for (const QString &c : colours)
            out.append({c, QString()});
    } else if (colours.isEmpty()) {
        for (const QString &s : sizes)
            out.append({QString(), s});
    } else {
        for (const QString &c : colours)
            for (const QString &s : sizes)
                out.append({c, s});
    }
    return out;
}

// Zero counts as no own price, so typing "0" has the same effect as clearing it: the row goes back
// to following the product.
std::optional<Cents> ProductVariantsScreen::ownPriceOf(const QString &typed) {
    const std::optional<Cents> cents = Cents::typed(typed);
    return cents && *cents > 0 ? cents : std::nullopt;
}

// The order matters: the rows are loaded first, the setup methods then create the widgets in the
// order they appear on the page, render() fills those widgets, and the leave guard comes last so
// that its snapshot holds the loaded state.
ProductVariantsScreen::ProductVariantsScreen(ApiService &api, const Product &product, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_product(product) {
    setObjectName(QStringLiteral("productVariantsScreen"));
    // Two spellings of one value are one value, shown as its first row spells
    // it: rows are keyed ignoring case, so a second spelling would show the
    // same rows twice.
    auto absorb = [](QStringList &list, const QString &value) {
        if (!value.isEmpty() && !list.contains(value, Qt::CaseInsensitive))
            list.append(value);
    };
    for (const ProductVariant &v : m_product.variants) {
        // Trimmed as addValue() trims typed text, so a stored " Red" and a typed "red" meet under
        // one key.
        const QString colour = v.colour.value_or(QString()).trimmed();
        const QString size = v.size.value_or(QString()).trimmed();
        absorb(m_colours, colour);
        absorb(m_sizes, size);
        // The row is kept under its key with its own spelling; rowFor() later puts the spelling of
        // the lists on it. If two rows share a key, the later one is kept.
        m_rows.insert(keyOf(colour, size), v);
    }
    body()->setSpacing(Metrics::kSectionGap);
    setupHeader();
    setupAxes();
    setupRows();
    setupSave();
    render();
    // A colour or size added or taken away, an own price or a step of a count
    // is a change too, though made in a dialog or with a button.
    LeaveGuard *guard = Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2(QStringLiteral("¿Descartar los cambios de colores y tallas?"),
                                             QStringLiteral("Discard the changes to colours and sizes?")));
    });
    // The captured lists and rows are copies of the starting state, and the rule compares values
    // rather than remembering that something was touched. Adding a colour and removing it again
    // leaves the lists and rows equal to the copies. The starting rows also come from
    // rowsToSend(), so spelling that rowFor() evens out does not count as a change.
    guard->setRule([this, guard, colours = m_colours, sizes = m_sizes, rows = rowsToSend()] {
        return guard->typed() || m_colours != colours || m_sizes != sizes || rowsToSend() != rows;
    });
}

void ProductVariantsScreen::setupHeader() {
    appBar()->setTitle(tr2(QStringLiteral("Colores y tallas"), QStringLiteral("Colours and sizes")));
    // Long lists push the bottom Save out of view; this one stays in reach.
    m_barSave = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Text, this);
    m_barSave->setObjectName(QStringLiteral("variantsBarSave"));
    connect(m_barSave, &QAbstractButton::clicked, this, &ProductVariantsScreen::save);
    appBar()->addWidget(m_barSave);
    auto *name = new TextLabel(m_product.name, TextStyle::TitleMedium, ColorRole::Text, this);
    name->setObjectName(QStringLiteral("variantsProductName"));
    name->setWordWrap(true);
    body()->addWidget(name);
}

void ProductVariantsScreen::setupAxes() {
    // Both axes are built alike, colours above sizes. The boxes start empty, and renderAxis()
    // fills them through the layout installed here.
    for (bool colour : {true, false}) {
        auto *header = new SectionHeader(colour ? tr2(QStringLiteral("Colores"), QStringLiteral("Colours"))
                                                : tr2(QStringLiteral("Tallas"), QStringLiteral("Sizes")),
                                         this);
        body()->addWidget(header);
        auto *box = new QWidget(this);
        box->setObjectName(colour ? QStringLiteral("colourChips") : QStringLiteral("sizeChips"));
        new FlowLayout(box, Metrics::kSpace8);
        body()->addWidget(box);
        (colour ? m_colourBox : m_sizeBox) = box;
    }
}

void ProductVariantsScreen::setupRows() {
    m_hint = new TextLabel(
        tr2(QStringLiteral("Añade colores, tallas o ambos. Sin eso, el producto se cuenta como uno solo."),
            QStringLiteral("Add colours, sizes, or both. Without them the product is counted as "
                           "one thing.")),
        TextStyle::Body, ColorRole::Muted, this);
    m_hint->setObjectName(QStringLiteral("variantsHint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    body()->addWidget(m_hint);
    m_summary = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Muted, this);
    m_summary->setObjectName(QStringLiteral("variantsSummary"));
    body()->addWidget(m_summary);
    // Besides holding the cards, this widget is the parent of the count fields between two
    // drawings, so it has to last as long as the page does.
    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(Metrics::kSpace8);
    body()->addWidget(m_rowsBox);
    m_errorLabel = new TextLabel(QString(), TextStyle::Small, ColorRole::Danger, this);
    m_errorLabel->setObjectName(QStringLiteral("variantsError"));
    m_errorLabel->setWordWrap(true);
    body()->addWidget(m_errorLabel);
}

void ProductVariantsScreen::setupSave() {
    m_save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("variantsSave"));
    m_save->setFixedHeight(kVariantsSaveHeight);
    connect(m_save, &QAbstractButton::clicked, this, &ProductVariantsScreen::save);
    body()->addWidget(m_save);
}

// ---- State ---------------------------------------------------------------------------

ProductVariant ProductVariantsScreen::rowFor(const Combo &combo) const {
    // Looks the row up without regard to case. A combination that has no row yet gets a fresh one
    // that is not stored: it enters m_rows only once its price or count is edited, and until then
    // is built anew at each call.
    const auto it = m_rows.constFind(keyOf(combo.colour, combo.size));
    if (it != m_rows.constEnd()) {
        // A value typed again in other letters renames the rows it brings back.
        ProductVariant row = *it;
        row.colour = variantOrNone(combo.colour);
        row.size = variantOrNone(combo.size);
        return row;
    }
    return ProductVariant::newCombination(variantOrNone(combo.colour), variantOrNone(combo.size), m_product.salePrice);
}

// With no colours and no sizes the list is empty, and saving then sends an empty set.
QList<ProductVariant> ProductVariantsScreen::rowsToSend() const {
    QList<ProductVariant> out;
    for (const Combo &c : combos(m_colours, m_sizes))
        out.append(rowFor(c));
    return out;
}

// Compares the kept rows with the keys of the current combinations. Removing a colour can drop
// rows, but so can adding the first value of the other axis: a row "red|" with 5 units is dropped
// once size M is added, because the combination is now "red|m". Rows with no units are not
// counted, as no count is lost with them.
int ProductVariantsScreen::droppedWithStock() const {
    QSet<QString> keys;
    for (const Combo &c : combos(m_colours, m_sizes))
        keys.insert(keyOf(c.colour, c.size));
    int dropped = 0;
    for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
        if (!keys.contains(it.key()) && it->stockQty > 0)
            ++dropped;
    return dropped;
}

// Replaces whatever the key held. The callers pass a changed copy of rowFor(), so the first edit
// of a fresh combination is also what creates its entry.
void ProductVariantsScreen::store(const Combo &combo, const ProductVariant &variant) {
    m_rows.insert(keyOf(combo.colour, combo.size), variant);
}

void ProductVariantsScreen::addValue(bool colour, const QString &typed) {
    const QString value = typed.trimmed();
    QStringList &list = colour ? m_colours : m_sizes;
    if (value.isEmpty())
        return;
    // A value that differs only in case is ignored and the first spelling stays: with "Red"
    // listed, typing "red" changes nothing. To change the spelling, the value has to be removed
    // and added again.
    for (const QString &v : list)
        if (v.compare(value, Qt::CaseInsensitive) == 0)
            return;
    list.append(value);
    render();
}

// Only the list changes; m_rows keeps the rows. That is what lets the value be added back with its
// counts, and what droppedWithStock() reads before a save.
void ProductVariantsScreen::removeValue(bool colour, const QString &value) {
    (colour ? m_colours : m_sizes).removeAll(value);
    render();
}

void ProductVariantsScreen::setOwnPrice(const Combo &combo, const QString &typed) {
    const std::optional<Cents> price = ownPriceOf(typed);
    // In copyWith() an absent price means "leave it as it is", as step() and setCount() rely on,
    // so clearing the price needs the separate flag.
    store(combo, price ? rowFor(combo).copyWith(price) : rowFor(combo).copyWith(std::nullopt, true));
    render();
}

void ProductVariantsScreen::step(const Combo &combo, int delta) {
    const ProductVariant row = rowFor(combo);
    // A step that would go below zero is ignored: at 0, a delta of -1 gives -1 and returns before
    // any haptic click or redraw.
    if (row.stockQty + delta < 0)
        return;
    Haptics::selectionClick();
    store(combo, row.copyWith(std::nullopt, false, row.stockQty + delta));
    render();
}

void ProductVariantsScreen::setCount(const Combo &combo, const QString &typed) {
    // Stored at once; the rows are not drawn again, so the field keeps its
    // focus and is not refilled while it is typed in. What follows from the
    // count is: the summary and the row's minus button.
    const qint64 count = typed.trimmed().toLongLong();
    store(combo, rowFor(combo).copyWith(std::nullopt, false, count));
    renderSummary();
    // The card is found through the field's parent, which row() sets, and the minus button through
    // its object name. Renaming the button or placing the field in another widget would leave
    // minus in its old state while a count is typed. The condition must match the one in row().
    if (QLineEdit *edit = m_stockCtrls.value(keyOf(combo.colour, combo.size)))
        if (QWidget *card = edit->parentWidget())
            if (auto *minus = card->findChild<QWidget *>(QStringLiteral("variantMinus")))
                minus->setEnabled(!m_saving && count >= 1);
}

void ProductVariantsScreen::askValue(bool colour) {
    // The answer arrives later, when the page may already be gone, so the callback checks a
    // guarded pointer instead of using this. Blank or repeated text needs no check here, since
    // addValue() ignores it.
    QPointer<ProductVariantsScreen> self(this);
    variantPrompt(this,
                  new VariantPromptDialog(colour ? tr2(QStringLiteral("Colores"), QStringLiteral("Colours"))
                                                 : tr2(QStringLiteral("Tallas"), QStringLiteral("Sizes")),
                                          colour ? tr2(QStringLiteral("ej. rojo"), QStringLiteral("e.g. red"))
                                                 : tr2(QStringLiteral("ej. M"), QStringLiteral("e.g. M")),
                                          QString(), QString(), tr2(QStringLiteral("Añadir"), QStringLiteral("Add")),
                                          false),
                  [self, colour](const QString &text) {
                      if (self)
                          self->addValue(colour, text);
                  });
}

void ProductVariantsScreen::askPrice(const Combo &combo) {
    // The field opens with the row's own price, or empty when it has none, with the product's
    // price as the placeholder. Confirming it blank is therefore how the user returns a row to the
    // product's price.
    const ProductVariant row = rowFor(combo);
    QPointer<ProductVariantsScreen> self(this);
    variantPrompt(this,
                  new VariantPromptDialog(
                      tr2(QStringLiteral("Precio propio"), QStringLiteral("Own price")), money(m_product.salePrice),
                      tr2(QStringLiteral("Igual que el producto"), QStringLiteral("Same as the product")),
                      row.ownPrice ? row.ownPrice->fixedText() : QString(),
                      tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), true),
                  [self, combo](const QString &text) {
                      if (self)
                          self->setOwnPrice(combo, text);
                  });
}

// ---- Drawing ---------------------------------------------------------------------------

void ProductVariantsScreen::render() {
    // Safe to repeat after each change, as everything is redrawn from the lists, m_rows, m_saving
    // and m_error. Chips and cards are built anew, so they take their enabled state from m_saving
    // while being drawn; the two Save buttons last and are switched below.
    renderAxis(m_colourBox, m_colours, true);
    renderAxis(m_sizeBox, m_sizes, false);
    renderSummary();
    renderRows();
    // A refused save says why over Save, in room kept for it: Save stays
    // under the pointer.
    keepRefusalRoom(m_errorLabel);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_save->setEnabled(!m_saving);
    m_save->setBusy(m_saving);
    m_barSave->setEnabled(!m_saving);
}

QString ProductVariantsScreen::combinationCount(qint64 count) {
    return QString::number(count) +
           AppLocalizations::current().plural(count, tr2(QStringLiteral(" combinación"), QStringLiteral(" combination")),
                                              tr2(QStringLiteral(" combinaciones"), QStringLiteral(" combinations")));
}

// Totals the units over the shown combinations, not over all of m_rows, so rows of removed values
// are left out. Counts of 3, 4 and 0 read as "3 combinations · 7 in stock". With no combinations
// the hint takes the place of this line.
void ProductVariantsScreen::renderSummary() {
    const QList<Combo> all = combos(m_colours, m_sizes);
    m_hint->setVisible(all.isEmpty());
    m_summary->setVisible(!all.isEmpty());
    qint64 units = 0;
    for (const Combo &c : all)
        units += rowFor(c).stockQty;
    m_summary->setText(combinationCount(all.size()) + QStringLiteral(" · ") + QString::number(units) +
                       tr2(QStringLiteral(" en stock"), QStringLiteral(" in stock")));
}

void ProductVariantsScreen::renderAxis(QWidget *box, const QStringList &values, bool colour) {
    // Later: the chip being clicked may be one of them.
    while (QLayoutItem *item = box->layout()->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the two are disposed of
        // separately. The old chip is hidden at once because it would otherwise stay visible
        // beside the new ones until the event loop deletes it.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &value : values) {
        auto *chip = new Button(value, Button::Kind::Chip, box);
        chip->setObjectName(QStringLiteral("valueChip"));
        chip->setCheckable(false);
        chip->setIconName(QStringLiteral("close"), true);
        chip->setEnabled(!m_saving);
        // The value is captured by copy, since the list it comes from is changed by the very click
        // that uses it.
        connect(chip, &QAbstractButton::clicked, this, [this, colour, value] { removeValue(colour, value); });
        box->layout()->addWidget(chip);
    }
    auto *add = new Button(tr2(QStringLiteral("Añadir"), QStringLiteral("Add")), Button::Kind::Chip, box);
    add->setObjectName(colour ? QStringLiteral("addColour") : QStringLiteral("addSize"));
    add->setCheckable(false);
    add->setIconName(QStringLiteral("add"));
    add->setEnabled(!m_saving);
    connect(add, &QAbstractButton::clicked, this, [this, colour] { askValue(colour); });
    box->layout()->addWidget(add);
}

// Gives the one field that belongs to a key, making it on first use and reusing it in later
// drawings, so a redraw does not replace the widget the user types in. It comes back without a
// connection to setCount(); row() adds that.
QLineEdit *ProductVariantsScreen::stockCtrl(const QString &key, qint64 count) {
    QLineEdit *edit = m_stockCtrls.value(key);
    if (!edit) {
        edit = new QLineEdit(QString::number(count), m_rowsBox);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(kVariantCountWidth);
        edit->setObjectName(QStringLiteral("variantCount"));
        m_stockCtrls.insert(key, edit);
    }
    bool reads = false;
    const qint64 shown = edit->text().toLongLong(&reads);
    // Numbers are compared, not text, so "007" is left alone while the count is 7. An empty field
    // does not read as a number and is refilled, with "0" if that is the count. setText() does not
    // emit textEdited, so refilling does not call setCount() again.
    if (!reads || shown != count) {
        edit->setText(QString::number(count));
        edit->end(false);
    }
    return edit;
}

void ProductVariantsScreen::renderRows() {
    // The count fields outlive the rows drawn around them.
    for (QLineEdit *edit : std::as_const(m_stockCtrls)) {
        // Each drawing connects the field anew in row(), so the old connection must go first, or
        // one keystroke would call setCount() once for every earlier drawing.
        edit->disconnect(this);
        edit->hide();
        // The fields must leave their cards before the cards are deleted below, as a widget
        // deletes its children and m_stockCtrls would be left with dangling pointers. Fields of
        // combinations that are no longer shown stay here, hidden.
        edit->setParent(m_rowsBox);
    }
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Combo &c : combos(m_colours, m_sizes))
        m_rowsLayout->addWidget(row(c, m_rowsBox));
}

// Builds the card for one combination from its current row. The handlers capture the combination
// by value and look the row up again when used, so they do not work on figures from the time of
// drawing.
QWidget *ProductVariantsScreen::row(const Combo &combo, QWidget *parent) {
    const ProductVariant variant = rowFor(combo);
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("variant_") + keyOf(combo.colour, combo.size));
    auto *line = new QHBoxLayout;
    card->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    card->body()->addLayout(line);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    QStringList parts;
    // Either part may be empty when its axis has no values, so the name reads "red · M", "red" or
    // "M" without a stray separator.
    for (const QString &p : {combo.colour, combo.size})
        if (!p.isEmpty())
            parts << p;
    auto *name = new TextLabel(parts.join(QStringLiteral(" · ")), TextStyle::BodyStrong, ColorRole::Text, card);
    name->setObjectName(QStringLiteral("variantName"));
    texts->addWidget(name);
    auto *price = new Button(variant.ownPrice
                                 ? money(*variant.ownPrice)
                                 : tr2(QStringLiteral("Igual que el producto"), QStringLiteral("Same as the product")),
                             variant.ownPrice ? Button::Kind::Link : Button::Kind::Text, card);
    price->setObjectName(QStringLiteral("variantPrice"));
    price->setProperty("muted", !variant.ownPrice.has_value()); // grey while it follows the product
    price->setEnabled(!m_saving);
    connect(price, &QAbstractButton::clicked, this, [this, combo] { askPrice(combo); });
    texts->addWidget(price, 0, Qt::AlignLeft);
    line->addLayout(texts, 1);

    auto stepButton = [this, card, combo](const QString &icon, const QString &tooltip, const char *objectName, int delta) {
        auto *b = new StepButton(icon, tooltip, card);
        b->setObjectName(QString::fromLatin1(objectName));
        connect(b, &QAbstractButton::clicked, this, [this, combo, delta] { step(combo, delta); });
        return b;
    };
    auto *minus = stepButton(QStringLiteral("remove"), tr2(QStringLiteral("Quitar uno"), QStringLiteral("One less")),
                             "variantMinus", -1);
    minus->setEnabled(!m_saving && variant.stockQty >= 1);
    line->addWidget(minus, 0, Qt::AlignVCenter);
    // The field is borrowed from stockCtrl() and moved into this card. Changing a widget's parent
    // hides it, hence the show() below.
    QLineEdit *count = stockCtrl(keyOf(combo.colour, combo.size), variant.stockQty);
    count->setParent(card);
    count->setEnabled(!m_saving);
    count->show();
    // textEdited reports only what the user types, unlike textChanged, so filling the field from
    // code does not store a count.
    connect(count, &QLineEdit::textEdited, this, [this, combo](const QString &text) { setCount(combo, text); });
    line->addWidget(count, 0, Qt::AlignVCenter);
    auto *plus = stepButton(QStringLiteral("add"), tr2(QStringLiteral("Agregar uno"), QStringLiteral("One more")),
                            "variantPlus", 1);
    plus->setEnabled(!m_saving);
    line->addWidget(plus, 0, Qt::AlignVCenter);
    return card;
}

// ---- Saving ------------------------------------------------------------------------------

void ProductVariantsScreen::save() {
    // A save already under way is not started twice, whichever of the two Save buttons asks for
    // it.
    if (m_saving)
        return;
    // Only rows that hold units need a confirmation. Declining it sends nothing and leaves the
    // lists and rows as they were, so the user can add the removed value back.
    const int dropped = droppedWithStock();
    if (dropped == 0)
        return send();
    ConfirmOptions ask;
    ask.title = tr2(QStringLiteral("¿Quitar combinaciones con stock?"), QStringLiteral("Drop combinations with stock?"));
    ask.message = QString::number(dropped) +
                  tr2(QStringLiteral(" de las combinaciones que estás quitando todavía tienen unidades en la estantería. "
                                     "Se pierde su cuenta."),
                      QStringLiteral(" of the combinations you are removing still have units on the shelf. Their count "
                                     "is lost."));
    ask.confirmText = tr2(QStringLiteral("Quitarlas"), QStringLiteral("Remove them"));
    ask.destructive = true;
    QPointer<ProductVariantsScreen> self(this);
    ConfirmDialog::ask(this, ask, this, [self](bool yes) {
        if (self && yes)
            self->send();
    });
}

void ProductVariantsScreen::send() {
    // Set before render() so that the chips, prices, counts and both Save buttons are disabled
    // during the call, and the shown state stays the one being sent. An earlier refusal is cleared
    // in the same drawing.
    m_saving = true;
    m_error.reset();
    render();
    QPointer<ProductVariantsScreen> self(this);
    // The rows are computed at this moment and cover the full current set, unchanged ones
    // included. The returned handle is kept in a member for as long as the page lives.
    m_saveCall = m_api.products().putProductVariants(m_product.id, rowsToSend(), this, [self](Result<Product> r) {
        if (!self)
            return;
        if (r.ok()) {
            // The navigator is fetched before the page finishes and the message is shown on it,
            // because the page is leaving and could not carry the message itself. The product
            // passed to finish() is what open() recognises as a save.
            Navigator *nav = Navigator::of(self);
            if (!nav)
                return;
            nav->finish(self, QVariant::fromValue(r.value()));
            SnackBar::show(nav,
                           tr2(QStringLiteral("Colores y tallas guardados"), QStringLiteral("Colours and sizes saved")));
            return;
        }
        Haptics::heavy();
        // After a refusal the page stays open with its edits intact. Clearing the flag before
        // render() enables the controls again, and the signal comes last, when the error is
        // already shown.
        self->m_saving = false;
        self->m_error = errorText(r.error());
        self->render();
        emit self->saveFailed();
    });
}
