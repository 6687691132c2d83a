/*
 * Builds the sheet that creates or edits one product, looks up scanned codes, fills blanks from an
 * assistant's draft and saves the result. The constructor copies the product's state into members,
 * lays out the fields from top to bottom and then calls render(), which draws whatever depends on
 * state. Typed text stays in the fields, while the category, switches and photo choices live in
 * members; form() joins the two when Save is pressed. A save runs validate(), stores the product,
 * makes at most one photo call, and ends in finishSaving() or failSaving(). m_saving spans that
 * whole chain and keeps a second save from starting. Replies come back through callbacks that
 * check a QPointer first, as the sheet may be gone by then.
 */
#include "screens/products/product_editor.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "screens/products/product_variants_screen.h"
#include "screens/products/products_screen.h"
#include "shell/ai_draft_sheet.h"
#include "ui/camera_capture_screen.h"
#include "ui/catalog_photo_field.h"
#include "ui/first_failing.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/scan_button.h"
#include "ui/snack_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSaveHeight = 52;
constexpr int kScanDiameter = 32; // the scan button inside the barcode field, no taller than the field
constexpr double kSheetHeight = 0.92;
// Shared by camera and gallery, so a photo is prepared the same way whichever source it comes
// from.
const ImagePicker::Options kPhotoOptions{1400, 85};

