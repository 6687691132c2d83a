/*
 * Edits a draft of a recorded entry: the side, category, day and attachment live in plain fields
 * beside an untouched copy of the entry. The constructor builds the widgets once, and a choice
 * then changes a field and calls render(), which redraws from the fields. The description is the
 * exception, since its draft is the text field itself, read when changes() puts the request
 * together. Pickers, dialogs and server calls answer through callbacks that hold a QPointer to the
 * screen, so an answer that arrives after the form is gone does nothing. While m_saving is set, a
 * second save and a change of side are refused, and an error brings the form back with the draft
 * intact.
 */
#include "screens/ledger/edit_transaction_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/entry_form.h"
#include "shell/refusal_room.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/day_field.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/pill.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

using namespace entry_form;

namespace {

// A name on one line that ends in an ellipsis when the row is too narrow.
class OneLineName : public TextLabel {
public:
    // The Ignored width policy and the zero minimum keep the name's own length out of the layout.
    // Otherwise a long file name would widen the row and push the buttons beside it out instead of
    // being cut.
    explicit OneLineName(QWidget *parent) : TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, parent) {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The full name stays in m_full because text() may hold only the cut version; a row that grows
    // again needs the original to show more of it. The tooltip gives the whole name even while the
    // label is cut.
    void setName(const QString &name) {
        m_full = name;
        setToolTip(name);
        refresh();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        TextLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh() {
        // Before the first layout the width can be zero, and eliding to zero would lose the name,
        // so the full text stands until a resize brings a real width.
        const QString shown = width() > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, width()) : m_full;
        // Setting the text asks for a new layout, so an unchanged result is not set again from
        // within a resize.
        if (shown != text())
            setText(shown);
    }
    QString m_full;
};

// The thumbnail of a picture picked on this device, cropped to a square.
QPixmap localThumbnail(const QString &path) {
    // An empty pixmap is the answer for a file that is not a picture by its suffix, as well as for
    // one that cannot be decoded below. renderReceipt() then draws an icon in its place.
    if (!EditTransactionScreen::isImagePath(path))
        return {};
    QImageReader reader(path);
    // Phone photos often store their rotation as metadata; without this they would appear on their
    // side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Expanding makes the shorter side fit the square and lets the longer one run over, so no
    // strip stays blank. If the side were 40, a 400 by 200 picture would become 80 by 40, and the
    // copy would keep the 40 by 40 at its left.
    return QPixmap::fromImage(
        image.scaled(Metrics::kLeadLarge, Metrics::kLeadLarge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .copy(0, 0, Metrics::kLeadLarge, Metrics::kLeadLarge));
}

} // namespace

// The draft fields start as copies of the entry, with its time turned into local time because the
// day field and the day picker work on local days. m_entry itself is not changed afterwards, so
// changes() can still tell whether the side was moved.
EditTransactionScreen::EditTransactionScreen(ApiService &api, const Transaction &entry, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_entry(entry), m_type(entry.type), m_categoryId(entry.categoryId),
      m_occurredAt(LocalZone::toLocal(entry.occurredAt)) {
    setObjectName(QStringLiteral("editTransactionScreen"));
    setMaxContentWidth(560);
    appBar()->setTitle(tr2("Editar transacción", "Edit entry"));
    body()->setSpacing(Metrics::kSpace8);
    setupShortcuts();
    setupLockedAmount();
    setupDescription();
    setupChoices();
    setupAttachment();
    setupSave();
    // The text goes in after setupDescription() has connected the change signal, so the counter is
    // filled by the same path as typing. render() must follow the setup calls, as it uses the
    // widgets they create without checking for null.
    if (entry.description)
        m_description->setPlainText(entry.description->left(kMaxDescription));
    render();
    reloadCategories();
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(
            tr2("¿Descartar los cambios de la transacción?", "Discard the changes to this entry?"));
    });
}

QDate EditTransactionScreen::firstDay() { return QDate(2020, 1, 1); }
// One day past the current time, so an entry can be dated tomorrow at the latest: on 10 May the
// last day offered is 11 May.
QDate EditTransactionScreen::lastDay() { return Clock::now().addSecs(86400).date(); }

