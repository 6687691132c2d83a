/*
 * Turns one shared file or text into an opened entry form and makes sure each handling that begins
 * also ends. handle() checks the item, then either parks it or opens the sheet; the answer goes
 * through proceed(), optionally draftFrom(), then openEntry(), and end() closes the run. The
 * callbacks of a run share one Handling, which carries the item, the navigator and the book to
 * return to. m_busy is set when the sheet is about to open and cleared only in end(), so a path
 * that skipped end() would block later items.
 */
#include "shell/shared_intake.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/iso_time.h"
#include "l10n/locale_controller.h"
#include "shell/app_lock.h"
#include "ui/navigator.h"
#include "ui/reading_notice.h"
#include "ui/snack_bar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// fn runs at most once, whichever of its callers comes first.
template <typename T>
std::function<void(T)> once(std::function<void(T)> fn) {
    // The flag lives on the heap because copying a std::function copies its captures: with a plain
    // bool, the copy given to the screen and the one given to whenGone() could both run fn.
    auto used = std::make_shared<bool>(false);
    return [used, fn = std::move(fn)](T value) {
        // Set before fn is called, so a call made from inside fn is ignored too.
        if (*used)
            return;
        *used = true;
        fn(std::move(value));
    };
}

// A route torn down without a word (a sign-out replaces every route and drops
// their callbacks) still ends the handling, or the intake would stay busy.
void whenGone(QWidget *widget, QObject *context, std::function<void()> gone) {
    // No widget means no destroyed signal to wait for, so the handling ends at once.
    if (!widget) {
        gone();
        return;
    }
    QObject::connect(widget, &QObject::destroyed, context, [gone = std::move(gone)] { gone(); });
}

} // namespace

// State of one run, held through shared_ptr by the callbacks. The navigator is a QPointer because
// it can be destroyed while the sheet, the draft or the entry screen is pending.
struct SharedIntake::Handling {
    SharedItem item;
    QPointer<Navigator> navigator;
    std::optional<qint64> previous;
    bool switched = false;
    CallHandle draftCall;
};

SharedIntake::SharedIntake(ApiService &api, AppLock &lock, QObject *parent)
    : QObject(parent), m_api(api), m_lock(lock) {
    m_draft = [this](const QString &said, const std::optional<QString> &filePath, QObject *context,
                     Callback<MovementDraft> done) {
        return m_api.ledger().draftMovement(said, filePath, context, std::move(done));
    };
}

SharedIntake &SharedIntake::instance() {
    static SharedIntake intake(ApiService::instance(), AppLock::instance());
    return intake;
}

void SharedIntake::start(const QList<SharedItem> &atLaunch) {
    if (m_started)
        return;
    m_started = true;
    // Order matters. A launch item that opens the sheet makes the intake busy, and the early one
    // is dropped; if the launch item was refused or parked, the early one is handled next and can
    // replace it in m_parked.
    const QList<SharedItem> early = std::exchange(m_early, {});
    handle(atLaunch);
    handle(early);
}

void SharedIntake::deliver(const QList<SharedItem> &items) {
    // Before start() each non-empty delivery replaces the one before it, while an empty one leaves
    // the kept items alone.
    if (!m_started) {
        // Kept for start(), like the items of the launch itself.
        if (!items.isEmpty())
            m_early = items;
        return;
    }
    handle(items);
}

void SharedIntake::resume() {
    // Queued: the screen that calls it is still being built and not yet on
    // the navigator, which may be about to replace every route.
    if (m_resumeQueued)
        return;
    m_resumeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_resumeQueued = false;
        // Checked when the timer fires, not when resume() was called, so an item parked in between
        // is still picked up.
        if (!m_started || !m_parked)
            return;
        // The slot is emptied first because handle() may park the same item again, for instance if
        // the app is still locked.
        const SharedItem item = *std::exchange(m_parked, std::nullopt);
        handle({item});
    });
}

void SharedIntake::handle(const QList<SharedItem> &items) {
    if (items.isEmpty() || m_busy)
        return;
    SharedItem item = items.first();
    if (!item.isText()) {
        // Files are checked before parking, so a refusal is told right away; a parked file is
        // checked again when resume() hands it back.
        const SharedFileCheck check = SharedItems::checkFile(item.location);
        if (!check.ok()) {
            if (Navigator *navigator = Navigator::root())
                SnackBar::show(navigator, refusalText(check.refusal));
            emit refused(check.refusal);
            return;
        }
        item.location = check.path;
    }
    Navigator *navigator = Navigator::root();
    if (!m_api.session().isSignedIn() || m_lock.locked() || !navigator || !m_ask) {
        m_parked = item;
        return;
    }
    m_busy = true;
    auto h = std::make_shared<Handling>();
    h->item = item;
    h->navigator = navigator;
    // Both the sheet and its destruction call this. After a real answer, the later destruction
    // does nothing.
    auto answered = once<std::optional<ShareAnswer>>([this, h](std::optional<ShareAnswer> answer) {
        if (!answer || !h->navigator)
            return end(h, false);
        proceed(h, *answer);
    });
    QWidget *sheet = m_ask(navigator, item.isText(), this, answered);
    whenGone(sheet, this, [answered] { answered(std::nullopt); });
}

