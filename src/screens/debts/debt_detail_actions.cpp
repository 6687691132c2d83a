// The debt sheet's actions: each reaches the backend through run(), which
// holds the busy flag, takes the answered debt and refills the amount.

#include "screens/debts/debt_detail_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/locale_controller.h"
#include "platform/image_picker.h"
#include "platform/url_opener.h"
#include "screens/debts/debt_look.h"
#include "screens/debts/give_time_sheet.h"
#include "screens/debts/instalment_choice_sheet.h"
#include "screens/debts/write_off_dialog.h"
#include "ui/camera_capture_screen.h"
#include "ui/confirm_dialog.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/photo_zoom_view.h"
#include "ui/pick_source_sheet.h"
#include "ui/receipt_files.h"
#include "ui/snack_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>

namespace {

// Days added to the present due date, or to today when there is none, to get the last date
// giveTime() hands to its picker.
constexpr int kDebtExtensionDays = 365;
// Camera and gallery pictures get this width and the quality below through ImagePicker::Options; a
// document chosen as a file takes neither.
constexpr int kReceiptPhotoWidth = 1600;
constexpr int kReceiptPhotoQuality = 70;

} // namespace

// Returns the invalid flag first, then the amount. Blank text stands for the next instalment: with
// 250.00 outstanding on it, an empty field reads as {false, 250.00}. Without a next instalment
// blank reads as zero, which pay() drops without a message. Text that Cents::typed() refuses comes
// back as {true, 0}, so callers must look at the flag before the amount.
DebtDetailSheet::PayReading DebtDetailSheet::readPayment(const QString &text, const Debt &debt) {
    if (text.trimmed().isEmpty()) {
        const std::optional<DebtInstalment> next = debt.nextInstalment();
        return {false, next ? next->outstanding : Cents()};
    }
    const std::optional<Cents> cents = Cents::typed(text);
    if (!cents)
        return {true, Cents()};
    return {false, *cents};
}

// Income counts up and any other type counts down, so 100.00 in and 30.00 out give 70.00, and the
// reverse gives -70.00. No movements give zero. remove() shows the size of this figure without its
// sign.
Cents DebtDetailSheet::movementsNet(const Debt &debt) {
    Cents net;
    for (const DebtMovement &m : debt.payments)
        net += m.type == TxnType::Income ? m.amount : -m.amount;
    return net;
}

// Takes the request as a function so that it can be started with this sheet as context and a
// callback built here. It does not test m_busy itself; callers do that before they get here. The
// function in then runs only after a success, when m_debt already holds the answer.
void DebtDetailSheet::run(const DebtCall &call, std::function<void()> then) {
    m_busy = true;
    render();
    QPointer<DebtDetailSheet> self(this);
    // The handle is kept in m_call, which the other requests of these actions share, so starting
    // another one replaces it.
    m_call = call(this, [self, then = std::move(then)](Result<Debt> r) {
        // The sheet can be gone by the time the answer comes, so no member is touched before this
        // test.
        if (!self)
            return;
        self->m_busy = false;
        if (r.ok()) {
            self->m_debt = r.value();
            // The amount is refilled only on success. After a failure the field keeps what was
            // typed, so the user can try again without entering it a second time.
            self->fillAmount();
        }
        self->render();
        emit self->answered();
        if (!r.ok())
            return SnackBar::show(self, errorText(r.error()));
        if (then)
            then();
    });
}

// Reached from the button, from submitting the field and from instalmentActions(), which writes
// its amount into the field first. The amount sent is therefore the one readPayment() finds in the
// field.
void DebtDetailSheet::pay() {
    if (m_busy)
        return;
    const PayReading reading = readPayment(m_amount->text(), m_debt);
    if (reading.invalid)
        return SnackBar::show(this, tr2("Escribe un monto válido.", "Enter a valid amount."));
    if (reading.amount <= 0)
        return;
    Navigator::takeFocusFromField(this);
    std::optional<DebtReceiptPhoto> receipt;
    // Camera and gallery pictures carry no display name, so the file name from their path is sent
    // in its place.
    if (!m_receiptPath.isEmpty())
        receipt = DebtReceiptPhoto{m_receiptPath,
                                   m_receiptName.isEmpty() ? QFileInfo(m_receiptPath).fileName() : m_receiptName};
    const qint64 id = m_debt.id;
    ApiService &api = m_api;
    QPointer<DebtDetailSheet> self(this);
    // The key is asked for by debt, amount and receipt together, and settle() is called on it only
    // once the payment has succeeded. A failed attempt leaves it unsettled for the next try.
    const QString key = m_payKey.forContent(DebtsApi::paymentContent(id, reading.amount, receipt));
    run(
        [&api, id, amount = reading.amount, receipt, key](QObject *ctx, Callback<Debt> cb) {
            return api.debts().payDebt(id, amount, receipt, key, ctx, std::move(cb));
        },
        [self] {
            self->m_payKey.settle();
            // Read from the debt the server answered with, not from the amount sent. If 40.00 is
            // still outstanding and the debt is not settled, the message speaks of a payment; at
            // zero it says the debt is settled.
            const bool open = !self->m_debt.settled && self->m_debt.outstanding > 0;
            // The navigator is looked up while the sheet is still on it, because the message has
            // to appear on what remains after closing.
            QPointer<Navigator> navigator = Navigator::of(self);
            self->closeWith(true);
            if (navigator)
                SnackBar::show(navigator, open ? tr2("Abono registrado", "Payment recorded")
                                               : tr2("Deuda saldada", "Debt settled"));
        });
}

