/*
 * Puts the two questions that stand before an account is deleted and hands the answers back; the
 * deletion itself is left to the caller. One widget serves both steps: m_step, fixed at
 * construction, picks the texts, the field's setup, the test for the typed text and the kind of
 * result. Every change in the field sets the confirm button's enabled state, and confirm() relies
 * on that state instead of testing the text again. The ask functions show the widget through the
 * Navigator and turn the QVariant given to finish() into the type their callback takes.
 */
#include "screens/account/account_delete_dialogs.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumCodeLength = 4;
constexpr qreal kCodeLetterSpacing = 6;
} // namespace

// The dialog's label and placeholder and acceptsWord() all take the word from here, so a change to
// it needs no second edit.
QString AccountDeleteDialogs::confirmationWord() { return isSpanish() ? QStringLiteral("ELIMINAR") : QStringLiteral("DELETE"); }

// On a Spanish page " eliminar " becomes "ELIMINAR" and passes, while "DELETE" fails there.
bool AccountDeleteDialogs::acceptsWord(const QString &typed) { return typed.trimmed().toUpper() == confirmationWord(); }

// Only the length counts, not the kind of character: " 123 " trims to 3 and fails, "12 34" has 5
// with its inner space and passes.
bool AccountDeleteDialogs::acceptsCode(const QString &typed) { return typed.trimmed().size() >= kMinimumCodeLength; }

// The email appears only in the message of the code step, so askWord() passes an empty one.
AccountDeleteDialog::AccountDeleteDialog(Step step, const QString &email, QWidget *parent)
    : QWidget(parent), m_step(step) {
    const bool word = step == Step::Word;
    setObjectName(word ? QStringLiteral("deleteAccountWordDialog") : QStringLiteral("deleteAccountCodeDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    auto *icon = new IconTile(word ? QStringLiteral("warning_amber") : QStringLiteral("mark_email_unread"),
                              ColorRole::Danger, ColorRole::DangerTint, Metrics::kLeadHero, this);
    icon->setRound(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new TextLabel(word ? tr2("¿Eliminar tu cuenta?", "Delete your account?")
                                     : tr2("Confirma con el código", "Confirm with the code"),
                                TextStyle::TitleMedium, ColorRole::Text, this);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    const QString message =
        word ? tr2("Esta acción no se puede deshacer. Se eliminarán tu cuenta, todos los asuntos a controlar donde eres "
                   "administrador, sus movimientos, categorías, miembros y todos los adjuntos (fotos, PDFs) que hayas "
                   "subido.",
                   "This action cannot be undone. It will remove your account, every issue to track where you are an "
                   "administrator, all their entries, categories, members and every attachment (photos, PDFs) you "
                   "uploaded.")
             : tr2(QStringLiteral("Te enviamos un código a ") + email +
                       QStringLiteral(". Escríbelo para eliminar la cuenta. Sin él no se borra nada."),
                   QStringLiteral("We sent a code to ") + email +
                       QStringLiteral(". Type it in to delete the account. Without it nothing is deleted."));
    auto *text = new TextLabel(message, TextStyle::Body, ColorRole::Muted, this);
    text->setObjectName(QStringLiteral("deleteAccountMessage"));
    text->setWordWrap(true);
    column->addWidget(text);

    const QString confirmWord = AccountDeleteDialogs::confirmationWord();
    if (word) {
        auto *ask = new TextLabel(tr2(QStringLiteral("Escribe ") + confirmWord + QStringLiteral(" para confirmar"),
                                      QStringLiteral("Type ") + confirmWord + QStringLiteral(" to confirm")),
                                  TextStyle::BodyStrong, ColorRole::Text, this);
        ask->setWordWrap(true);
        column->addWidget(ask);
    }
    m_field = new TextField({}, this);
    m_field->setName(word ? QStringLiteral("deleteAccountWord") : QStringLiteral("deleteAccountCode"));
    if (word) {
        m_field->setPlaceholder(confirmWord);
        // The hint steers on-screen keyboards and filters nothing, so small letters can still
        // arrive; acceptsWord() raises them to capitals.
        m_field->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    } else {
        m_field->setPlaceholder(QStringLiteral("••••••"));
        m_field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        m_field->edit()->setAlignment(Qt::AlignHCenter);
        // The font is changed on a copy, which has no effect on the field until setFont() hands it
        // back.
        QFont bold = m_field->edit()->font();
        bold.setWeight(QFont::Bold);
        bold.setLetterSpacing(QFont::AbsoluteSpacing, kCodeLetterSpacing);
        m_field->edit()->setFont(bold);
    }
    column->addWidget(m_field);
    column->addSpacing(Metrics::kSpace8);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("deleteAccountCancel"));
    cancel->setCompact(true);
    m_confirm = new Button(tr2("Eliminar definitivamente", "Delete permanently"), Button::Kind::Danger, this);
    m_confirm->setObjectName(QStringLiteral("deleteAccountConfirm"));
    m_confirm->setCompact(true);
    m_confirm->setDefault(true);
    // The field starts empty and textChanged reports only changes, so the button has to be
    // disabled here.
    m_confirm->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(m_confirm);
    column->addLayout(row);

    // Runs on each edit in both directions: "DELETE" enables the button on an English page, and
    // removing the last letter disables it again.
    connect(m_field, &TextField::textChanged, this, [this](const QString &text) {
        m_confirm->setEnabled(m_step == Step::Word ? AccountDeleteDialogs::acceptsWord(text)
                                                   : AccountDeleteDialogs::acceptsCode(text));
    });
    // Submitting from the field does not pass through the button, which is why confirm() checks
    // the enabled state itself.
    connect(m_field, &TextField::submitted, this, [this] { confirm(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // The local button named cancel hides the method, hence the explicit this.
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    // The widget is not on screen during its constructor, so the focus waits for the next turn of
    // the event loop. With the line edit as context, the call is dropped if the edit is destroyed
    // first.
    QTimer::singleShot(0, m_field->edit(), [edit = m_field->edit()] { edit->setFocus(Qt::OtherFocusReason); });
}

// Leaving the word step answers false; leaving the code step answers an invalid QVariant, which
// askCode() can tell apart from any string.
void AccountDeleteDialog::cancel() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, m_step == Step::Word ? QVariant(false) : QVariant());
}

void AccountDeleteDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Does nothing while the typed text is not acceptable or when no Navigator is found; the dialog
// then stays as it is.
void AccountDeleteDialog::confirm() {
    if (!m_confirm->isEnabled())
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The result's type depends on the step: a bool for askWord(), the text for askCode().
    if (m_step == Step::Word)
        navigator->finish(this, true);
    else
        navigator->finish(this, m_field->trimmedText());
}

// Without a Navigator no dialog opens and done is not called. An invalid result converts to false,
// so it counts as a refusal.
void AccountDeleteDialogs::askWord(QWidget *from, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(
        new AccountDeleteDialog(AccountDeleteDialog::Step::Word, {}), context,
        [done = std::move(done)](const QVariant &result) { done(result.toBool()); }, false);
}

// Validity decides, not content: a result of "4821" reaches done as that text, and the invalid
// QVariant from cancel() as nullopt. As in askWord(), done is not called when there is no
// Navigator.
void AccountDeleteDialogs::askCode(QWidget *from, const QString &email, QObject *context,
                                   std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(
        new AccountDeleteDialog(AccountDeleteDialog::Step::Code, email), context,
        [done = std::move(done)](const QVariant &result) {
            done(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
        },
        false);
}