// Turns an empty string into none, so the form carries a missing value rather than an empty one.
// It does not trim: callers pass text already trimmed, or a field of blanks would count as filled.
std::optional<QString> orNone(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A whole number typed into a digits-only field; none when it does not read as one.
std::optional<qint64> wholeNumber(const QString &text) {
    // toLongLong returns 0 on failure, so only ok tells a typed 0 from text that does not read. "
    // 12 " gives 12; an empty field, or digits too long for 64 bits, gives none.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// No amount gives an empty field, not a zero that would look like a price somebody entered.
QString money2(const std::optional<Cents> &amount) { return amount ? amount->fixedText() : QString(); }

// One source for the text: the constructor reserves room for it and validate() shows it, so the
// reserved height fits the message.
QString nameMissing() { return tr2(QStringLiteral("Ponle nombre al producto"), QStringLiteral("Name the product")); }

QString priceMissing() {
    return tr2(QStringLiteral("Ingresa un precio mayor a 0"), QStringLiteral("Enter a price greater than 0"));
}

} // namespace

// Shows the editor as a sheet and hands its result to done. With no Navigator above from, nothing
// opens and done is not called. The result is read as a bool: finishSaving() closes with true, and
// an empty QVariant reads as false.
void ProductEditor::open(ApiService &api, Session &session, QWidget *from, const std::optional<Product> &product,
                         const std::optional<QString> &barcode, QObject *context, std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    SheetOptions options;
    options.maxHeightFraction = kSheetHeight;
    nav->showSheet(
        new ProductEditor(api, session, product, barcode), context,
        [done](const QVariant &result) {
            if (done)
                done(result.toBool());
        },
        options);
}

// Keeps the known categories that contain the typed text anywhere, ignoring case and outer spaces,
// in their given order. " Be " against Bebidas, Snacks, Nubes gives Bebidas and Nubes; blank text
// gives the whole list.
QStringList ProductEditor::categorySuggestions(const QStringList &known, const QString &typed) {
    const QString t = typed.trimmed().toLower();
    if (t.isEmpty())
        return known;
    QStringList out;
    for (const QString &c : known)
        if (c.toLower().contains(t))
            out.append(c);
    return out;
}

// The order matters here: members are copied from the product first because the setup methods read
// them, the column must exist before anything is added to it, and the setup calls run in the order
// the fields appear on screen.
ProductEditor::ProductEditor(ApiService &api, Session &session, const std::optional<Product> &product,
                             const std::optional<QString> &barcode, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_product(product), m_barcodeInput(barcode) {
    setObjectName(QStringLiteral("productEditor"));
    if (m_product) {
        m_category = m_product->category.value_or(QString());
        // A pack holds more than one unit: a size of 12 turns the switch on, while a missing size
        // or a size of 1 leaves it off.
        m_hasPack = m_product->packSize.value_or(0) > 1;
        m_taxable = m_product->taxable;
        m_imageUrl = m_product->imageUrl;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    setupTitle();
    setupNames();
    setupPrices();
    setupBarcode();
    setupCategory();
    setupPhoto();
    setupPack();
    setupTax();
    setupVariants();
    setupStock();
    setupSave();
    // Save checks the form from its foot: what it may say under a field keeps
    // its room, so neither the fields nor Save move under the pointer.
    const QString unreadable = AppLocalizations::current().unreadableAmount();
    // These lists mirror the messages validate() can set on each field. A new message there needs
    // its place here too, or showing it would move the fields below.
    m_name->keepRoomFor({nameMissing()});
    m_sale->keepRoomFor({priceMissing(), unreadable});
    m_cost->keepRoomFor({unreadable});
    m_packPrice->keepRoomFor({unreadable});
    // Comes after all the setup calls, because render() uses widgets from nearly every one of them
    // without a null check.
    render();
    const bool isNew = !m_product;
    // isNew is captured by value when the sheet is built, so the question asked on leaving keeps
    // its wording for as long as the sheet is open.
    Navigator::guardLeave(this, [isNew] {
        return LeaveQuestion::forRecord(
            isNew, tr2(QStringLiteral("¿Descartar este producto?"), QStringLiteral("Discard this product?")),
            tr2(QStringLiteral("¿Descartar los cambios del producto?"),
                QStringLiteral("Discard the changes to this product?")));
    });
}

// Makes a text field and appends it to the column at once, so the order of calls is the order on
// screen.
TextField *ProductEditor::field(const QString &name, const QString &label, const QString &hint) {
    auto *f = new TextField(label, this);
    f->setName(name);
    f->setPlaceholder(hint);
    layout()->addWidget(f);
    return f;
}

// Unlike field(), this does not place the field: the caller puts it in a row of its own, as sale
// and cost share one and the pack price sits beside the pack size.
TextField *ProductEditor::moneyField(const QString &name, const QString &label) {
    auto *f = new TextField(label, this);
    f->setName(name);
    f->setPlaceholder(QStringLiteral("0.00"));
    f->setPrefix(currencySymbol(m_session.currencyCode()) + QLatin1Char(' '));
    // The pattern limits the characters, not their arrangement: "1,,2" can still be typed. Whether
    // the text is an amount is decided in validate().
    f->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), f));
    f->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

void ProductEditor::setupTitle() {
    auto *row = new QHBoxLayout;
    m_title = new TextLabel(isNew() ? tr2(QStringLiteral("Nuevo producto"), QStringLiteral("New product"))
                                    : tr2(QStringLiteral("Editar producto"), QStringLiteral("Edit product")),
                            TextStyle::Title, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("productEditorTitle"));
    row->addWidget(m_title, 1);
    m_draftButton = new Button(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")),
                               Button::Kind::Text, this);
    m_draftButton->setObjectName(QStringLiteral("productDraft"));
    m_draftButton->setIconName(QStringLiteral("auto_awesome"));
    connect(m_draftButton, &QAbstractButton::clicked, this, &ProductEditor::draft);
    // Assistant access can change while the sheet is open; drawing again shows or hides the draft
    // button to match.
    connect(&m_session, &Session::aiEnabledChanged, this, &ProductEditor::render);
    row->addWidget(m_draftButton);
    // layout() returns a plain QLayout, which has no addLayout(); the cast holds because the
    // constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void ProductEditor::setupNames() {
    m_name = field(QStringLiteral("productName"),
                   tr2(QStringLiteral("Nombre del producto"), QStringLiteral("Product name")),
                   tr2(QStringLiteral("ej. Caja de chocolates"), QStringLiteral("e.g. Chocolate box")));
    m_sku = field(QStringLiteral("productSku"),
                  tr2(QStringLiteral("Código (opcional)"), QStringLiteral("Code (optional)")), {});
    m_description = field(QStringLiteral("productDescription"),
                          tr2(QStringLiteral("Descripción (opcional)"), QStringLiteral("Description (optional)")),
                          tr2(QStringLiteral("ej. Caja de 12 bombones rellenos de manjar"),
                              QStringLiteral("e.g. Box of 12 dulce de leche truffles")));
    // A missing code or description shows as blank, and form() turns blank back into none, so an
    // untouched field goes back as it came.
    if (m_product) {
        m_name->setText(m_product->name);
        m_sku->setText(m_product->sku.value_or(QString()));
        m_description->setText(m_product->description.value_or(QString()));
    }
}

void ProductEditor::setupPrices() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    m_sale = moneyField(QStringLiteral("salePrice"),
                        tr2(QStringLiteral("Precio de venta"), QStringLiteral("Sale price")));
    m_cost = moneyField(QStringLiteral("costPrice"),
                        tr2(QStringLiteral("Precio de costo"), QStringLiteral("Cost price")));
    // Top alignment keeps the two inputs level even when one field is taller than its neighbour.
    row->addWidget(m_sale, 1, Qt::AlignTop);
    row->addWidget(m_cost, 1, Qt::AlignTop);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    if (m_product) {
        m_sale->setText(m_product->salePrice.fixedText());
        m_cost->setText(m_product->costPrice.fixedText());
    }
}