void DebtDetailSheet::pickReceipt() {
    if (m_busy)
        return;
    PickSourceLabels labels;
    labels.title = tr2("Adjuntar comprobante", "Attach a receipt");
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir una foto", "Choose a photo");
    labels.file = tr2("Subir un archivo", "Upload a file");
    // The remove entry gets its label only when something is attached; otherwise the label stays
    // as PickSourceLabels starts it.
    if (!m_receiptPath.isEmpty())
        labels.remove = tr2("Quitar adjunto", "Remove attachment");
    QPointer<DebtDetailSheet> self(this);
    showPickSourceSheet(this, labels, this, [self](std::optional<PickSource> source) {
        if (!self || !source)
            return;
        const ImagePicker::Options options{kReceiptPhotoWidth, kReceiptPhotoQuality};
        // Shared by camera and gallery. An empty path means no picture was taken, and the earlier
        // attachment then stays.
        auto picture = [self](std::optional<QString> path) {
            if (self && path)
                self->attachReceipt(*path, false);
        };
        switch (*source) {
        case PickSource::Remove: self->clearReceipt(); break;
        case PickSource::Camera: CameraCaptureScreen::capture(self, options, self, picture); break;
        case PickSource::Gallery: ImagePicker::pickFromGallery(self, options, self, picture); break;
        case PickSource::File: {
            // This call returns the path directly instead of through a callback, so the sheet is
            // tested again once it is back.
            const QString path = ReceiptFiles::pick(self, tr2("Subir un archivo", "Upload a file"));
            if (!path.isEmpty() && self)
                self->attachReceipt(path, true);
            break;
        }
        }
    });
}

// Stores the path, which is what gets sent, and the picture bytes, which serve only for the
// thumbnail and the zoom view. The fields are set together at the end, so a file that cannot be
// opened leaves the earlier attachment as it was.
void DebtDetailSheet::attachReceipt(const QString &path, bool fromFilePicker) {
    QByteArray bytes;
    // A file that is no picture goes by its name alone; one Qt cannot show (HEIC) too.
    if (!fromFilePicker || ReceiptFiles::isPicture(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return SnackBar::show(
                this, tr2("No se pudo obtener la imagen: %1", "Could not get image: %1").arg(file.errorString()));
        bytes = file.readAll();
        // Bytes that do not decode are dropped while the path is kept: the receipt can still be
        // sent, and the chip shows a document icon instead of a thumbnail.
        if (QImage::fromData(bytes).isNull())
            bytes.clear();
    }
    m_receiptPath = path;
    m_receiptName = fromFilePicker ? QFileInfo(path).fileName() : QString();
    m_receiptBytes = bytes;
    render();
}

void DebtDetailSheet::clearReceipt() {
    m_receiptPath.clear();
    m_receiptName.clear();
    m_receiptBytes.clear();
    render();
}

// Does nothing when no picture bytes are held, as with an attached document, because empty data
// decodes to a null image.
void DebtDetailSheet::showReceipt() {
    const QImage image = QImage::fromData(m_receiptBytes);
    if (image.isNull())
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new PhotoZoomView(image, kReceiptZoom), this);
}

