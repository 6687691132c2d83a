/*
 * Builds the sheet that creates or edits one way to get paid, and sends its save, picture upload
 * and delete to the products API. The constructor makes the fields, lays out those of the method's
 * kind and draws once; after that each change of state goes through render(), which reads m_busy,
 * m_picked and the name field. save() sends form() first and the picked picture second, because
 * the upload needs the stored id. Success leaves through finish(), which closes the sheet with
 * true; an error goes through fail(), which unlocks the sheet for another try.
 */
#include "screens/payments/edit_payment_method_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kQrBoxSide = 76; // the QR picture's square
constexpr int kMethodButtonHeight = 50;
constexpr int kQrBoxIcon = 36;
const ImagePicker::Options kQrOptions{1200, 92};

// Kept as an int in m_boxShows, which starts at -1. None of these values (0, 1, 2) equals that, so
// the first renderBox() of a QR sheet draws its box.
enum QrBoxShows { QrPicked, QrCurrent, QrPlaceholder };

// A field's trimmed text, or none when that is empty: blanks travel as null.
std::optional<QString> methodBlank(const TextField *f) {
    // "  BCP " gives "BCP"; "   " gives none.
    const QString t = f->text().trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// Without a navigator above from, nothing opens and done is not called. done may be empty.
void EditPaymentMethodSheet::show(ApiService &api, QWidget *from, const QString &kind,
                                  const std::optional<PaymentMethod> &method, QObject *context,
                                  std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    // finish() closes with true, which arrives here as the QVariant. An invalid QVariant reads as
    // false.
    nav->showSheet(new EditPaymentMethodSheet(api, kind, method), context, [done](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}

// The order matters: the setup steps add to the end of this layout, so it must exist first and
// their order is the order on screen. setupName() makes the fields that setupQr() and
// setupAccount() place, and render() uses m_save without a null check, so it has to follow
// setupButtons().
EditPaymentMethodSheet::EditPaymentMethodSheet(ApiService &api, const QString &kind,
                                               const std::optional<PaymentMethod> &method, QWidget *parent)
    : QWidget(parent), m_api(api), m_kind(kind), m_method(method) {
    setObjectName(QStringLiteral("editPaymentMethodSheet"));
    if (m_method)
        m_imageUrl = m_method->imageUrl;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    setupTitle();
    setupName();
    if (isQr())
        setupQr();
    else
        setupAccount();
    setupButtons();
    render();
    // Copied once, at opening. m_method is not assigned after construction, so the flag stays true
    // for a new method even when a save has already created it.
    const bool isNew = !m_method;
    Navigator::guardLeave(this, [isNew] {
        return LeaveQuestion::forRecord(
            isNew,
            tr2(QStringLiteral("¿Descartar esta forma de cobro?"), QStringLiteral("Discard this way to get paid?")),
            tr2(QStringLiteral("¿Descartar los cambios de la forma de cobro?"),
                QStringLiteral("Discard the changes to this way to get paid?")));
    });
}

// Appends the field to the layout at once, unlike the fields setupName() makes by hand, which wait
// for the step of their kind.
TextField *EditPaymentMethodSheet::field(const QString &name, const QString &label, const QString &hint) {
    auto *f = new TextField(label, this);
    f->setName(name);
    f->setPlaceholder(hint);
    f->setCompact(true);
    layout()->addWidget(f);
    return f;
}

// Kind and newness choose one of four titles: "qr" without a method gives "New QR", "bank" with
// one gives "Edit account". Any kind other than "qr" counts as an account.
void EditPaymentMethodSheet::setupTitle() {
    const QString title = isQr() ? (isNew() ? tr2(QStringLiteral("Nuevo QR"), QStringLiteral("New QR"))
                                            : tr2(QStringLiteral("Editar QR"), QStringLiteral("Edit QR")))
                                 : (isNew() ? tr2(QStringLiteral("Nueva cuenta"), QStringLiteral("New account"))
                                            : tr2(QStringLiteral("Editar cuenta"), QStringLiteral("Edit account")));
    auto *label = new TextLabel(title, TextStyle::Title, ColorRole::Text, this);
    label->setObjectName(QStringLiteral("paymentMethodTitle"));
    layout()->addWidget(label);
}

void EditPaymentMethodSheet::setupName() {
    m_label = field(QStringLiteral("methodLabel"), tr2(QStringLiteral("Nombre"), QStringLiteral("Name")),
                    isQr() ? tr2(QStringLiteral("ej. Yape, Plin"), QStringLiteral("e.g. Yape, Plin"))
                           : tr2(QStringLiteral("ej. BCP soles"), QStringLiteral("e.g. BCP soles")));
    // Every other field is made now too, so a save sends what the method had
    // for the fields this kind does not show.
    const QString holderHint = tr2(QStringLiteral("Empresa o persona a nombre de quien está"),
                                   QStringLiteral("The company or person it belongs to"));
    m_bank = new TextField(tr2(QStringLiteral("Banco"), QStringLiteral("Bank")), this);
    m_bank->setName(QStringLiteral("methodBank"));
    m_bank->setPlaceholder(tr2(QStringLiteral("ej. BCP, Interbank"), QStringLiteral("e.g. BCP, Interbank")));
    m_account = new TextField(tr2(QStringLiteral("Número de cuenta"), QStringLiteral("Account number")), this);
    m_account->setName(QStringLiteral("methodAccount"));
    m_cci = new TextField(tr2(QStringLiteral("CCI (código interbancario)"), QStringLiteral("Interbank code (CCI)")),
                          this);
    m_cci->setName(QStringLiteral("methodCci"));
    m_holder = new TextField(tr2(QStringLiteral("Titular"), QStringLiteral("Account holder")), this);
    m_holder->setName(QStringLiteral("methodHolder"));
    m_holder->setPlaceholder(holderHint);
    m_phone = new TextField(tr2(QStringLiteral("Número de celular"), QStringLiteral("Phone number")), this);
    m_phone->setName(QStringLiteral("methodPhone"));
    m_phone->setPlaceholder(tr2(QStringLiteral("Al que está afiliado, ej. 999 888 777"),
                                QStringLiteral("The one the wallet is registered to")));
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // These have no place in the layout yet, so showing them now would draw them over the rest of
    // the sheet. setupQr() shows phone and holder, setupAccount() the four others; what stays
    // hidden still holds its text for form().
    for (TextField *f : {m_bank, m_account, m_cci, m_holder, m_phone}) {
        f->setCompact(true);
        f->hide();
    }
    // A value the method lacks becomes an empty field, which methodBlank() turns back into none
    // when saving.
    if (m_method) {
        m_label->setText(m_method->label);
        m_bank->setText(m_method->bankName.value_or(QString()));
        m_account->setText(m_method->accountNumber.value_or(QString()));
        m_cci->setText(m_method->cci.value_or(QString()));
        m_holder->setText(m_method->holder.value_or(QString()));
        m_phone->setText(m_method->phone.value_or(QString()));
    }
    // Connected after the prefill on purpose: setText() above could otherwise run render() while
    // m_save is still null. From now on each edit of the name decides anew whether Save is
    // enabled.
    connect(m_label, &TextField::textChanged, this, &EditPaymentMethodSheet::render);
}

// Sets m_box and m_upload, which stay null in an account sheet; render() and renderBox() test for
// that. The box is left empty here and filled by the first renderBox().
void EditPaymentMethodSheet::setupQr() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace14);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("qrBox"));
    m_box->setFixedSize(kQrBoxSide, kQrBoxSide);
    auto *inBox = new QVBoxLayout(m_box);
    inBox->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_box);
    m_upload = new Button(tr2(QStringLiteral("Subir QR"), QStringLiteral("Upload QR")), Button::Kind::Outline, this);
    m_upload->setObjectName(QStringLiteral("uploadQr"));
    m_upload->setIconName(QStringLiteral("upload"));
    m_upload->setCompact(true);
    connect(m_upload, &QAbstractButton::clicked, this, &EditPaymentMethodSheet::pickQr);
    row->addWidget(m_upload, 1, Qt::AlignVCenter);
    // layout() returns a plain QLayout, which has no addLayout(). The cast holds because the
    // constructor installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    for (TextField *f : {m_phone, m_holder}) {
        layout()->addWidget(f);
        f->show();
        // The note goes in right after the phone it explains, so the column reads phone, note,
        // holder.
        if (f == m_phone) {
            auto *note = new TextLabel(
                tr2(QStringLiteral("Se imprime bajo el QR en los tickets, por si la cámara no lo lee."),
                    QStringLiteral("Printed under the code on tickets, for when a camera will not "
                                   "read it.")),
                TextStyle::Caption, ColorRole::Muted, this);
            note->setWordWrap(true);
            layout()->addWidget(note);
        }
    }
}

