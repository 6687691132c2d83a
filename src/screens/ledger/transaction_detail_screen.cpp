/*
 * Shows one ledger entry with its facts and attachment, and lets the user edit or delete it. The
 * page is driven by its members: a reply changes m_entry, the photo state or a flag, then calls
 * render(), which rebuilds the content from them. load() does the reading, with the transaction
 * list as a fallback when the page is offline and has nothing to show. Replies check a QPointer
 * first, because the page may be gone by then. The page ends through close(), whose result tells
 * the opener whether the entry changed.
 */
#include "screens/ledger/transaction_detail_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/ledger/entry_card.h"
#include "screens/ledger/entry_form.h"
#include "screens/ledger/ledger_rows.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/photo_fill.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/photo_zoom_view.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

using namespace entry_form;

namespace {

constexpr int kHeroAmountPixels = 34;
// Used both while the picture loads and once it is there, so the page does not jump when it
// arrives.
constexpr int kDetailPhotoHeight = 300;
constexpr int kPhotoFailedHeight = 140;

QString orDash(const std::optional<QString> &text) {
    // Trimming is only for the test: a text of blanks gives the dash, while " Rent " is returned
    // with its spaces.
    return text && !text->trimmed().isEmpty() ? *text : QStringLiteral("—");
}

// A frame that reports clicks anywhere on it.
class ClickFrame : public QFrame {
public:
    // May stay empty, in which case clicks do nothing. receipt() leaves it unset while there is no
    // picture to open.
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The position is checked at release, so sliding off the frame before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

// The caption of the origin's row, which the delete question repeats.
QString originCaption() { return tr2("Origen", "Where it came from"); }

// The local copy's name: the entry's id first, so two entries' "receipt.jpg" never meet.
QString localName(const Transaction &t) {
    // A missing or blank name becomes "file", so entry 12 gives "entry-12-file". The id is filled
    // in first and the name last, so a "%2" inside a file name is not taken for a placeholder.
    const QString name = t.attachmentName && !t.attachmentName->trimmed().isEmpty() ? *t.attachmentName
                                                                                    : QStringLiteral("file");
    return QStringLiteral("entry-%1-%2").arg(t.id).arg(name);
}

} // namespace

// For callers that already hold the entry: it is shown at once, and load() may then skip the first
// read.
TransactionDetailScreen::TransactionDetailScreen(ApiService &api, Session &session, const Transaction &entry,
                                                 QWidget *parent)
    : TransactionDetailScreen(api, session, std::optional<Transaction>(entry), entry.id, parent) {}

// For callers that know only the id: the page starts with the spinner until a read brings the
// entry.
TransactionDetailScreen::TransactionDetailScreen(ApiService &api, Session &session, qint64 id, QWidget *parent)
    : TransactionDetailScreen(api, session, std::nullopt, id, parent) {}

// Both public constructors end up here. The order of the calls matters: render() uses the edit
// action and the three state widgets without a null check, so both setup steps come first. It runs
// before load() so that something is on view while the read is under way.
TransactionDetailScreen::TransactionDetailScreen(ApiService &api, Session &session, std::optional<Transaction> entry,
                                                 qint64 id, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session), m_id(id), m_entry(std::move(entry)) {
    setObjectName(QStringLiteral("transactionDetailScreen"));
    setMaxContentWidth(560);
    appBar()->setTitle(tr2("Transacción", "Transaction"));
    setupActions();
    setupStates();
    render();
    load(false);
}

// The edit action, the ways back and the desktop's stand-in for pulling the page down.
void TransactionDetailScreen::setupActions() {
    m_editAction = appBar()->addAction(QStringLiteral("edit"), tr2("Editar transacción", "Edit entry"),
                                       QStringLiteral("editEntry"));
    connect(m_editAction, &QAbstractButton::clicked, this, &TransactionDetailScreen::edit);
    // The right to edit follows the session (a refreshed book list, another active book).
    connect(&m_session, &Session::sessionChanged, this,
            [this] { m_editAction->setVisible(m_session.isAdmin() && m_entry.has_value()); });
    // Every way back hands the opener whether an edit was saved.
    connect(appBar(), &AppBar::backClicked, this, [this] { close(false); });
    // The context limits Escape to times when the focus is in this screen or its children, so it
    // does not act for another page. Passing false only means that leaving changed nothing; edit()
    // records a saved change separately with Navigator::markChanged().
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(false); });
    addRefreshKeys(this, [this] { reload(); });
}

