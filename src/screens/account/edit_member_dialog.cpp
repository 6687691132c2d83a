/*
 * Builds the form that edits one member's names, e-mail and password, and passes the typed values
 * to the save action its opener supplied in the arguments. The constructor makes the form, then
 * the buttons under it, and only then renders, because rendering touches widgets from both halves.
 * save() validates, locks the buttons through m_saving and runs the action; the answer either
 * finishes the dialog with true or unlocks it again. The field rules are static and hold no state,
 * so they also work without a dialog.
 */
#include "screens/account/edit_member_dialog.h"

#include "api/error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "shell/email_availability.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Compared with QString::size(), which counts UTF-16 units: "abcde" is too short and "abcdef"
// passes, as do three emoji that take two units each.
constexpr int kEditorMinPassword = 6;
constexpr int kEditorSaveWidth = 110; // room for the spinner that replaces the label
} // namespace

// Spaces alone count as empty. retranslate() also calls this with an empty text to learn which
// message needs room, so an empty text must keep giving the message.
QString EditMemberDialog::firstNameError(const QString &text) {
    return text.trimmed().isEmpty() ? tr2("Ingresa tus nombres", "Enter your first name") : QString();
}

QString EditMemberDialog::lastNameError(const QString &text) {
    return text.trimmed().isEmpty() ? tr2("Ingresa tus apellidos", "Enter your last name") : QString();
}

QString EditMemberDialog::emailError(const QString &text) {
    const QString email = text.trimmed();
    return email.isEmpty() || !email.contains(u'@') ? AppLocalizations::current().unreadableEmail() : QString();
}

// Spaces count towards the length, because save() hands over the password untrimmed.
QString EditMemberDialog::passwordError(const QString &text) {
    return !text.isEmpty() && text.size() < kEditorMinPassword ? AppLocalizations::current().shortPassword() : QString();
}

// Without a navigator above the given widget nothing opens and done is not called.
void EditMemberDialog::show(ApiService &api, QWidget *from, EditMemberArgs args, QObject *context,
                            std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(new EditMemberDialog(api, std::move(args)), context,
                          [done = std::move(done)](const QVariant &result) {
                              // Cancel finishes with an invalid QVariant, which toBool() turns
                              // into false, so done hears true only after a save.
                              if (done)
                                  done(result.toBool());
                          });
}

EditMemberDialog::EditMemberDialog(ApiService &api, EditMemberArgs args, QWidget *parent)
    : QWidget(parent), m_api(api), m_args(std::move(args)) {
    setObjectName(QStringLiteral("editMemberDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    auto *title = new TextLabel(m_args.title, TextStyle::Title, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("editMemberTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    // The order matters: both functions append to the column made above, so the buttons land under
    // the form.
    setupForm();
    setupActions();
    onLanguageChange(this, [this] { retranslate(); });
    render();
    // The question is put together inside the function, so its wording follows the language in use
    // when it is asked, not the one in which the dialog opened.
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(
            tr2("¿Descartar los cambios de este miembro?", "Discard the changes to this member?"));
    });
    // Typing goes straight into the e-mail once the dialog is on screen.
    QTimer::singleShot(0, m_email->edit(), [edit = m_email->edit()] { edit->setFocus(Qt::OtherFocusReason); });
}

// Fills the fields from the arguments but leaves their labels empty, as those come from
// retranslate(). The form starts without a parent and gets its owner further down.
void EditMemberDialog::setupForm() {
    auto *form = new QWidget;
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Metrics::kSpace12);

    auto *names = new QHBoxLayout;
    names->setSpacing(Metrics::kSpace10);
    m_first = new TextField({}, form);
    m_first->setName(QStringLiteral("memberFirstName"));
    // A missing name shows as an empty field, which validate() refuses: a member without names
    // must be given both before anything can be saved.
    m_first->setText(m_args.firstName.value_or(QString()));
    names->addWidget(m_first, 1);
    m_last = new TextField({}, form);
    m_last->setName(QStringLiteral("memberLastName"));
    m_last->setText(m_args.lastName.value_or(QString()));
    names->addWidget(m_last, 1);
    fields->addLayout(names);

    m_email = new TextField({}, form);
    m_email->setName(QStringLiteral("memberEmail"));
    m_email->setLeadingIcon(QStringLiteral("mail_outline"));
    // These only advise an input method; a hardware keyboard can still type anything, so
    // validate() checks the text regardless.
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_email->setText(m_args.email);
    fields->addWidget(m_email);
    // Made after the address is filled in: the given address is never looked up anyway.
    m_availability = new EmailAvailability(m_api, m_email, EmailAvailability::TakenMeans::Clash, m_args.accountId,
                                           m_args.email);

    m_password = new TextField({}, form);
    m_password->setName(QStringLiteral("memberPassword"));
    m_password->setLeadingIcon(QStringLiteral("lock_outline"));
    m_password->setPassword(true);
    fields->addWidget(m_password);

    m_hint = new NoticeBox(NoticeBox::Tone::Info, form);
    m_hint->setObjectName(QStringLiteral("memberHint"));
    m_hint->setIconName(QStringLiteral("info_outline"));
    m_hint->setText(m_args.hint);
    fields->addWidget(m_hint);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("memberFormScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() takes ownership of the form and also turns its background fill on, so the fill
    // has to be switched off after this call, not before.
    m_scroll->setWidget(form);
    // The dialog's own surface shows through, as under the title and the buttons.
    form->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_scroll, 1);

    // Enter in a field takes the same path as the Save button, including the check for a save
    // already running.
    for (TextField *field : {m_first, m_last, m_email, m_password})
        connect(field, &TextField::submitted, this, &EditMemberDialog::save);
}