void EditPaymentMethodSheet::setupAccount() {
    for (TextField *f : {m_bank, m_account, m_cci, m_holder}) {
        layout()->addWidget(f);
        f->show();
    }
}

void EditPaymentMethodSheet::setupButtons() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    // A new method has nothing to delete, so m_delete stays null and render() skips it. This does
    // not change when a failed upload leaves a created method behind, since isNew() looks at
    // m_method alone.
    if (!isNew()) {
        m_delete = new Button(tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")), Button::Kind::Outline, this);
        m_delete->setObjectName(QStringLiteral("deleteMethod"));
        m_delete->setIconName(QStringLiteral("delete_outline"));
        m_delete->setDestructive(true);
        m_delete->setFixedHeight(kMethodButtonHeight);
        connect(m_delete, &QAbstractButton::clicked, this, &EditPaymentMethodSheet::remove);
        row->addWidget(m_delete, 1);
    }
    m_save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("saveMethod"));
    m_save->setFixedHeight(kMethodButtonHeight);
    m_save->setDefault(true);
    connect(m_save, &QAbstractButton::clicked, this, &EditPaymentMethodSheet::save);
    // Next to Delete the stretches are 1 and 2, so Save takes about two thirds of the row; alone
    // it fills the row.
    row->addWidget(m_save, isNew() ? 1 : 2);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void EditPaymentMethodSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Qt sends a show event again when a hidden or minimised window comes back. Taking the focus
    // only the first time leaves the cursor in the field the user had reached.
    if (m_firstShow) {
        m_firstShow = false;
        m_label->setFocus();
    }
}