// The instalment is captured by value, so the choice still refers to the one that was clicked even
// if m_debt is replaced meanwhile.
void DebtDetailSheet::instalmentActions(const DebtInstalment &instalment) {
    if (m_busy)
        return;
    QPointer<DebtDetailSheet> self(this);
    InstalmentChoiceSheet::ask(this, m_debt, instalment, bookCurrency(), DebtLook::bookNow(m_session.timeZone()), this,
                               [self, instalment](std::optional<QString> choice) {
                                   if (!self || !choice)
                                       return;
                                   if (*choice == u"time")
                                       return self->giveTime(instalment);
                                   // Choosing "ahead" takes the sum the debt reports as
                                   // outstanding through this position; any answer other than
                                   // "time" or "ahead" takes this instalment's own outstanding
                                   // amount.
                                   const Cents amount = *choice == u"ahead"
                                                            ? self->m_debt.outstandingThrough(instalment.position)
                                                            : instalment.outstanding;
                                   // The amount travels through the text field, so fixedText()
                                   // must produce something readPayment() can parse back.
                                   self->m_amount->setText(amount.fixedText());
                                   self->pay();
                               });
}

// Without an instalment the extension applies to the whole debt. The sheet answers with a number
// of days, or with kPickDate, which leads on to the date picker. An extension thus carries either
// days or a date.
void DebtDetailSheet::giveTime(const std::optional<DebtInstalment> &instalment) {
    if (m_busy)
        return;
    QPointer<DebtDetailSheet> self(this);
    GiveTimeSheet::ask(this, instalment, this, [self, instalment](std::optional<int> days) {
        if (!self || !days)
            return;
        DebtExtension extension;
        if (instalment)
            extension.instalment = instalment->id;
        if (*days != GiveTimeSheet::kPickDate) {
            extension.days = *days;
            return self->extendBy(instalment, extension);
        }
        // The base is the instalment's due date, else the debt's, else today. A base of 10 March
        // 2025 hands the picker 11 March, 10 March and 10 March 2026.
        const QDate base = instalment           ? instalment->dueAt.date()
                           : self->m_debt.dueAt ? self->m_debt.dueAt->date()
                                                : self->m_session.today();
        DatePickerDialog::pick(self, base.addDays(1), base, base.addDays(kDebtExtensionDays), self,
                               [self, instalment, extension](std::optional<QDate> day) mutable {
                                   if (!self || !day)
                                       return;
                                   extension.dueAt = *day;
                                   self->extendBy(instalment, extension);
                               });
    });
}

// Shared end of both ways through giveTime(). The key covers the debt and the extension, and is
// settled only after success, as in pay().
void DebtDetailSheet::extendBy(const std::optional<DebtInstalment> &instalment, const DebtExtension &extension) {
    const qint64 id = m_debt.id;
    ApiService &api = m_api;
    QPointer<DebtDetailSheet> self(this);
    const QString key = m_extendKey.forContent(DebtsApi::extensionContent(id, extension));
    run([&api, id, extension, key](
            QObject *ctx, Callback<Debt> cb) { return api.debts().extendDebt(id, extension, key, ctx, std::move(cb)); },
        [self, instalment] {
            self->m_extendKey.settle();
            std::optional<QDateTime> due = self->m_debt.dueAt;
            // The new date is read from the answered debt, since days alone do not tell it here.
            // An instalment is found again by its id; if the answer lacks it, due stays empty and
            // no date is announced.
            if (instalment) {
                due.reset();
                for (const DebtInstalment &i : self->m_debt.instalments)
                    if (i.id == instalment->id)
                        due = i.dueAt;
            }
            QPointer<Navigator> navigator = Navigator::of(self);
            self->closeWith(true);
            if (navigator && due)
                SnackBar::show(navigator, tr2("Nueva fecha: %1", "New date: %1").arg(DebtLook::day(*due)));
        });
}

// Closes the debt, or opens it again when reopen is true. It passes no follow-up to run(), so the
// sheet stays open and is redrawn from the answer.
void DebtDetailSheet::settle(bool reopen) {
    if (m_busy)
        return;
    const qint64 id = m_debt.id;
    ApiService &api = m_api;
    run([&api, id, reopen](QObject *ctx, Callback<Debt> cb) {
        return api.debts().settleDebt(id, reopen, false, ctx, std::move(cb));
    });
}

