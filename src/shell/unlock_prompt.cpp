/*
 * Asks for the user's login password over the app's window and reports the result once, through
 * the callback given to ask. That method builds the prompt, puts it in the window's overlay stack
 * and focuses the password field; submit then hands the text to PamAuthenticator, whose outcome
 * goes to finish. Cancel and Escape reach finish too, with false. The first path to answer takes
 * m_done away, so a later one, the destructor included, has no callback left to run.
 */
#include "shell/unlock_prompt.h"

#include "l10n/locale_controller.h"
#include "platform/pam_authenticator.h"
#include "shell/overlay_stack.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Set by ask and not reset by hand: the QPointer turns null when the prompt is destroyed.
QPointer<UnlockPrompt> g_current;

// The root navigator's window comes first, the active window when no root is set; null when there
// is neither, which ask has to handle.
QWidget *appWindow() {
    if (Navigator *navigator = Navigator::root())
        return navigator->window();
    return QApplication::activeWindow();
}
} // namespace

UnlockPrompt::UnlockPrompt(const QString &reason, std::function<void(bool)> done, QWidget *parent)
    : QWidget(parent), m_done(std::move(done)) {
    setObjectName(QStringLiteral("unlockPrompt"));
    // A close() thus destroys the prompt, and the destructor then gives the refusal.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24);
    outer->addStretch();
    auto *card = new Card(this);
    card->setMaximumWidth(380);
    card->setMinimumWidth(300);
    QVBoxLayout *body = card->body();
    body->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    body->setSpacing(Metrics::kSpace10);

    auto *icon = new IconView(QStringLiteral("lock"), 32, ColorRole::Primary, card);
    body->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new TextLabel(tr2(QStringLiteral("Autenticación requerida"), QStringLiteral("Authentication required")),
                                TextStyle::TitleMedium, ColorRole::Text, card);
    title->setAlignment(Qt::AlignHCenter);
    body->addWidget(title);
    auto *why = new TextLabel(reason, TextStyle::Body, ColorRole::Muted, card);
    why->setObjectName(QStringLiteral("unlockReason"));
    why->setAlignment(Qt::AlignHCenter);
    why->setWordWrap(true);
    body->addWidget(why);

    const QString user = PamAuthenticator().userName();
    m_password = new TextField(tr2(QStringLiteral("Contraseña de %1"), QStringLiteral("Password for %1")).arg(user),
                               card);
    m_password->setName(QStringLiteral("unlockPassword"));
    m_password->setPassword(true);
    m_password->setLeadingIcon(QStringLiteral("lock"));
    body->addWidget(m_password);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    m_cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Outline, card);
    m_cancel->setObjectName(QStringLiteral("unlockCancel"));
    m_cancel->setCompact(true);
    m_submit = new Button(tr2(QStringLiteral("Verificar"), QStringLiteral("Verify")), Button::Kind::Primary, card);
    m_submit->setObjectName(QStringLiteral("unlockSubmit"));
    m_submit->setCompact(true);
    row->addWidget(m_cancel);
    row->addWidget(m_submit);
    body->addLayout(row);

    // Centred between two stretches, not by an alignment: the column then
    // asks the card's height at the card's own width, where the reason may
    // take more lines than at the window's, and the card grows with them
    // rather than squeeze the field.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch();

    connect(m_cancel, &QPushButton::clicked, this, &UnlockPrompt::cancel);
    connect(m_submit, &QPushButton::clicked, this, &UnlockPrompt::submit);
    connect(m_password, &TextField::submitted, this, &UnlockPrompt::submit);
    Theme::repaintOnChange(this);
}

UnlockPrompt::~UnlockPrompt() {
    // A prompt that goes away unanswered (its window closed) is a refusal.
    if (m_done) {
        // Moved out and nulled before the call, so nothing the callback sets off can find it in
        // m_done and run it twice.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(false);
    }
}

UnlockPrompt *UnlockPrompt::current() { return g_current; }

void UnlockPrompt::ask(const QString &reason, std::function<void(bool)> done) {
    QWidget *window = appWindow();
    if (!window) {
        // Queued, so the caller's code after ask has finished before the answer arrives, as it
        // would with a real prompt.
        QTimer::singleShot(0, qApp, [done] { done(false); });
        return;
    }
    auto *prompt = new UnlockPrompt(reason, std::move(done), window);
    g_current = prompt;
    OverlayStack::of(window)->add(prompt, OverlayStack::Prompt);
    prompt->show();
    OverlayStack::of(window)->update();
    prompt->m_password->edit()->setFocus(Qt::OtherFocusReason);
}

void UnlockPrompt::submit() {
    // The Verify button and the field's own submit signal both lead here; a second one during a
    // check would start another.
    if (m_busy)
        return;
    m_busy = true;
    m_submit->setBusy(true);
    m_cancel->setEnabled(false);
    // Copied before the field is emptied, so the password does not stay on show in the field while
    // the check runs.
    const QString password = m_password->text();
    m_password->setText(QString());
    PamAuthenticator().authenticate(password, this, [this](PamAuthenticator::Outcome outcome) {
        m_busy = false;
        m_submit->setBusy(false);
        m_cancel->setEnabled(true);
        // One prompt is one attempt: a wrong password closes it with false, and the caller must
        // ask again.
        finish(outcome.ok);
    });
}

// Escape comes here directly, past the disabled Cancel button, so the busy test is what keeps a
// running check from being cancelled.
void UnlockPrompt::cancel() {
    if (!m_busy)
        finish(false);
}

// The order matters: m_done is emptied first so the destructor stays silent, the prompt is hidden
// before the stack is updated, and deletion is deferred because a child's signal may still be on
// the call stack. The callback runs last, from a local copy, so it may open another prompt or tear
// down the window.
void UnlockPrompt::finish(bool ok) {
    auto done = std::move(m_done);
    m_done = nullptr;
    hide();
    if (QWidget *host = parentWidget())
        OverlayStack::of(host)->update();
    deleteLater();
    if (done)
        done(ok);
}

void UnlockPrompt::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Scrim));
}

void UnlockPrompt::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Accepting the press keeps it from travelling on to the parent widget under the scrim.
void UnlockPrompt::mousePressEvent(QMouseEvent *event) { event->accept(); }