// Judges by the suffix alone and does not open the file. Case does not matter: "Ticket.JPG" is
// lowered first and matches ".jpg", while "ticket.pdf" matches nothing.
bool EditTransactionScreen::isImagePath(const QString &path) {
    const QString lower = path.toLower();
    for (const char *suffix : {".jpg", ".jpeg", ".png", ".webp", ".heic"})
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// A file picked here counts at once, whatever the entry held. Without one, the entry's own
// attachment counts until it is marked for removal.
bool EditTransactionScreen::hasReceipt() const {
    if (m_pickedPath)
        return true;
    return m_entry.photoUrl.has_value() && !m_removePhoto;
}

// ---- Building the form -------------------------------------------------------------

// The desktop's stand-in for pulling the form down.
void EditTransactionScreen::setupShortcuts() {
    // Only the category list is fetched again; the text and the choices made so far stay as they
    // are.
    addRefreshKeys(this, [this] { reloadCategories(); });
}

// The locked amount with its note, and the side pills that flip the entry.
void EditTransactionScreen::setupLockedAmount() {
    m_amountCard = new QFrame(this);
    m_amountCard->setObjectName(QStringLiteral("lockedAmount"));
    auto *col = new QVBoxLayout(m_amountCard);
    col->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding);
    col->setSpacing(Metrics::kSpace10);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kRowGap);
    m_lock = new IconView(QStringLiteral("lock"), Metrics::kIconLarge, sideRole(m_type), m_amountCard);
    top->addWidget(m_lock, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kSpace4);
    m_amount = new TextLabel({}, TextStyle::Headline, sideRole(m_type), m_amountCard);
    m_amount->setObjectName(QStringLiteral("lockedAmountValue"));
    texts->addWidget(m_amount);
    auto *note = new TextLabel(
        tr2("El monto no se edita. Si está mal, anula la transacción y registra la correcta — así quedan las dos en el historial.",
            "The amount cannot be edited. If it is wrong, void this entry and record the right one — that way both stay in the history."),
        TextStyle::Small, ColorRole::Muted, m_amountCard);
    note->setObjectName(QStringLiteral("lockedAmountNote"));
    note->setWordWrap(true);
    texts->addWidget(note);
    top->addLayout(texts, 1);
    col->addLayout(top);
    // The pills only report that the other side was asked for. flip() puts the question, and the
    // pills change when renderSide() runs after a yes.
    m_sides = new SidePills(m_amountCard);
    connect(m_sides, &SidePills::otherPicked, this, &EditTransactionScreen::flip);
    col->addWidget(m_sides);
    body()->addWidget(m_amountCard);
}