void ProductEditor::setupBarcode() {
    m_barcode = field(QStringLiteral("productBarcode"),
                      tr2(QStringLiteral("Código de barras"), QStringLiteral("Barcode")),
                      QStringLiteral("7751234567890"));
    m_barcode->setLeadingIcon(QStringLiteral("qr_code_2"));
    m_barcode->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_barcode));
    m_barcode->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *scan = new ScanButton;
    scan->setObjectName(QStringLiteral("productBarcodeScan"));
    scan->setDiameter(kScanDiameter);
    QPointer<ProductEditor> self(this);
    // The scan button holds this callback, so the pointer is checked before use: a code that
    // arrives after the editor is destroyed is dropped.
    scan->setOnScanned([self](const QString &code) {
        if (self)
            self->scannedIntoForm(code);
    });
    m_scan = scan;
    m_barcode->setTrailing(scan);
    // An existing product shows its own barcode; the code handed to open() is used only for a new
    // one.
    if (m_product)
        m_barcode->setText(m_product->barcode.value_or(QString()));
    else if (m_barcodeInput)
        m_barcode->setText(*m_barcodeInput);
}

void ProductEditor::setupCategory() {
    m_categoryField = field(QStringLiteral("productCategory"),
                            tr2(QStringLiteral("Categoría (opcional)"), QStringLiteral("Category (optional)")),
                            tr2(QStringLiteral("ej. bebidas"), QStringLiteral("e.g. drinks")));
    m_categoryField->setLeadingIcon(QStringLiteral("sell"));
    // Set before the signals are connected, so filling in the stored category does not run the
    // handlers below.
    m_categoryField->setText(m_category);
    m_suggestions = new QStringListModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    m_completer->setObjectName(QStringLiteral("categoryCompleter"));
    // The list is already chosen by our own rule; the completer only shows it.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Attached with setWidget() rather than QLineEdit::setCompleter(), so the line edit neither
    // opens the popup nor takes the picked text by itself; the handlers below do both.
    m_completer->setWidget(m_categoryField->edit());
    QLineEdit *edit = m_categoryField->edit();
    // Refreshes the list and shows it only if it has entries, the field has focus and no save is
    // running. Otherwise an open popup is hidden, for example once the typed text matches no known
    // category.
    auto suggest = [this, edit] {
        const QStringList list = categorySuggestions(ProductsScreen::knownCategories(), edit->text());
        m_suggestions->setStringList(list);
        if (!list.isEmpty() && edit->hasFocus() && !m_saving)
            m_completer->complete();
        else if (m_completer->popup())
            m_completer->popup()->hide();
    };
    // textEdited fires for the user's typing only, so text set from code does not open the list.
    connect(edit, &QLineEdit::textEdited, this, suggest);
    // textChanged also fires for text set from code, which keeps m_category equal to the field
    // whatever the source. form() reads the member, not the field.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_category = text; });
    // Writing the pick into the field does not emit textEdited, so the list does not open again
    // right after a choice.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, [this, edit](const QString &picked) {
        edit->setText(picked);
        m_category = picked;
    });
    // The whole list as the field is entered blank.
    connect(qApp, &QApplication::focusChanged, this, [edit, suggest](QWidget *, QWidget *now) {
        if (now == edit && edit->text().trimmed().isEmpty())
            suggest();
    });
}