// Loading, failed first read, and the entry itself: one shows at a time.
void TransactionDetailScreen::setupStates() {
    m_loading = new QWidget(this);
    auto *col = new QVBoxLayout(m_loading);
    col->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    col->addWidget(new Spinner(32, ColorRole::Primary, m_loading), 0, Qt::AlignHCenter);
    body()->addWidget(m_loading);
    auto *error = new ErrorState(this);
    error->setObjectName(QStringLiteral("detailError"));
    // The flag has to be cleared before render(), or the error would stay up in place of the
    // spinner during the new read.
    connect(error, &ErrorState::retry, this, [this] {
        m_firstReadFailed = false;
        render();
        load(true);
    });
    m_error = error;
    body()->addWidget(m_error);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(Metrics::kSectionGap);
    body()->addWidget(m_content);
}

// Brings the whole page in line with the members, so callers set those first and then call this.
// An entry shows the content, no entry with a failed first read shows the error, and neither shows
// the spinner. The content is thrown away and rebuilt each time, so any state that must survive,
// such as a running delete or download, has to live in a member.
void TransactionDetailScreen::render() {
    m_editAction->setVisible(m_session.isAdmin() && m_entry.has_value());
    m_editAction->setEnabled(!m_deleting);
    m_loading->setVisible(!m_entry && !m_firstReadFailed);
    m_error->setVisible(!m_entry && m_firstReadFailed);
    m_content->setVisible(m_entry.has_value());
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately. Spacing items have no widget.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once, so nothing finds the old rows while they wait to be deleted.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Both pointed into the rows just removed. openAttachment() tests m_openButton for null, and
    // the button exists only while a file card is shown.
    m_deleteButton = nullptr;
    m_openButton = nullptr;
    if (!m_entry)
        return;

    m_contentLayout->addWidget(hero());
    m_contentLayout->addWidget(infoCard());
    // An entry without an attachment gets neither heading nor card. An image is shown in place,
    // and another kind of file gets a card that opens it.
    if (m_entry->photoUrl) {
        auto *heading = new TextLabel(tr2("Adjunto", "Attachment"), TextStyle::TitleMedium, ColorRole::Text, m_content);
        heading->setObjectName(QStringLiteral("attachmentHeading"));
        m_contentLayout->addWidget(heading);
        m_contentLayout->addWidget(m_entry->isImageAttachment() ? receipt() : fileCard());
    }
    m_contentLayout->addSpacing(Metrics::kSpace6);
    m_contentLayout->addWidget(deleteButton());
}

// Red text on pale red, for every member; it spins while the entry is deleted.
QWidget *TransactionDetailScreen::deleteButton() {
    m_deleteButton = new Button(tr2("Eliminar esta transacción", "Delete this movement"), Button::Kind::Tonal, m_content);
    m_deleteButton->setObjectName(QStringLiteral("deleteEntry"));
    m_deleteButton->setDestructive(true);
    m_deleteButton->setIconName(QStringLiteral("delete_outline"));
    m_deleteButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Taken from the member because each render() makes a new button, which would otherwise come
    // up idle in the middle of a delete.
    m_deleteButton->setBusy(m_deleting);
    m_deleteButton->setEnabled(!m_deleting);
    connect(m_deleteButton, &QPushButton::clicked, this, &TransactionDetailScreen::askDelete);
    return m_deleteButton;
}