void EditTransactionScreen::setupDescription() {
    body()->addWidget(caption(tr2("Descripción", "Description"), this));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    // Tab moves on to the next field instead of writing a tab character into the description.
    m_description->setTabChangesFocus(true);
    // Room for three lines of the current font plus the padding above and below; longer text
    // scrolls inside the field.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 2 * Metrics::kSpace12);
    body()->addWidget(m_description);
    m_counter = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
    m_counter->setObjectName(QStringLiteral("descriptionCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    body()->addWidget(m_counter);
    connect(m_description, &QPlainTextEdit::textChanged, this, &EditTransactionScreen::limitDescription);
}

// Longer text cannot be typed or pasted: what is past the limit is dropped.
void EditTransactionScreen::limitDescription() {
    // The size counts QString's UTF-16 units, so a character outside the basic plane, such as many
    // emoji, uses two of the 255.
    const QString text = m_description->toPlainText();
    if (text.size() > kMaxDescription) {
        QTextCursor cursor = m_description->textCursor();
        // Replacing the text sends the cursor to the start, so its place is kept first and clamped
        // to the shortened text. Pasting 10 characters at the end of 250 gives 260 with the cursor
        // at 260, which becomes 255. A paste in the middle leaves the cursor where it is, and the
        // end of the text is what gets dropped.
        const int position = std::min<int>(cursor.position(), kMaxDescription);
        // Without the block, setPlainText would emit textChanged and run this method again inside
        // itself, before the cursor is back in place.
        const QSignalBlocker block(m_description);
        m_description->setPlainText(text.left(kMaxDescription));
        cursor = m_description->textCursor();
        cursor.setPosition(position);
        m_description->setTextCursor(cursor);
    }
    // Reads the field again because the text taken above may since have been cut.
    m_counter->setText(QStringLiteral("%1/%2").arg(m_description->toPlainText().size()).arg(kMaxDescription));
}

// The category and the day, each a field that opens its chooser.
void EditTransactionScreen::setupChoices() {
    body()->addWidget(caption(tr2("Categoría", "Category"), this));
    m_categoryRow = new CategoryField(this);
    m_categoryRow->setObjectName(QStringLiteral("categoryRow"));
    m_categoryRow->setIconName(QStringLiteral("sell"));
    m_categoryRow->setChevron(QStringLiteral("chevron_right"));
    connect(m_categoryRow, &QAbstractButton::clicked, this, [this] {
        QPointer<EditTransactionScreen> self(this);
        // The chooser gets the categories loaded so far, which is an empty list until the first
        // load succeeds. An answer without an id is a choice too: it clears the category, and
        // changes() sends that as 0.
        pickCategory(this, m_categories, m_categoryId, [self](std::optional<qint64> id) {
            if (!self)
                return;
            self->m_categoryId = id;
            self->render();
        });
    });
    body()->addWidget(m_categoryRow);

    body()->addWidget(caption(tr2("Fecha", "Date"), this));
    m_dateRow = new DayField(DayField::Format::Long, this);
    m_dateRow->setObjectName(QStringLiteral("dateRow"));
    m_dateRow->setIconName(QStringLiteral("calendar_today"));
    m_dateRow->setChevron(QStringLiteral("chevron_right"));
    connect(m_dateRow, &QAbstractButton::clicked, this, &EditTransactionScreen::pickDate);
    body()->addWidget(m_dateRow);
}

// "Add a receipt" while there is none; the receipt's row once there is one.
void EditTransactionScreen::setupAttachment() {
    body()->addWidget(caption(tr2("Adjunto", "Attachment"), this));
    m_addReceipt = new LabelledRow(tr2("Agregar comprobante", "Add a receipt"), this);
    m_addReceipt->setObjectName(QStringLiteral("addReceipt"));
    m_addReceipt->setIcon(QStringLiteral("add_photo_alternate"), ColorRole::AccentBlue);
    m_addReceipt->setFramed(true);
    m_addReceipt->setClickable(true);
    connect(m_addReceipt, &QAbstractButton::clicked, this, &EditTransactionScreen::offerSources);
    body()->addWidget(m_addReceipt);
    // Both the button and the row are built once and stay in the layout; renderReceipt() shows one
    // and hides the other according to hasReceipt().
    m_receiptRow = receiptRow();
    body()->addWidget(m_receiptRow);
}

// The receipt: its thumbnail or icon, its name (and "Not uploaded yet" for a
// file picked here), and the buttons that replace or remove it.
QFrame *EditTransactionScreen::receiptRow() {
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("receiptRow"));
    frame->setProperty("card", true);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace6, Metrics::kSpace8);
    row->setSpacing(Metrics::kSpace10);
    m_receiptThumb = new QLabel(frame);
    m_receiptThumb->setObjectName(QStringLiteral("receiptThumb"));
    m_receiptThumb->setFixedSize(Metrics::kLeadLarge, Metrics::kLeadLarge);
    m_receiptThumb->setAlignment(Qt::AlignCenter);
    row->addWidget(m_receiptThumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new OneLineName(frame);
    name->setObjectName(QStringLiteral("receiptName"));
    m_receiptName = name;
    texts->addWidget(m_receiptName);
    m_notUploaded = new TextLabel(tr2("Sin subir todavía", "Not uploaded yet"), TextStyle::Caption, ColorRole::Muted,
                                  frame);
    m_notUploaded->setObjectName(QStringLiteral("notUploaded"));
    texts->addWidget(m_notUploaded);
    row->addLayout(texts, 1);
    auto *replace = new IconButton(QStringLiteral("swap_horiz"), tr2("Reemplazar", "Replace"), frame);
    replace->setObjectName(QStringLiteral("replaceReceipt"));
    // Replacing takes the same path as adding: a new pick overwrites the earlier one in
    // setPicked(), and cancelling the picker leaves the current receipt alone.
    connect(replace, &QAbstractButton::clicked, this, &EditTransactionScreen::offerSources);
    row->addWidget(replace);
    auto *remove = new IconButton(QStringLiteral("delete_outline"), tr2("Eliminar", "Delete"), frame);
    remove->setObjectName(QStringLiteral("removeReceipt"));
    remove->setRole(ColorRole::Expense);
    connect(remove, &QAbstractButton::clicked, this, &EditTransactionScreen::removeAttachment);
    row->addWidget(remove);
    return frame;
}

void EditTransactionScreen::setupSave() {
    m_errorLabel = new TextLabel({}, TextStyle::Small, ColorRole::Danger, this);
    m_errorLabel->setObjectName(QStringLiteral("saveError"));
    m_errorLabel->setWordWrap(true);
    body()->addSpacing(Metrics::kSpace6);
    body()->addWidget(m_errorLabel);
    m_saveButton = new Button(tr2("Guardar", "Save"), Button::Kind::Primary, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QAbstractButton::clicked, this, &EditTransactionScreen::save);
    body()->addWidget(m_saveButton);
    body()->addStretch(1);
}

// ---- Drawing from the state ----------------------------------------------------------

void EditTransactionScreen::render() {
    // Safe to call repeatedly, since it sets widget state from the fields and creates nothing. A
    // method that changes a field has to call it, or the screen keeps showing the old value.
    renderSide();
    m_categoryRow->setCategories(m_categories, m_categoryId);
    m_dateRow->setDay(m_occurredAt.date());
    renderReceipt();
    // A refused save says why over Save, in room kept for it: Save stays
    // under the pointer.
    keepRefusalRoom(m_errorLabel);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving);
}