// Only the actions are wired here; which picture is shown comes from render(), based on the photo
// members.
void ProductEditor::setupPhoto() {
    m_photo = new CatalogPhotoField(this);
    m_photo->setObjectName(QStringLiteral("productPhoto"));
    m_photo->setOnPick([this](PickSource source) { pickPhoto(source); });
    m_photo->setOnRemove([this] { removePhoto(); });
    layout()->addWidget(m_photo);
}

void ProductEditor::setupPack() {
    m_packRow = new LabelledRow(tr2(QStringLiteral("También se vende por caja"), QStringLiteral("Sold by the pack too")),
                                this);
    m_packRow->setObjectName(QStringLiteral("packSwitch"));
    m_packRow->setIcon(QStringLiteral("inventory_2"));
    m_packRow->addSwitch();
    // Set before toggled is connected: the handler calls render(), which would reach for pack, tax
    // and save widgets not yet created.
    m_packRow->setChecked(m_hasPack);
    connect(m_packRow, &QAbstractButton::toggled, this, [this](bool on) {
        m_hasPack = on;
        render();
    });
    layout()->addWidget(m_packRow);

    // The pack fields share one container so that render() can show or hide them together. Hiding
    // keeps their text, so switching off and on again brings back what was typed.
    m_packBox = new QWidget(this);
    auto *box = new QVBoxLayout(m_packBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(Metrics::kFieldGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    m_packSize = new TextField(tr2(QStringLiteral("Unidades por caja"), QStringLiteral("Units in a pack")), m_packBox);
    m_packSize->setName(QStringLiteral("packSize"));
    m_packSize->setPlaceholder(QStringLiteral("25"));
    m_packSize->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_packSize));
    m_packPrice = moneyField(QStringLiteral("packPrice"),
                             tr2(QStringLiteral("Precio de la caja"), QStringLiteral("Price of the pack")));
    // moneyField() makes the editor the parent; the field has to belong to the box to be hidden
    // along with it.
    m_packPrice->setParent(m_packBox);
    row->addWidget(m_packSize, 1, Qt::AlignTop);
    row->addWidget(m_packPrice, 1, Qt::AlignTop);
    box->addLayout(row);
    m_packLabel = new TextField(tr2(QStringLiteral("Cómo le dices"), QStringLiteral("What you call it")), m_packBox);
    m_packLabel->setName(QStringLiteral("packLabel"));
    m_packLabel->setPlaceholder(tr2(QStringLiteral("Paquete"), QStringLiteral("Pack")));
    box->addWidget(m_packLabel);
    layout()->addWidget(m_packBox);
    if (m_product) {
        // The stored size is filled in even when it is 1 and the switch is off, so the number is
        // there once the switch is turned on.
        if (m_product->packSize)
            m_packSize->setText(QString::number(*m_product->packSize));
        m_packPrice->setText(money2(m_product->packTotal));
        m_packLabel->setText(m_product->packLabel.value_or(QString()));
    }
}

// The switch only records the choice. Whether the row is seen at all is decided in render(), and a
// hidden row leaves m_taxable as it was, so form() still sends the product's own value.
void ProductEditor::setupTax() {
    m_taxRow = new LabelledRow(tr2(QStringLiteral("Paga sales tax"), QStringLiteral("Charge sales tax")), this);
    m_taxRow->setObjectName(QStringLiteral("taxSwitch"));
    m_taxRow->setCaption(tr2(QStringLiteral("Casi todo lo paga. Los alimentos sin preparar, las medicinas con receta y en "
                                            "algunos estados la ropa, no."),
                             QStringLiteral("Almost everything is. Unprepared groceries, prescriptions and — in a few "
                                            "states — clothing are not.")));
    m_taxRow->setIcon(QStringLiteral("receipt_long"));
    m_taxRow->addSwitch();
    m_taxRow->setChecked(m_taxable);
    // No render() here: nothing else on the sheet is drawn from m_taxable.
    connect(m_taxRow, &QAbstractButton::toggled, this, [this](bool on) { m_taxable = on; });
    layout()->addWidget(m_taxRow);
}