// The side's panel: the category's icon, the signed amount and the side's name.
QWidget *TransactionDetailScreen::hero() {
    // Needs an entry: render() calls this, infoCard() and the attachment builders only after it
    // has checked m_entry.
    const Transaction &t = *m_entry;
    const ColorRole accent = sideRole(t.type);
    auto *panel = new QFrame(m_content);
    panel->setObjectName(QStringLiteral("detailHero"));
    paintSide(panel, t.type);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(Metrics::kSpace20, Metrics::kSpace24, Metrics::kSpace20, Metrics::kSpace20);
    col->setSpacing(Metrics::kSpace10);

    auto *tile = new IconTile(LedgerRows::categoryIcon(t.category, t.type == TxnType::Income), accent, accent, 56, panel);
    tile->setObjectName(QStringLiteral("heroIcon"));
    tile->setWashed(true);
    col->addWidget(tile, 0, Qt::AlignHCenter);

    auto *amount = new TextLabel(EntryCard::signedAmount(t.type, t.amount), TextStyle::Display, accent, panel);
    amount->setObjectName(QStringLiteral("detailAmount"));
    QFont big = amount->font();
    big.setPixelSize(kHeroAmountPixels);
    amount->setFont(big);
    amount->setAlignment(Qt::AlignCenter);
    amount->setWordWrap(true);
    col->addWidget(amount);

    auto *pill = new StatusPill(sideName(t.type), accent, panel);
    pill->setObjectName(QStringLiteral("detailTypePill"));
    pill->setWashed(true);
    col->addWidget(pill, 0, Qt::AlignHCenter);
    return panel;
}

// The facts about the entry, one labelled row each, divided by thin lines.
QWidget *TransactionDetailScreen::infoCard() {
    const Transaction &t = *m_entry;
    auto *card = new Card(m_content);
    card->setObjectName(QStringLiteral("detailInfo"));
    card->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace6, Metrics::kCardPadding, Metrics::kSpace6);
    card->body()->setSpacing(0);
    auto row = [card](const QString &name, const QString &icon, const QString &caption, const QString &value) {
        // The line goes before a row, not after it, so the last row never has one below, whichever
        // optional rows are present. Three rows get two lines, five rows get four.
        if (card->body()->count() > 0)
            card->body()->addWidget(new DividerLine(Qt::Horizontal, 0, card));
        auto *line = new LabelledRow(value, card);
        line->setObjectName(name);
        line->setIcon(icon, ColorRole::Muted, true);
        line->setCaption(caption);
        line->setCaptionAbove(true);
        line->setContentsMargins(0, Metrics::kSpace12, 0, Metrics::kSpace12);
        line->titleLabel()->setObjectName(name + QStringLiteral("Value"));
        card->body()->addWidget(line);
    };
    row(QStringLiteral("rowDescription"), QStringLiteral("notes"), tr2("Descripción", "Description"),
        orDash(t.description));
    row(QStringLiteral("rowCategory"), QStringLiteral("label"), tr2("Categoría", "Category"), orDash(t.category));
    row(QStringLiteral("rowDate"), QStringLiteral("calendar_today"), tr2("Fecha", "Date"), dateText(t.occurredAt));
    // These two rows are left out when there is no value, whereas description and category stay
    // and show a dash.
    if (t.registeredBy)
        row(QStringLiteral("rowRegisteredBy"), QStringLiteral("person"), tr2("Registrado por", "Registered by"),
            *t.registeredBy);
    if (t.origin)
        row(QStringLiteral("rowOrigin"), originIcon(*t.origin), originCaption(), originText(*t.origin));
    return card;
}

QWidget *TransactionDetailScreen::fileCard() {
    const Transaction &t = *m_entry;
    auto *card = new ClickFrame(m_content);
    card->setObjectName(QStringLiteral("fileCard"));
    card->setCursor(Qt::PointingHandCursor);
    card->setProperty("card", true);
    // The card and its button both lead to openAttachment(), where m_openingFile turns a second
    // call into a no-op.
    card->onClick = [this] { openAttachment(); };
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconView(QStringLiteral("description"), 30, ColorRole::Primary, card));
    const QString name = t.attachmentName && !t.attachmentName->isEmpty() ? *t.attachmentName : QStringLiteral("file");
    auto *label = new TwoLineText(name, TextStyle::BodyStrong, ColorRole::Text, card);
    label->setObjectName(QStringLiteral("fileName"));
    row->addWidget(label, 1);
    m_openButton = new Button(tr2("Abrir", "Open"), Button::Kind::Tonal, card);
    m_openButton->setObjectName(QStringLiteral("openAttachment"));
    m_openButton->setIconName(QStringLiteral("open_in_new"));
    // A render() during the download builds a new button, which picks the running state up from
    // here.
    m_openButton->setBusy(m_openingFile);
    connect(m_openButton, &QAbstractButton::clicked, this, &TransactionDetailScreen::openAttachment);
    row->addWidget(m_openButton);
    return card;
}