// Up to two requests run in a row: first the credit block, if it was asked for and the debt has a
// party, then the write-off. The sheet closes only when the write-off succeeds.
void DebtDetailSheet::markLost() {
    if (m_busy)
        return;
    QPointer<DebtDetailSheet> self(this);
    WriteOffDialog::ask(this, m_debt.partyName, m_debt.partyId.has_value(), this,
                        [self](std::optional<WriteOffAnswer> answer) {
                            if (!self || !answer)
                                return;
                            const qint64 id = self->m_debt.id;
                            // Does not test m_busy, because after the credit block the flag is
                            // still set from that first request. run() sets it again and clears it
                            // when the write-off is answered.
                            auto writeOff = [self, id] {
                                if (!self)
                                    return;
                                ApiService &api = self->m_api;
                                self->run(
                                    [&api, id](QObject *ctx, Callback<Debt> cb) {
                                        return api.debts().settleDebt(id, false, true, ctx, std::move(cb));
                                    },
                                    [self] { self->closeWith(true); });
                            };
                            if (!answer->blockCredit || !self->m_debt.partyId)
                                return writeOff();
                            self->m_busy = true;
                            self->render();
                            self->m_call = self->m_api.sales().setLendingBlocked(
                                *self->m_debt.partyId, self, [self, writeOff](Result<Customer> r) {
                                    if (!self)
                                        return;
                                    // A block that failed is said, and the write-off goes on.
                                    if (!r.ok())
                                        SnackBar::show(self, errorText(r.error()));
                                    writeOff();
                                });
                        });
}

// Does not use run(), since a deletion answers with no debt to store. It therefore sets and clears
// m_busy itself.
void DebtDetailSheet::remove() {
    if (m_busy)
        return;
    QPointer<DebtDetailSheet> self(this);
    auto deleteNow = [self] {
        if (!self)
            return;
        self->m_busy = true;
        self->render();
        self->m_call = self->m_api.debts().deleteDebt(self->m_debt.id, self, [self](Result<void> r) {
            if (!self)
                return;
            // On success the busy flag stays set while the sheet closes; only a failure makes the
            // sheet usable again.
            if (r.ok())
                return self->closeWith(true);
            self->m_busy = false;
            self->render();
            SnackBar::show(self, errorText(r.error()));
        });
    };
    // Without till movements nothing leaves the books with it: no question.
    if (m_debt.payments.isEmpty())
        return deleteNow();
    ConfirmOptions options;
    options.title = tr2("Borrar la deuda", "Delete the debt");
    // The worth is shown without its sign: a net of -70.00 is turned into 70.00 by taking the
    // larger of the net and its opposite.
    options.message = tr2(QStringLiteral("Se borrarán también %1 movimiento(s) de caja, por %2. El saldo va a cambiar."),
                          QStringLiteral("This also removes %1 till movement(s), worth %2. The balance will change."))
                          .arg(QString::number(m_debt.payments.size()),
                               moneyInText(std::max(movementsNet(m_debt), -movementsNet(m_debt))));
    options.confirmText = tr2("Borrar la deuda", "Delete the debt");
    options.cancelText = tr2("Cancelar", "Cancel");
    options.destructive = true;
    ConfirmDialog::ask(this, options, this, [deleteNow](bool yes) {
        if (yes)
            deleteNow();
    });
}

void DebtDetailSheet::whatsapp() {
    if (m_busy)
        return;
    const QString noPhone = tr2("Este contacto no tiene teléfono guardado.", "This contact has no phone number saved.");
    const std::optional<QUrl> link = DebtLook::reminderLink(m_debt, m_standing, bookCurrency());
    if (!link || !UrlOpener::open(*link))
        SnackBar::show(this, noPhone);
}

// options and values grow side by side, and the picked index is looked up in values, so each entry
// must be added to both in the same order. The conditions here are repeated in renderActions(),
// which hides the button when none holds; change them together.
void DebtDetailSheet::moreActions() {
    if (m_busy)
        return;
    QList<SheetOption> options;
    QStringList values;
    if (m_debt.outstanding > 0 && !m_debt.settled) {
        options << SheetOption{QStringLiteral("task_alt"), tr2("Dar por saldada sin cobrar", "Settle without collecting"),
                               QString(), QStringLiteral("moreSettle")};
        values << QStringLiteral("settle");
    }
    if (!m_debt.owedByUs() && !m_debt.lost && m_debt.outstanding > 0) {
        options << SheetOption{QStringLiteral("money_off"), tr2("Dar por perdida", "Write it off"), QString(),
                               QStringLiteral("moreLost"), true};
        values << QStringLiteral("lost");
    }
    if (m_debt.canDelete) {
        options << SheetOption{QStringLiteral("delete"), tr2("Borrar la deuda", "Delete the debt"), QString(),
                               QStringLiteral("moreDelete"), true};
        values << QStringLiteral("delete");
    }
    if (options.isEmpty())
        return;
    QPointer<DebtDetailSheet> self(this);
    OptionsSheet::pick(m_more, tr2("Más", "More"), options, this, [self, values](int index) {
        // An index outside the list means no entry to act on, so it is dropped before the lookup.
        if (!self || index < 0 || index >= values.size())
            return;
        const QString value = values[index];
        if (value == u"settle")
            self->settle(false);
        else if (value == u"lost")
            self->markLost();
        else
            self->remove();
    });
}