void ProductEditor::setupVariants() {
    m_variantsRow = new LabelledRow(tr2(QStringLiteral("Colores y tallas"), QStringLiteral("Colours and sizes")), this);
    m_variantsRow->setObjectName(QStringLiteral("variantsRow"));
    // Combinations belong to a product the server already has.
    if (m_product) {
        m_variantsRow->setClickable(true);
        m_variantsRow->setTrailing(new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint));
        connect(m_variantsRow, &QAbstractButton::clicked, this, &ProductEditor::openVariants);
    }
    layout()->addWidget(m_variantsRow);
}

// Stock is asked for only when the product is new. The field starts at "0", which draft() treats
// as not yet filled in.
void ProductEditor::setupStock() {
    m_stock = field(QStringLiteral("initialStock"),
                    tr2(QStringLiteral("Stock inicial"), QStringLiteral("Initial stock")), {});
    m_stock->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_stock));
    m_stock->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_stock->setText(QStringLiteral("0"));
    m_stock->setVisible(isNew());
}

void ProductEditor::setupSave() {
    m_saveButton = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    m_saveButton->setObjectName(QStringLiteral("saveProduct"));
    m_saveButton->setFixedHeight(kSaveHeight);
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QAbstractButton::clicked, this, &ProductEditor::save);
    layout()->addWidget(m_saveButton);
}

// A widget can be shown more than once. The flag limits the focus move and the lookup to the first
// time; otherwise each return to the sheet would pull focus back to the name and ask about the
// code again.
void ProductEditor::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    m_name->setFocus();
    // A new product started from a scanned code learns what is known of it, once the sheet is drawn.
    if (isNew() && m_barcodeInput && !m_barcodeInput->isEmpty()) {
        QPointer<ProductEditor> self(this);
        const QString code = *m_barcodeInput;
        // A zero timer runs once control is back in the event loop, so the lookup does not start
        // inside the show event.
        QTimer::singleShot(0, this, [self, code] {
            if (self)
                self->fillFromCatalogue(code);
        });
    }
}

// Decides whether a save creates or updates. It is none until the product exists on the server. If
// a new product is stored as 42 and its photo upload then fails, the next Save sends 42 and
// updates it instead of creating a second one.
std::optional<qint64> ProductEditor::targetId() const {
    if (m_product)
        return m_product->id;
    return m_storedId;
}

// Does nothing for a product not yet stored. The test of m_saving is needed because render() does
// not disable this row during a save. If the variants screen returns no product, the editor stays
// as it was.
void ProductEditor::openVariants() {
    if (!m_product || m_saving)
        return;
    QPointer<ProductEditor> self(this);
    ProductVariantsScreen::open(m_api, this, *m_product, this, [self](std::optional<Product> saved) {
        if (!self || !saved)
            return;
        // Saved at once: however the editor closes, the list reads its stock again.
        Navigator::markChanged(self);
        // The count is the variants' sum now; the rest of the form keeps what was typed.
        self->m_product->variants = saved->variants;
        self->m_product->stockQty = saved->stockQty;
        self->render();
    });
}

// ---- Drawing ----------------------------------------------------------------------