// Has three forms: the picture once it is in memory, a short note when it could not be loaded, and
// otherwise a spinner. Only the last starts the download, and render() is called again when that
// settles.
QWidget *TransactionDetailScreen::receipt() {
    auto *box = new ClickFrame(m_content);
    box->setObjectName(QStringLiteral("receiptPhoto"));
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    if (!m_photo.isNull()) {
        box->setFixedHeight(kDetailPhotoHeight);
        box->setCursor(Qt::PointingHandCursor);
        box->onClick = [this] { openPhoto(); };
        auto *view = new PhotoFill(Metrics::kRadius16, box);
        view->setObjectName(QStringLiteral("receiptImage"));
        view->setImage(m_photo);
        // The frame around it opens the zoom.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(view);
    } else if (m_photoFailed) {
        box->setFixedHeight(kPhotoFailedHeight);
        box->setProperty("well", true);
        auto *text = new TextLabel(tr2("No se pudo cargar la foto", "Could not load photo"), TextStyle::Small,
                                   ColorRole::Muted, box);
        text->setObjectName(QStringLiteral("photoFailed"));
        text->setAlignment(Qt::AlignCenter);
        stack->addWidget(text);
    } else {
        box->setFixedHeight(kDetailPhotoHeight);
        box->setProperty("well", true);
        stack->addWidget(new Spinner(28, ColorRole::Primary, box), 0, Qt::AlignCenter);
        fetchPhoto();
    }
    return box;
}

void TransactionDetailScreen::fetchPhoto() {
    // m_photoFor names the address already asked for. render() may pass through here several times
    // while the spinner is up, and this check keeps it to one download.
    if (!m_entry || !m_entry->photoUrl || m_photoFor == *m_entry->photoUrl)
        return;
    m_photoFor = *m_entry->photoUrl;
    QPointer<TransactionDetailScreen> self(this);
    const QString wanted = m_photoFor;
    m_photoCall = m_api.downloadDocument(m_photoFor, localName(*m_entry), this, [self, wanted](Result<QString> r) {
        // m_photoFor is cleared when the file changes or an edit is saved, and a reply for an
        // address that is no longer wanted is dropped here.
        if (!self || self->m_photoFor != wanted)
            return;
        QImage image;
        if (r.ok()) {
            QImageReader reader(r.value());
            // Applies the orientation stored in the picture, so a photo taken with the camera
            // turned shows upright. It has to be set before read().
            reader.setAutoTransform(true);
            image = reader.read();
            // The picture lives on in memory; no copy of a receipt is left lying around.
            QFile::remove(r.value());
        }
        // A failed download and a file that cannot be decoded both leave a null image, so both end
        // in the same note. The result is kept, and later renders do not download again.
        self->m_photo = image;
        self->m_photoFailed = image.isNull();
        self->render();
        emit self->photoSettled();
    });
}

void TransactionDetailScreen::load(bool force) {
    // An entry that arrived with its origin is taken as complete and is not read again. Without an
    // origin, or without an entry, the read goes ahead, and force always reads.
    if (m_entry && m_entry->origin && !force)
        return;
    QPointer<TransactionDetailScreen> self(this);
    auto apply = [self](Result<Transaction> r) {
        if (!self)
            return;
        if (!r.ok()) {
            // With an entry on view a failed read changes nothing. With none
            // yet (the home list hands over only the id), an offline page
            // shows the entry as the list last had it.
            if (!self->m_entry) {
                if (r.error().isOffline())
                    self->showFromList(errorText(r.error()));
                else
                    self->showError(errorText(r.error()));
            }
            return;
        }
        // The picture is kept only if address, name and type all match, so refreshing an unchanged
        // entry does not download it again. With no entry yet this is false, and the photo state
        // simply starts empty.
        const bool sameFile = self->m_entry && self->m_entry->photoUrl == r->photoUrl &&
                              self->m_entry->attachmentName == r->attachmentName &&
                              self->m_entry->attachmentType == r->attachmentType;
        if (!sameFile) {
            self->m_photoFor.clear();
            self->m_photo = QImage();
            self->m_photoFailed = false;
        }
        self->m_entry = r.value();
        self->render();
        emit self->entryLoaded();
    };
    // A pull may overlap another read: each keeps its own handle, the last to finish wins.
    CallHandle &slot = force ? m_refreshCall : m_loadCall;
    slot = m_api.ledger().fetchTransaction(m_id, this, apply);
}