// The name is the one required field: a name of blanks fails, while an empty account number or
// phone passes.
bool EditPaymentMethodSheet::isValid() const { return !m_label->text().trimmed().isEmpty(); }

// The two ids never compete, because save() sets m_createdId only when there is no m_method. None
// means that the next save creates a method.
std::optional<qint64> EditPaymentMethodSheet::targetId() const {
    if (m_method)
        return m_method->id;
    return m_createdId;
}

// ---- Drawing ------------------------------------------------------------------------

void EditPaymentMethodSheet::render() {
    // The fields are locked while a call is out, so the text on screen stays what form() sent. All
    // six exist for either kind, hence no null checks here.
    for (TextField *f : {m_label, m_bank, m_account, m_cci, m_holder, m_phone})
        f->edit()->setReadOnly(m_busy);
    if (m_upload)
        m_upload->setEnabled(!m_busy);
    if (m_delete)
        m_delete->setEnabled(!m_busy);
    m_save->setBusy(m_busy);
    m_save->setEnabled(isValid() && !m_busy);
    renderBox();
}

// Runs with each render(), so also at each keystroke in the name; the comparison with m_boxShows
// lets it rebuild the box only when the kind of content changes. A second pick after a first one
// changes nothing here, as both show the same check mark.
void EditPaymentMethodSheet::renderBox() {
    if (!m_box)
        return;
    // A fresh pick wins over the stored picture. QrCurrent is chosen only when m_imageUrl has a
    // value, which makes the dereference below valid.
    const int shows = m_picked ? QrPicked : m_imageUrl ? QrCurrent : QrPlaceholder;
    if (shows == m_boxShows)
        return;
    m_boxShows = shows;
    // takeAt() hands over the layout item, and an item does not own its widget, so both have to be
    // deleted.
    while (QLayoutItem *item = m_box->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *inside = nullptr;
    if (shows == QrPicked) {
        inside = new IconView(QStringLiteral("check_circle"), kQrBoxIcon, ColorRole::Income, m_box);
    } else if (shows == QrCurrent) {
        auto *picture = new RemoteImage(*m_imageUrl, {kQrBoxSide, kQrBoxSide, std::nullopt},
                                        new IconView(QStringLiteral("broken_image"), kQrBoxIcon, ColorRole::Hint), m_box);
        picture->setCornerRadius(Metrics::kRadius8);
        inside = picture;
    } else {
        inside = new IconView(QStringLiteral("qr_code_2"), kQrBoxIcon, ColorRole::Hint, m_box);
    }
    inside->setObjectName(QStringLiteral("qrBoxShows"));
    inside->setProperty("shows", shows);
    m_box->layout()->addWidget(inside);
    m_box->layout()->setAlignment(inside, Qt::AlignCenter);
}

// ---- Picture, saving and deleting -----------------------------------------------------

void EditPaymentMethodSheet::pickQr() {
    // The button is disabled while busy, but this method is public and can be called directly.
    if (m_busy)
        return;
    QPointer<EditPaymentMethodSheet> self(this);
    // The sheet may be closed before the picker answers, hence the guarded pointer. No path means
    // nothing was picked, and an earlier pick then stays.
    ImagePicker::pickFromGallery(this, kQrOptions, this, [self](std::optional<QString> path) {
        if (self && path)
            self->usePicture(*path);
    });
}

// Nothing is sent yet: the path waits in m_picked until save() uploads it. It is kept after a
// failed upload, so the next save tries the same picture again.
void EditPaymentMethodSheet::usePicture(const QString &path) {
    m_picked = path;
    render();
}

// Fields this kind hides are sent too: a QR method stored with a bank name gets that name back
// unchanged instead of losing it. The picture is not part of the form; save() uploads it
// separately.
PaymentMethodForm EditPaymentMethodSheet::form() const {
    PaymentMethodForm f;
    f.id = targetId();
    f.kind = m_kind;
    f.label = m_label->text().trimmed();
    f.bankName = methodBlank(m_bank);
    f.accountNumber = methodBlank(m_account);
    f.cci = methodBlank(m_cci);
    f.holder = methodBlank(m_holder);
    f.phone = methodBlank(m_phone);
    return f;
}

void EditPaymentMethodSheet::save() {
    if (m_busy || !isValid())
        return;
    // Set before render() so that the buttons lock before the request leaves, and a second click
    // ends at the check above.
    m_busy = true;
    render();
    QPointer<EditPaymentMethodSheet> self(this);
    // form() takes its id from targetId(). Say a new method is stored as 7 and its upload fails:
    // the first form carried no id, the next one carries 7, so the retry updates method 7 and then
    // uploads again.
    m_call = m_api.products().savePaymentMethod(form(), this, [self](Result<PaymentMethod> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->fail(r.error());
        const qint64 id = r.value().id;
        // Stored: from here on a save of this sheet updates this method.
        if (!self->m_method)
            self->m_createdId = id;
        // Without a new picture the stored details are the whole save; a picture the method
        // already had is left alone.
        if (!self->m_picked)
            return self->finish(tr2(QStringLiteral("Forma de cobro guardada"), QStringLiteral("Saved")));
        self->m_call = self->m_api.products().uploadPaymentMethodImage(
            id, *self->m_picked, self, [self](Result<PaymentMethod> up) {
                if (!self)
                    return;
                if (!up.ok())
                    return self->fail(up.error());
                self->finish(tr2(QStringLiteral("Forma de cobro guardada"), QStringLiteral("Saved")));
            });
    });
}

void EditPaymentMethodSheet::remove() {
    // m_method is required because its id is what gets deleted; a method this sheet has just
    // created cannot be removed from here.
    if (m_busy || !m_method)
        return;
    ConfirmOptions ask;
    ask.title = tr2(QStringLiteral("¿Eliminar esta forma de cobro?"), QStringLiteral("Delete this way to get paid?"));
    ask.message = tr2(QStringLiteral("Deja de aparecer en el catálogo. Los catálogos ya compartidos no cambian."),
                      QStringLiteral("It stops appearing on the catalogue. Catalogues already shared do not change."));
    ask.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    ask.destructive = true;
    QPointer<EditPaymentMethodSheet> self(this);
    ConfirmDialog::ask(this, ask, this, [self](bool yes) {
        if (!self || !yes)
            return;
        // The sheet locks only after a yes, so declining leaves it usable as it was.
        self->m_busy = true;
        self->render();
        self->m_call = self->m_api.products().deletePaymentMethod(self->m_method->id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            self->finish(tr2(QStringLiteral("Forma de cobro eliminada"), QStringLiteral("Removed")));
        });
    });
}

void EditPaymentMethodSheet::finish(const QString &message) {
    // Looked up before closing, since the sheet cannot be relied on to find its navigator, or to
    // carry the message, once it has been finished.
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    nav->finish(this, true);
    // On the screen underneath: the sheet is gone.
    SnackBar::show(nav, message);
}

void EditPaymentMethodSheet::fail(const CallError &error) {
    Haptics::heavy();
    // Must come before render(), which reads it to unlock the fields and buttons. Typed text and
    // the picked picture are left as they are, so the user can simply try again.
    m_busy = false;
    render();
    SnackBar::show(this, failureText(error));
    emit failed();
}