void ProductEditor::render() {
    // Draws from members and the session and never writes to a text field, so it can be called
    // after any change without losing what was typed. Drafting is offered for new products only.
    m_draftButton->setVisible(isNew() && m_session.aiEnabled());
    m_draftButton->setEnabled(!m_saving);
    m_scan->setEnabled(!m_saving);
    m_barcode->edit()->setEnabled(!m_saving);
    m_categoryField->edit()->setEnabled(!m_saving);

    // A stored photo marked for removal is held back from display, though m_imageUrl keeps it:
    // nothing is deleted on the server until Save.
    m_photo->setServerPath(m_photoRemoved ? std::nullopt : m_imageUrl);
    m_photo->setLocalPath(m_photoPath);
    m_photo->setBusy(m_saving);

    m_packRow->setEnabled(!m_saving);
    m_packRow->setCaption(
        m_hasPack ? tr2(QStringLiteral("Una caja de 25 a S/20, o una a S/1. El stock se sigue contando en unidades."),
                        QStringLiteral("A box of 25 for S/20, or one at S/1. The count stays in units."))
                  : tr2(QStringLiteral("Solo por unidad"), QStringLiteral("Only by the unit")));
    m_packBox->setVisible(m_hasPack);

    // The tax row needs an active book, and one for the United States; in any other case it is
    // hidden.
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    m_taxRow->setVisible(book && book->isUnitedStates());
    m_taxRow->setEnabled(!m_saving);

    const std::optional<Product> current = m_product;
    if (!current) {
        m_variantsRow->setIcon(QStringLiteral("grid_view"), ColorRole::Hint);
        m_variantsRow->setCaption(tr2(QStringLiteral("Guarda el producto primero y luego añade sus colores y tallas."),
                                      QStringLiteral("Save the product first, then add its colours and sizes.")));
    } else {
        m_variantsRow->setIcon(QStringLiteral("grid_view"), ColorRole::Primary);
        // Zero variants means the product is counted as a single thing, so the caption says that
        // instead of showing a count of 0.
        const int n = int(current->variants.size());
        m_variantsRow->setCaption(
            n > 0 ? ProductVariantsScreen::combinationCount(n)
                  : tr2(QStringLiteral("Se cuenta como uno solo"), QStringLiteral("Counted as one thing")));
    }
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving);
}

// ---- Barcode lookup and the assistant --------------------------------------------------

void ProductEditor::scannedIntoForm(const QString &code) {
    // The scanned code replaces whatever was in the barcode field. The lookup runs only while the
    // name is blank, because its answer overwrites the name.
    m_barcode->setText(code);
    if (m_name->trimmedText().isEmpty())
        fillFromCatalogue(code);
}

// Asks what is known of a code. An error or an unknown code shows a message and leaves the fields
// alone; a match fills the name and, where they are still missing, the description and photo.
void ProductEditor::fillFromCatalogue(const QString &code) {
    QPointer<ProductEditor> self(this);
    m_lookup = m_api.products().lookupBarcode(code, this, [self, code](Result<std::optional<BarcodeInfo>> r) {
        if (!self)
            return;
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
        } else if (!r.value()) {
            SnackBar::show(self, tr2(QStringLiteral("No hay datos de ese código; escríbelo tú."),
                                     QStringLiteral("Nothing known about that code — write it yourself.")));
        } else {
            const BarcodeInfo &info = *r.value();
            // Blank parts are skipped so that no stray space remains: "Cola" and "500 ml" give
            // "Cola 500 ml", and "Cola" with no quantity gives just "Cola".
            QStringList parts;
            for (const QString &part : {info.name.trimmed(), info.quantity.trimmed()})
                if (!part.isEmpty())
                    parts << part;
            // The catalogue's name wins, even over what was typed meanwhile.
            self->m_name->setText(parts.join(QLatin1Char(' ')));
            // The brand only fills an empty description; unlike the name, it does not replace
            // typed text.
            if (self->m_description->trimmedText().isEmpty() && !info.brand.isEmpty())
                self->m_description->setText(info.brand);
            // Only the code is remembered here. The picture is requested in save(), once the
            // product has an id, and only if the product has no photo and none was picked.
            if (info.hasImage && !self->m_imageUrl && !self->m_photoPath)
                self->m_photoBarcode = code;
            self->render();
            SnackBar::show(self, tr2(QStringLiteral("Llenado desde "), QStringLiteral("Filled in from ")) + info.source);
        }
        // Emitted after each of the three outcomes, so a listener learns that the lookup is over,
        // not that it found something.
        emit self->lookedUp();
    });
}