// Meant for a page without an entry: render() shows the error only while m_entry is empty. The
// flag stays set until a retry clears it.
void TransactionDetailScreen::showError(const QString &message) {
    m_firstReadFailed = true;
    if (auto *error = qobject_cast<ErrorState *>(m_error))
        error->setMessage(message);
    render();
}

void TransactionDetailScreen::showFromList(const QString &message) {
    QPointer<TransactionDetailScreen> self(this);
    // The message belongs to the failed read that led here. It is shown if the list cannot be had
    // either or does not contain this id, so the user sees the first cause.
    m_loadCall = m_api.ledger().listTransactions(std::nullopt, this, [self, message](Result<QList<Transaction>> r) {
        // Another read, such as a refresh, may have brought the entry in the meantime. That one is
        // kept and the list is ignored.
        if (!self || self->m_entry)
            return;
        if (r.ok())
            for (const Transaction &t : r.value())
                if (t.id == self->m_id) {
                    self->m_entry = t;
                    self->render();
                    emit self->entryLoaded();
                    return;
                }
        self->showError(message);
    });
}

void TransactionDetailScreen::reload() { load(true); }

void TransactionDetailScreen::edit() {
    // Checked again here although render() hides or disables the button, since the rights or the
    // state may differ by the time of the click.
    if (!m_entry || m_deleting || !m_session.isAdmin())
        return;
    QPointer<TransactionDetailScreen> self(this);
    EditTransactionScreen::open(m_api, this, *m_entry, this, [self](bool saved) {
        if (!self || !saved)
            return;
        // Recorded at once, so the opener can learn of the change even if the user later leaves by
        // a way that passes false.
        Navigator::markChanged(self);
        // The same address may now hold another file.
        self->m_photoFor.clear();
        self->m_photo = QImage();
        self->m_photoFailed = false;
        // The entry is read again instead of being patched from the form. The photo state was
        // cleared above, so the render() that follows a good read downloads the picture afresh.
        self->m_loadCall = self->m_api.ledger().fetchTransaction(self->m_id, self, [self](Result<Transaction> r) {
            if (!self)
                return;
            if (!r.ok()) {
                // The entry on view is now out of date and no newer one could be read, so the page
                // closes and reports the change.
                self->close(true);
                return;
            }
            self->m_entry = r.value();
            self->render();
            emit self->entryLoaded();
        });
    });
}

void TransactionDetailScreen::askDelete() {
    // Without an entry there is nothing to ask about, and while a delete runs a second question
    // must not open.
    if (!m_entry || m_deleting)
        return;
    ConfirmOptions options;
    options.title = tr2("¿Eliminar transacción?", "Delete transaction?");
    // An entry something else made may be refused (a confirmed order's sale is
    // undone where it was made): no promise, and the place it came from.
    const std::optional<TransactionOrigin> &origin = m_entry->origin;
    // A sale labelled "A-12" gives "Where it came from: Counter sale · A-12". An entry without an
    // origin or made by hand gets the usual warning.
    options.message = !origin || madeByHand(*origin)
                          ? tr2("Esta acción no se puede deshacer.", "This action cannot be undone.")
                          : originCaption() + QStringLiteral(": ") + originText(*origin);
    options.cancelText = tr2("Cancelar", "Cancel");
    options.confirmText = tr2("Eliminar", "Delete");
    options.destructive = true;
    QPointer<TransactionDetailScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self](bool yes) {
        // The flag is tested again because time has passed since the question opened.
        if (!self || !yes || self->m_deleting)
            return;
        // Set before render(), which then disables the edit action and shows the delete button as
        // busy until the reply comes.
        self->m_deleting = true;
        self->render();
        self->m_deleteCall = self->m_api.ledger().deleteTransaction(self->m_id, self, [self](Result<void> r) {
            if (!self)
                return;
            // On success m_deleting stays true, so nothing else can be started on the deleted
            // entry while the page closes. Only a failure resets it and makes the buttons usable
            // again.
            if (r.ok()) {
                self->close(true);
                return;
            }
            self->m_deleting = false;
            self->render();
            SnackBar::show(self, errorText(r.error()));
        });
    });
}