void SharedIntake::proceed(std::shared_ptr<Handling> h, const ShareAnswer &answer) {
    // Read before the switch below, or the book to return to would be lost. With book 3 active, an
    // answer of 7 switches and sets the flag; an answer of 3, or none, leaves both as they are.
    h->previous = m_api.session().activeIssueToTrackId();
    if (answer.issueToTrackId && answer.issueToTrackId != h->previous) {
        m_api.session().setActiveIssueToTrack(*answer.issueToTrackId);
        h->switched = true;
    }
    if (!h->navigator)
        return end(h, false);
    if (!answer.useAssistant)
        return openEntry(h, entryFor(h->item, answer, std::nullopt));
    // The draft arrives later, so the navigator is tested again. A failed reading still opens the
    // form, filled from the item and the answer alone.
    draftFrom(h, [this, h, answer](std::optional<MovementDraft> draft) {
        if (!h->navigator)
            return end(h, false);
        if (!draft)
            SnackBar::show(h->navigator, tr2(QStringLiteral("No se pudo leer. Llena el formulario tú."),
                                             QStringLiteral("It could not be read. Fill the form in yourself.")));
        openEntry(h, entryFor(h->item, answer, draft));
    });
}

void SharedIntake::draftFrom(std::shared_ptr<Handling> h, std::function<void(std::optional<MovementDraft>)> then) {
    // The assistant gets either the trimmed text or the file path, never both. Blank text has
    // nothing to read and makes no call.
    const QString said = h->item.isText() ? h->item.location.trimmed() : QString();
    const std::optional<QString> filePath = h->item.isText() ? std::nullopt : std::optional<QString>(h->item.location);
    if (!filePath && said.isEmpty())
        return then(std::nullopt);
    ReadingNotice notice = ReadingNotice::show(h->navigator);
    h->draftCall = m_draft(said, filePath, this, [notice, then](Result<MovementDraft> result) mutable {
        notice.dismiss();
        then(result.ok() ? std::optional<MovementDraft>(result.value()) : std::nullopt);
    });
}

void SharedIntake::openEntry(std::shared_ptr<Handling> h, const SharedEntry &entry) {
    if (!m_openEntry)
        return end(h, false);
    // A save followed by the screen's destruction counts once, as saved; destruction alone counts
    // as unsaved.
    auto closed = once<bool>([this, h](bool saved) { end(h, saved); });
    QWidget *screen = m_openEntry(h->navigator, entry, this, closed);
    whenGone(screen, this, [closed] { closed(false); });
}

void SharedIntake::end(std::shared_ptr<Handling> h, bool saved) {
    // While the entry screen was open the chosen book was the active one.
    if (h->switched && h->previous)
        m_api.session().setActiveIssueToTrack(*h->previous);
    // Cleared after the book is restored and before the signals, so a slot that delivers another
    // item finds the intake free and the earlier book active. If no book was active before, the
    // chosen one stays.
    m_busy = false;
    if (saved) {
        ++m_recorded;
        emit recordedChanged(m_recorded);
    }
    emit handled();
}

QString SharedIntake::nameOf(const SharedItem &item) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text; "docs/a.pdf" gives
    // "a.pdf", and "docs/" gives the fallback.
    const QString name = item.location.mid(item.location.lastIndexOf(u'/') + 1);
    return name.isEmpty() ? QStringLiteral("compartido") : name;
}

SharedEntry SharedIntake::entryFor(const SharedItem &item, const ShareAnswer &answer,
                                   const std::optional<MovementDraft> &draft) {
    SharedEntry entry;
    // A draft's side overrides the one chosen in the sheet.
    entry.type = draft ? (draft->isIncome() ? TxnType::Income : TxnType::Expense) : answer.type;
    if (!item.isText()) {
        entry.attachmentPath = item.location;
        entry.attachmentName = nameOf(item);
    }
    if (draft && !draft->description.isEmpty())
        entry.description = draft->description;
    else if (item.isText())
        entry.description = item.location;
    // A draft amount of zero or less leaves the field unset instead of filling in a false figure.
    if (draft && draft->amount > 0)
        entry.amount = draft->amount;
    if (draft && !draft->category.isEmpty())
        entry.categoryName = draft->category;
    // Taken from the sheet even when the draft also named a category, so an entry can carry both.
    entry.categoryId = answer.categoryId;
    // paidOn has no time of day, so the entry is placed at local midnight.
    if (draft && draft->paidOn)
        entry.occurredAt = localDateTime(*draft->paidOn, QTime(0, 0));
    entry.unchecked = draft && draft->read;
    return entry;
}

QString SharedIntake::refusalText(SharedFileRefusal refusal) {
    switch (refusal) {
    case SharedFileRefusal::None: return {};
    case SharedFileRefusal::Missing:
        return tr2(QStringLiteral("No se encontró el archivo compartido."),
                   QStringLiteral("The shared file could not be found."));
    case SharedFileRefusal::NotAFile:
        return tr2(QStringLiteral("Solo se pueden recibir archivos, no carpetas ni dispositivos."),
                   QStringLiteral("Only files can be received, not folders or devices."));
    case SharedFileRefusal::TooLarge:
        return tr2(QStringLiteral("El archivo pesa más de 10 MB."), QStringLiteral("The file is larger than 10 MB."));
    case SharedFileRefusal::Unreadable:
        return tr2(QStringLiteral("No se puede leer el archivo compartido."),
                   QStringLiteral("The shared file cannot be read."));
    }
    return {};
}

void SharedIntake::acceptDrops(QWidget *window) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool SharedIntake::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData() && (drag->mimeData()->hasUrls() || drag->mimeData()->hasText())) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()) {
            drop->acceptProposedAction();
            // Goes through deliver(), so a drop made before start() is kept and one made during a
            // handling is dropped.
            deliver(SharedItems::fromMimeData(*drop->mimeData()));
            return true;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