void ProductEditor::draft() {
    if (m_saving)
        return;
    ApiService &api = m_api;
    // Adapts the product call to the sheet's signature, which passes the text first and the photo
    // second. It captures the service and not the editor, so it does not depend on the editor
    // being alive.
    std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<ProductDraft>)> call =
        [&api](const QString &said, const std::optional<QString> &photo, QObject *ctx, Callback<ProductDraft> cb) {
            return api.products().draftProduct(photo, said, ctx, std::move(cb));
        };
    QPointer<ProductEditor> self(this);
    AiDraftSheet::show<ProductDraft>(
        m_api, this, call,
        tr2(QStringLiteral("ej. polo azul de algodón talla M, me cuesta 15 y lo vendo a 25"),
            QStringLiteral("e.g. blue cotton polo, size M, costs me 15 and I sell it at 25")),
        tr2(QStringLiteral("Describe el producto"), QStringLiteral("Describe the product")), this,
        [self](std::optional<ProductDraft> d) {
            if (!self || !d)
                return;
            // A draft only fills gaps: a field with text keeps it, and a blank proposal writes
            // nothing.
            auto fillText = [](TextField *f, const QString &value) {
                if (f->text().trimmed().isEmpty() && !value.trimmed().isEmpty())
                    f->setText(value);
            };
            fillText(self->m_name, d->name);
            fillText(self->m_sku, d->sku);
            fillText(self->m_description, d->description);
            // An amount of zero counts as no proposal, so the price field stays blank instead of
            // showing 0.00.
            auto fillAmount = [](TextField *f, Cents amount) {
                if (f->text().trimmed().isEmpty() && amount > 0)
                    f->setText(amount.fixedText());
            };
            fillAmount(self->m_sale, d->salePrice);
            fillAmount(self->m_cost, d->costPrice);
            const QString stock = self->m_stock->text().trimmed();
            // The field starts at "0", so both "0" and blank count as untouched. With "0" there, a
            // drafted 12 is written; with a typed 5 the 5 stays.
            if ((stock.isEmpty() || stock == u"0") && d->stockQty > 0)
                self->m_stock->setText(QString::number(d->stockQty));
            self->render();
            if (!d->notes.trimmed().isEmpty())
                SnackBar::show(self, tr2(QStringLiteral("La IA asumió:"), QStringLiteral("The assistant assumed:")) +
                                         QLatin1Char(' ') + d->notes.trimmed());
        },
        true);
}

// ---- Photo -------------------------------------------------------------------------------

void ProductEditor::pickPhoto(PickSource source) {
    QPointer<ProductEditor> self(this);
    auto done = [self](std::optional<QString> path) {
        if (self && path)
            self->usePhoto(*path);
    };
    if (source == PickSource::Camera)
        CameraCaptureScreen::capture(this, kPhotoOptions, this, done);
    else
        ImagePicker::pickFromGallery(this, kPhotoOptions, this, done);
}

// A new photo takes the place of the stored one, so an earlier removal is cancelled. The file is
// only remembered here and is uploaded by save().
void ProductEditor::usePhoto(const QString &path) {
    m_photoPath = path;
    m_photoRemoved = false;
    render();
}

void ProductEditor::removePhoto() {
    m_photoPath.reset();
    // A deletion is needed only if the server has a photo. Taking back a picture just picked for a
    // new product leaves the flag false, so save() sends no delete call.
    m_photoRemoved = m_imageUrl.has_value();
    render();
}

// ---- Saving ----------------------------------------------------------------------------------

ProductForm ProductEditor::form() const {
    // Gathers the fields and members into what is sent. It falls back quietly on text it cannot
    // read, so it relies on validate() having refused unreadable amounts beforehand.
    ProductForm f;
    f.id = targetId();
    f.name = m_name->trimmedText();
    f.sku = orNone(m_sku->trimmedText());
    f.description = orNone(m_description->trimmedText());
    f.category = orNone(m_category.trimmed());
    f.barcode = orNone(m_barcode->trimmedText());
    f.taxable = m_taxable;
    // With the switch off, the pack values keep their defaults, whatever text the hidden pack
    // fields still hold.
    if (m_hasPack) {
        f.packSize = wholeNumber(m_packSize->text());
        f.packPrice = Cents::typed(m_packPrice->text()).value_or(Cents());
        f.packLabel = orNone(m_packLabel->trimmedText());
    }
    f.salePrice = Cents::typed(m_sale->text()).value_or(Cents());
    f.costPrice = Cents::typed(m_cost->text()).value_or(Cents());
    f.stockQty = wholeNumber(m_stock->text()).value_or(0);
    return f;
}