void EditTransactionScreen::renderSide() {
    // Colour and sign both follow the draft side, not the recorded one, so the amount card shows
    // what a save would produce. The amount itself comes from m_entry because it cannot change
    // here.
    paintSide(m_amountCard, m_type);
    m_lock->setRole(sideRole(m_type));
    m_amount->setText(EntryCard::signedAmount(m_type, m_entry.amount));
    m_amount->setColorRole(sideRole(m_type));
    m_sides->setSide(m_type);
    m_sides->setLocked(m_saving);
    m_sides->pill(TxnType::Income)->setProperty("current", m_type == TxnType::Income);
    m_sides->pill(TxnType::Expense)->setProperty("current", m_type == TxnType::Expense);
}

void EditTransactionScreen::renderReceipt() {
    const bool receipt = hasReceipt();
    m_addReceipt->setVisible(!receipt);
    m_receiptRow->setVisible(receipt);
    if (!receipt)
        return;
    // A stored attachment gets no thumbnail, only an icon chosen by its kind, since just a file
    // picked on this device is read from disk here. A picked file that gives no thumbnail falls
    // back to the document icon, even when its suffix names a picture.
    QPixmap thumb = m_pickedPath ? localThumbnail(*m_pickedPath) : QPixmap();
    const bool pictureIcon = !m_pickedPath && m_entry.isImageAttachment();
    m_receiptThumb->setProperty("kind", !thumb.isNull() ? QStringLiteral("thumbnail")
                                        : pictureIcon   ? QStringLiteral("image")
                                                        : QStringLiteral("document"));
    if (thumb.isNull())
        thumb = Icon::pixmap(pictureIcon ? QStringLiteral("image") : QStringLiteral("description"),
                             themeColor(ColorRole::Primary), 28, devicePixelRatioF());
    m_receiptThumb->setPixmap(thumb);
    QString name = m_pickedName.value_or(QString());
    // The entry's name is used only when nothing was picked. A picked file without a name must not
    // appear under the name of the receipt it replaces, so it gets the general word below.
    if (name.isEmpty() && !m_pickedPath)
        name = m_entry.attachmentName.value_or(QString());
    if (name.isEmpty())
        name = tr2("Adjunto", "Attachment");
    // The cast holds because receiptRow() always creates this label as a OneLineName. Calling
    // setText directly would bypass the kept full name, and the next resize would bring the old
    // one back.
    static_cast<OneLineName *>(m_receiptName)->setName(name);
    m_notUploaded->setVisible(m_pickedPath.has_value());
}

// ---- Choices -----------------------------------------------------------------------

void EditTransactionScreen::reloadCategories() {
    QPointer<EditTransactionScreen> self(this);
    // A newer load replaces the older one: the last answer wins.
    m_categoriesCall = m_api.ledger().listCategories(this, [self](Result<QList<Category>> r) {
        if (!self)
            return;
        // A failed load keeps the list already shown and displays no error. categoriesLoaded is
        // emitted either way, so it tells that the load has ended, not that it succeeded.
        if (r.ok()) {
            self->m_categories = r.value();
            self->render();
        }
        emit self->categoriesLoaded();
    });
}

void EditTransactionScreen::flip() {
    if (m_saving)
        return;
    // The target is fixed before the question is asked, so a yes applies the side the dialog
    // named. Moving an expense of 50 to income turns -50 into +50, a change of 100, which is the
    // doubling the message speaks of.
    const TxnType target = m_type == TxnType::Income ? TxnType::Expense : TxnType::Income;
    const QString amount = money(m_entry.amount);
    ConfirmOptions options;
    options.title = target == TxnType::Income ? tr2("¿Pasarlo a ingreso?", "Move it to income?")
                                              : tr2("¿Pasarlo a gasto?", "Move it to an expense?");
    options.message = tr2(QStringLiteral("El monto sigue siendo ") + amount +
                              QStringLiteral(". Lo que cambia es de qué lado del libro está, y eso mueve tus totales "
                                             "al doble de ese monto. Queda registrado."),
                          QStringLiteral("The amount stays ") + amount +
                              QStringLiteral(". What changes is which side of the book it is on, which moves your "
                                             "totals by twice that. It is recorded."));
    options.cancelText = tr2("Cancelar", "Cancel");
    options.confirmText = tr2("Sí, cambiarlo", "Yes, change it");
    QPointer<EditTransactionScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self, target](bool yes) {
        // m_saving is checked again because a save may have started while the question was open,
        // and the side on screen must not part from the one already sent.
        if (!self || !yes || self->m_saving)
            return;
        self->m_type = target;
        self->render();
    });
}