void EditMemberDialog::setupActions() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    m_cancel = new Button({}, Button::Kind::Text, this);
    m_cancel->setObjectName(QStringLiteral("memberCancel"));
    row->addWidget(m_cancel);
    m_save = new Button({}, Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("memberSave"));
    m_save->setCompact(true);
    m_save->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_save->setMinimumWidth(kEditorSaveWidth);
    m_save->setDefault(true);
    row->addWidget(m_save);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this, QVariant());
    });
    connect(m_save, &QPushButton::clicked, this, &EditMemberDialog::save);
}

// Title and hint are left alone: they arrive as finished texts in m_args.
void EditMemberDialog::retranslate() {
    m_first->setLabel(tr2("Nombres", "First name"));
    m_last->setLabel(tr2("Apellidos", "Last name"));
    m_email->setLabel(tr2("Correo electrónico", "Email"));
    m_password->setLabel(tr2("Nueva contraseña (opcional)", "New password (optional)"));
    m_password->setHelper(tr2("Déjala en blanco para no cambiarla.", "Leave blank to keep the current one."));
    // Save checks the form: what it may say under the names keeps its room,
    // so the fields below stay under the pointer. (The e-mail's line keeps
    // the room of its status and the password's its help, as tall as their
    // errors.)
    m_first->keepRoomFor({firstNameError({})});
    m_last->keepRoomFor({lastNameError({})});
    m_cancel->setText(tr2("Cancelar", "Cancel"));
    m_save->setText(tr2("Guardar", "Save"));
}

// Sets all four errors before judging them, so each problem shows at once and solved ones
// disappear. With an empty last name and the password "abc" both fields are marked, and the focus
// goes to the last name, the first in form order.
bool EditMemberDialog::validate() {
    m_first->setError(firstNameError(m_first->text()));
    m_last->setError(lastNameError(m_last->text()));
    // A clash counts only if the field still holds the address that was looked up: once a taken
    // address is typed over, the old answer no longer stops the save.
    QString emailProblem = emailError(m_email->text());
    // A look-up still on its way blocks nothing; only a known clash does.
    if (emailProblem.isEmpty() && m_availability->status() == EmailAvailability::Status::Taken &&
        m_email->trimmedText() == m_availability->lastLookedUp())
        emailProblem = AppLocalizations::current().takenEmail();
    m_email->setError(emailProblem);
    m_password->setError(passwordError(m_password->text()));
    for (TextField *field : {m_first, m_last, m_email, m_password})
        if (!field->error().isEmpty()) {
            field->edit()->setFocus(Qt::OtherFocusReason);
            return false;
        }
    return true;
}

// The running check comes first, so pressing Enter during a save neither rewrites the errors nor
// moves the focus.
void EditMemberDialog::save() {
    if (m_saving || !validate())
        return;
    const MemberEditValues values{m_email->trimmedText(), m_password->text(), m_first->trimmedText(),
                                  m_last->trimmedText()};
    // Set before the action runs, because the action may answer at once, before it returns.
    m_saving = true;
    render();
    // The answer can come after the dialog is deleted; the pointer is then null and the callback
    // stops.
    QPointer<EditMemberDialog> self(this);
    m_args.save(values, this, [self](Result<void> result) {
        if (!self)
            return;
        Navigator *navigator = Navigator::of(self);
        // A dialog already on its way out (dismissed meanwhile) reports nothing.
        if (!navigator || navigator->routeIndexOf(self) < 0)
            return;
        if (result.ok()) {
            // m_saving stays true here, so a dialog that is closing cannot send a second time.
            navigator->finish(self, true);
            return;
        }
        self->m_saving = false;
        self->render();
        SnackBar::show(self, errorText(result.error()));
    });
}

// Only the buttons are locked during a save. The fields stay editable, and it is the flag in
// save() that holds back Enter.
void EditMemberDialog::render() {
    m_save->setBusy(m_saving);
    m_save->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
}

void EditMemberDialog::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    fitScroll();
}

// Fixing the scroll area's height can itself resize the dialog and lead back here; the comparison
// in fitScroll() ends that round.
void EditMemberDialog::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitScroll();
}

// The form takes the height it needs, up to half the window's; beyond that it scrolls.
void EditMemberDialog::fitScroll() {
    QWidget *form = m_scroll->widget();
    // The viewport may have no width before the first layout, and the height is measured for at
    // least one pixel.
    const int width = qMax(m_scroll->viewport()->width(), 1);
    const int natural = naturalHeight(form, width);
    const int cap = window() ? window()->height() / 2 : natural;
    // In a window 900 high the cap is 450: a form needing 380 gets 380, one needing 600 gets 450
    // and scrolls. In a very low window the cap stops at kSpace80.
    const int height = qMin(natural, qMax(cap, Metrics::kSpace80));
    if (m_scroll->minimumHeight() != height) {
        // Equal minimum and maximum pin the height, so the column's stretch cannot alter it.
        m_scroll->setMinimumHeight(height);
        m_scroll->setMaximumHeight(height);
        updateGeometry();
    }
}