// The form is checked on Save only, and its errors stay until the next Save:
// an error going as its field is edited would move every field below it up,
// under the pointer on its way to the next one.
bool ProductEditor::validate() {
    const bool named = !m_name->trimmedText().isEmpty();
    const std::optional<qint64> sale = typedCents(m_sale->text());
    // Each check sets its field's error or clears it with an empty string, and none returns early,
    // so one press of Save shows all the problems and removes the errors already mended.
    m_name->setError(named ? QString() : nameMissing());
    // Three outcomes: an amount above 0 clears the error, text that is no amount gets the
    // unreadable message, and a blank field or a 0 gets the message asking for a price.
    m_sale->setError(sale && *sale > 0                   ? QString()
                     : isUnreadableMoney(m_sale->text()) ? AppLocalizations::current().unreadableAmount()
                                                         : priceMissing());
    // The cost and the pack's price may stay blank, never hold text that is no amount.
    bool readable = true;
    for (TextField *f : {m_cost, m_packPrice}) {
        // The pack price counts only while the pack switch is on; otherwise text in a hidden field
        // would block Save with an error nobody can see.
        const bool unreadable = (f != m_packPrice || m_hasPack) && isUnreadableMoney(f->text());
        f->setError(unreadable ? AppLocalizations::current().unreadableAmount() : QString());
        readable = readable && !unreadable;
    }
    return named && sale && *sale > 0 && readable;
}

void ProductEditor::save() {
    if (m_saving)
        return;
    Navigator::takeFocusFromField(this);
    if (!validate()) {
        Haptics::light();
        // Save is at the sheet's foot: the first field to mend comes into view.
        showFirstFailing(this);
        return;
    }
    // Stays set until failSaving() clears it. On success it is not reset, because the sheet
    // closes.
    m_saving = true;
    render();
    QPointer<ProductEditor> self(this);
    m_saveCall = m_api.products().saveProduct(form(), this, [self](Result<Product> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->failSaving(r.error());
        // Marked as soon as the server has the product, before the photo step: if that step fails
        // and the user then leaves, the product has still changed.
        Navigator::markChanged(self);
        const qint64 id = r.value().id;
        // Stored: from here on a save of this sheet updates this product.
        if (!self->m_product)
            self->m_storedId = id;
        // Shared by upload and delete. A failure here leaves the product stored and the sheet
        // open, so pressing Save again updates the same product and retries the photo.
        auto next = [self, id](Result<Product> step) {
            if (!self)
                return;
            if (step.ok())
                self->finishSaving(id);
            else
                self->failSaving(step.error());
        };
        // At most one photo call is made, in this order of preference: a picked file, then a
        // removal, then the picture found by barcode. With none of them pending, the save is
        // finished.
        if (self->m_photoPath)
            self->m_saveCall = self->m_api.products().uploadProductImage(id, *self->m_photoPath, self, next);
        else if (self->m_photoRemoved)
            self->m_saveCall = self->m_api.products().deleteProductImage(id, self, next);
        else if (self->m_photoBarcode)
            // Whatever the outside picture does, the product is saved.
            self->m_saveCall = self->m_api.products().photoFromBarcode(id, *self->m_photoBarcode, self,
                                                                       [self, id](Result<std::optional<Product>>) {
                                                                           if (self)
                                                                               self->finishSaving(id);
                                                                       });
        else
            self->finishSaving(id);
    });
}

void ProductEditor::finishSaving(qint64) {
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // Closing with true is what reaches the done callback given to open(). The Navigator was
    // looked up beforehand because the message below is shown on it.
    nav->finish(this, true);
    // On the screen underneath: the sheet is gone.
    SnackBar::show(nav, tr2(QStringLiteral("Producto guardado"), QStringLiteral("Product saved")));
}

// The common end for a failed product call and a failed photo call. The sheet stays open with
// everything typed in it.
void ProductEditor::failSaving(const CallError &error) {
    Haptics::heavy();
    // Cleared before render(), which reads it to enable the controls and take the busy state off
    // Save.
    m_saving = false;
    render();
    SnackBar::show(this, failureText(error));
    emit saveFailed();
}