// An invalid day is ignored and the draft keeps its date. The seconds are dropped: 14:35:20 on 3
// May moved to 5 May becomes 14:35:00 on 5 May.
void EditTransactionScreen::setDay(const QDate &day) {
    if (!day.isValid())
        return;
    const QTime t = m_occurredAt.time();
    m_occurredAt = localDateTime(day, QTime(t.hour(), t.minute()));
    render();
}

void EditTransactionScreen::pickDate() {
    QPointer<EditTransactionScreen> self(this);
    pickDay(this, m_occurredAt.date(), firstDay(), lastDay(), [self](const QDate &day) {
        if (self)
            self->setDay(day);
    });
}

void EditTransactionScreen::offerSources() {
    QPointer<EditTransactionScreen> self(this);
    pickReceipt(this, false, [self](std::optional<PickedFile> file) {
        if (self && file)
            self->setPicked(file->path, file->name);
    });
}

// Picking a file cancels an earlier removal, as the new file takes the old one's place. Nothing is
// uploaded yet; the path only waits in the draft until save().
void EditTransactionScreen::setPicked(const QString &path, const QString &name) {
    m_pickedPath = path;
    m_pickedName = name;
    m_removePhoto = false;
    render();
}

// Clears a file picked here and also marks the entry's own attachment for removal, so removing a
// replacement does not bring the stored receipt back.
void EditTransactionScreen::removeAttachment() {
    m_pickedPath.reset();
    m_pickedName.reset();
    m_removePhoto = true;
    render();
}

// ---- Saving --------------------------------------------------------------------------

TransactionChanges EditTransactionScreen::changes() const {
    TransactionChanges c;
    // The side is sent only when it differs from the recorded one, so an income flipped to expense
    // and back sends no type. The description, category and time go along with every save, changed
    // or not.
    if (m_type != m_entry.type)
        c.type = m_type;
    // An emptied field is sent as an empty string rather than left out, and spaces at both ends
    // are trimmed.
    c.description = m_description->toPlainText().trimmed();
    c.categoryId = m_categoryId.value_or(0);
    c.occurredAt = m_occurredAt;
    if (m_pickedPath) {
        c.attachmentPath = m_pickedPath;
        c.attachmentName = m_pickedName;
    }
    // A request asks for a removal or carries a new file, never both; the new file wins.
    c.removeAttachment = m_removePhoto && !m_pickedPath;
    return c;
}

void EditTransactionScreen::save() {
    if (m_saving)
        return;
    // The focus leaves the text field before the form is redrawn as busy and the request is built.
    Navigator::takeFocusFromField(this);
    // Set before render() so that the button is disabled and the pills are locked before the
    // request leaves. The error of an earlier try is cleared at the same time.
    m_saving = true;
    m_error.clear();
    render();
    QPointer<EditTransactionScreen> self(this);
    // changes() is evaluated here, so the request carries the form as it stands at this moment,
    // and typing while the answer is pending does not alter it.
    m_saveCall = m_api.ledger().updateTransaction(m_entry.id, changes(), this, [self](Result<Transaction> r) {
        if (!self)
            return;
        self->m_saving = false;
        if (r.ok()) {
            // The true given to finish() is what open() hands on to its caller as done(true). The
            // form is not redrawn on this path because it is closing.
            if (Navigator *nav = Navigator::of(self))
                nav->finish(self, true);
            return;
        }
        // The draft was not touched by the attempt, so the user can correct it and press Save
        // again. The signal comes after render(), when the error is already on screen.
        self->m_error = errorText(r.error());
        self->render();
        emit self->saveFailed();
    });
}

void EditTransactionScreen::open(ApiService &api, QWidget *from, const Transaction &entry, QObject *context,
                                 std::function<void(bool)> done) {
    // The calling widget must sit inside a navigator; without one no form is created and done is
    // not called.
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new EditTransactionScreen(api, entry), context, [done](const QVariant &result) {
        // Leaving without saving closes the form with an invalid QVariant, which becomes false
        // here. Only a save gives true.
        if (done)
            done(result.isValid() && result.toBool());
    });
}