void TransactionDetailScreen::openAttachment() {
    // m_openingFile allows one download at a time and is reset as soon as the reply arrives,
    // whether it succeeded or not.
    if (!m_entry || !m_entry->photoUrl || m_openingFile)
        return;
    m_openingFile = true;
    if (m_openButton)
        m_openButton->setBusy(true);
    QPointer<TransactionDetailScreen> self(this);
    m_fileCall = m_api.downloadDocument(*m_entry->photoUrl, localName(*m_entry), this, [self](Result<QString> r) {
        if (!self)
            return;
        self->m_openingFile = false;
        // Looked up through the member, not captured, since a render() during the download may
        // have replaced the button or removed it.
        if (self->m_openButton)
            self->m_openButton->setBusy(false);
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
            emit self->attachmentOpened(QString());
            return;
        }
        // Unlike the photo in fetchPhoto(), the local copy is not removed here, because the
        // program that opens it still has to read it.
        const bool started = UrlOpener::open(QUrl::fromLocalFile(r.value()), self, [self] {
            SnackBar::show(self, tr2("No se pudo abrir el archivo", "Could not open the file"));
        });
        // The signal carries the path only if opening was started. An empty string stands for a
        // failure, as it does above for a failed download.
        emit self->attachmentOpened(started ? r.value() : QString());
    });
}

void TransactionDetailScreen::openPhoto() {
    // Nothing to zoom until the download has put a picture in memory.
    if (m_photo.isNull())
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->push(new PhotoZoomView(m_photo), this);
}

void TransactionDetailScreen::close(bool result) {
    // The result reaches the callback in open() as a QVariant and is read there as a bool: true
    // for changed or deleted.
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, result);
}

bool TransactionDetailScreen::madeByHand(const TransactionOrigin &origin) {
    // Decided by exclusion, so an unknown kind also counts as made by hand. A new kind has to be
    // added here, in originText() and in originIcon() together: added here alone, it would fall
    // into the last branch of originText() and read as a debt.
    return origin.kind != u"sale" && origin.kind != u"invoice" && origin.kind != u"quote" && origin.kind != u"debt";
}

QString TransactionDetailScreen::originText(const TransactionOrigin &origin) {
    QString text;
    if (madeByHand(origin))
        text = tr2("Registrado a mano", "Entered by hand");
    else if (origin.kind == u"sale")
        text = tr2("Venta en el mostrador", "Counter sale");
    else if (origin.kind == u"invoice")
        text = tr2("Factura", "Invoice");
    else if (origin.kind == u"quote")
        text = tr2("Cotización", "Quote");
    else
        text = tr2("Deuda", "Debt");
    // The label is added only if it holds more than blanks, so a quote without one reads just
    // "Quote".
    if (origin.label && !origin.label->trimmed().isEmpty())
        text += QStringLiteral(" · ") + *origin.label;
    return text;
}

QString TransactionDetailScreen::originIcon(const TransactionOrigin &origin) {
    if (origin.kind == u"sale")
        return QStringLiteral("point_of_sale");
    if (origin.kind == u"invoice")
        return QStringLiteral("receipt_long");
    if (origin.kind == u"quote")
        return QStringLiteral("request_quote");
    if (origin.kind == u"debt")
        return QStringLiteral("handshake");
    // Other kinds get the icon for manual entries, in line with madeByHand().
    // LedgerRows::leadingIcon() differs here and falls back to the category's icon.
    return QStringLiteral("edit_note");
}

QString TransactionDetailScreen::dateText(const QDateTime &instant) { return DateText::weekdayDateTime(instant); }

void TransactionDetailScreen::open(ApiService &api, Session &session, QWidget *from, qint64 id, QObject *context,
                                   std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    // Without a Navigator nothing opens and done is not called.
    if (!nav)
        return;
    // Only the id is passed on, so the page has no entry at first and its first read is always
    // made.
    nav->push(new TransactionDetailScreen(api, session, id), context, [done](const QVariant &result) {
        // A page that ends without a result counts as unchanged.
        if (done)
            done(result.isValid() && result.toBool());
    });
}

HomeRoutes::Opener TransactionDetailScreen::opener(ApiService &api, Session &session) {
    // The api and the session are captured by reference, so both must outlive the returned
    // function. The argument carries the entry's id as a number.
    return [&api, &session](QWidget *home, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
        open(api, session, home, arg.toLongLong(), context, [done](bool changed) {
            if (done)
                done(changed);
        });
    };
}
