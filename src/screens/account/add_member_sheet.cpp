/*
 * Runs the sheet that adds a member, either by importing somebody from the list of known people or
 * by creating one from the form. The constructor builds the widgets, then asks the server for the
 * list. The import block is redrawn by renderImport() from m_known and m_importing, the form by
 * render() from m_saving and the state of the email address, so a change to any of these must be
 * followed by its redraw. Both ways end alike: success finishes the sheet with true, failure shows
 * the error in a snack bar and leaves the sheet open for another try.
 */
#include "screens/account/add_member_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/team_api.h"
#include "l10n/locale_controller.h"
#include "screens/account/edit_member_dialog.h"
#include "shell/email_availability.h"
#include "screens/account/team_tile.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/spinner.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr double kAddMemberHeight = 0.88;
constexpr int kKnownSpinner = 20;
} // namespace

// The callback may be empty, so it is tested before the call. It hears true after a successful
// import or creation, and false for a result that is invalid. Without a Navigator nothing opens
// and it is not called.
void AddMemberSheet::show(ApiService &api, QWidget *from, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = kAddMemberHeight;
    navigator->showSheet(
        new AddMemberSheet(api), context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.toBool());
        },
        options);
}

AddMemberSheet::AddMemberSheet(ApiService &api, QWidget *parent) : QWidget(parent), m_api(api) {
    setObjectName(QStringLiteral("addMemberSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    m_column->setSpacing(Metrics::kSpace14);
    // Each step appends to m_column, so the order of these calls is the order on screen. All four
    // must come before the redraws below, which use the widgets and the email checker they create.
    setupTop();
    setupImport();
    setupNewPerson();
    setupCreate();
    // The import block is rebuilt as well because its texts are chosen while its widgets are being
    // made; retranslate() does not reach them.
    onLanguageChange(this, [this] {
        retranslate();
        render();
        renderImport();
    });
    loadKnownPeople();
    // The question is passed as a function, so its language is chosen when the function runs and
    // not when the sheet is built.
    Navigator::guardLeave(this,
                          [] { return LeaveQuestion::forNew(tr2("¿Descartar este miembro?", "Discard this member?")); });
}

// The single test for an address that already has an account. render() hides fields by it,
// validate() skips their checks and save() leaves the password out, so the three follow the same
// rule. It needs m_availability, which setupNewPerson() creates.
bool AddMemberSheet::emailBelongsToSomebody() const { return m_availability->isTakenNow(); }

void AddMemberSheet::setupTop() {
    m_title = new TextLabel({}, TextStyle::Title, ColorRole::Text, this);
    m_column->addWidget(m_title);
    m_lead = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_lead->setWordWrap(true);
    m_column->addWidget(m_lead);
}

void AddMemberSheet::setupImport() {
    // The import block has a container and layout of its own, so renderImport() can empty it
    // without touching the form below.
    m_import = new QWidget(this);
    m_import->setObjectName(QStringLiteral("memberImport"));
    m_importLayout = new QVBoxLayout(m_import);
    m_importLayout->setContentsMargins(0, 0, 0, 0);
    m_importLayout->setSpacing(Metrics::kSpace8);
    m_column->addWidget(m_import);

    // "New person" between two lines.
    auto *divider = new QHBoxLayout;
    divider->setSpacing(Metrics::kSpace10);
    divider->addWidget(new DividerLine(Qt::Horizontal, 0, this), 1, Qt::AlignVCenter);
    m_newPerson = new TextLabel({}, TextStyle::Label, ColorRole::Muted, this);
    divider->addWidget(m_newPerson);
    divider->addWidget(new DividerLine(Qt::Horizontal, 0, this), 1, Qt::AlignVCenter);
    m_column->addLayout(divider);
}

void AddMemberSheet::setupNewPerson() {
    // Both name fields sit in one widget, which lets render() hide or show them with a single
    // call.
    m_names = new QWidget(this);
    auto *names = new QHBoxLayout(m_names);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(Metrics::kSpace10);
    m_first = new TextField({}, m_names);
    m_first->setName(QStringLiteral("newMemberFirstName"));
    names->addWidget(m_first, 1);
    m_last = new TextField({}, m_names);
    m_last->setName(QStringLiteral("newMemberLastName"));
    names->addWidget(m_last, 1);
    m_column->addWidget(m_names);

    m_email = new TextField({}, this);
    m_email->setName(QStringLiteral("newMemberEmail"));
    m_email->setLeadingIcon(QStringLiteral("mail_outline"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_column->addWidget(m_email);
    // A taken address is not refused on this form: it means the person is added through the
    // account they have.
    m_availability = new EmailAvailability(m_api, m_email, EmailAvailability::TakenMeans::ExistingAccount);
    // The names and the password leave the form while the address has an account.
    connect(m_availability, &EmailAvailability::statusChanged, this, [this] { render(); });

    m_password = new TextField({}, this);
    m_password->setName(QStringLiteral("newMemberPassword"));
    m_password->setLeadingIcon(QStringLiteral("lock_outline"));
    // Always masked: a temporary password is typed once and handed over.
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_column->addWidget(m_password);

    m_admin = new LabelledRow({}, this);
    m_admin->setObjectName(QStringLiteral("newMemberAdmin"));
    m_admin->setIcon(QStringLiteral("admin_panel_settings"), ColorRole::Primary, true);
    m_admin->setFramed(true);
    m_admin->addSwitch();
    // This switch counts for the form only; the role of an imported person is asked for in
    // chooseRole().
    connect(m_admin, &QAbstractButton::toggled, this, [this](bool on) { m_makeAdmin = on; });
    m_column->addWidget(m_admin);

    // Submitting any of the four fields does the same as the create button; save() itself turns
    // away a second request while one is running.
    for (TextField *field : {m_first, m_last, m_email, m_password})
        connect(field, &TextField::submitted, this, &AddMemberSheet::save);
}

void AddMemberSheet::setupCreate() {
    m_create = new Button({}, Button::Kind::Primary, this);
    m_create->setObjectName(QStringLiteral("createMember"));
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &AddMemberSheet::save);
    m_column->addWidget(m_create);
}

// Holds the texts of the widgets that live as long as the sheet. They are built with empty texts,
// so a new one needs its line here to show anything.
void AddMemberSheet::retranslate() {
    m_title->setText(tr2("Agregar miembro", "Add member"));
    m_lead->setText(tr2("Podrá iniciar sesión con estas credenciales y empezar a registrar.",
                        "They can sign in with these credentials and start logging."));
    m_newPerson->setText(tr2("Nueva persona", "New person"));
    m_first->setLabel(tr2("Nombres", "First name"));
    m_last->setLabel(tr2("Apellidos", "Last name"));
    m_email->setLabel(tr2("Correo electrónico", "Email"));
    m_password->setLabel(tr2("Contraseña temporal", "Temporary password"));
    const QString passwordHelp = tr2("Solo si es una persona nueva en Tarvik. Si ya tiene cuenta, entra con su propia "
                                     "contraseña.",
                                     "Only for somebody new to Tarvik. If they already have an account, they sign in "
                                     "with their own password.");
    m_password->setHelper(passwordHelp);
    // Create checks the form: what it may say under a field keeps its room,
    // so the fields and the button below stay under the pointer. (The email's
    // line keeps the room of its status, as tall as its error.)
    m_first->keepRoomFor({EditMemberDialog::firstNameError({})});
    m_last->keepRoomFor({EditMemberDialog::lastNameError({})});
    m_password->keepRoomFor({passwordHelp});
    m_admin->setTitle(tr2("Hacer administrador a este miembro", "Make this member an admin"));
    m_admin->setCaption(tr2("Los administradores pueden gestionar miembros y eliminar cualquier registro",
                            "Admins can manage members and delete any entry"));
    m_create->setText(tr2("Crear miembro", "Create member"));
}

void AddMemberSheet::loadKnownPeople() {
    // The pointer turns null when the sheet is destroyed, so an answer that comes later is dropped
    // before it touches a member.
    QPointer<AddMemberSheet> self(this);
    m_knownCall = m_api.team().listKnownPeople(this, [self](Result<QList<KnownPerson>> result) {
        if (!self)
            return;
        // People that cannot be read are no people to offer; the form below still works.
        self->m_known = result.ok() ? *result : QList<KnownPerson>();
        // Only the import block is redrawn, so whatever has been typed in the form meanwhile
        // stays.
        self->renderImport();
    });
}

// Hiding a field keeps its text. If the address changes back to one without an account, the names
// and password typed before reappear.
void AddMemberSheet::render() {
    const bool somebody = emailBelongsToSomebody();
    m_names->setVisible(!somebody);
    m_password->setVisible(!somebody);
    m_create->setBusy(m_saving);
    m_create->setEnabled(!m_saving);
}

// Rebuilds the block from nothing and leaves it in one of three states: a spinner, a notice, or a
// heading with one card per person.
void AddMemberSheet::renderImport() {
    // Taking item 0 moves the others up, and takeAt() returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem *item = m_importLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // An unset list means the answer has not come yet. An empty list is an answer, and gets the
    // notice below in place of the spinner.
    if (!m_known) {
        auto *spinner = new Spinner(kKnownSpinner, ColorRole::Muted, m_import);
        spinner->setObjectName(QStringLiteral("knownPeopleLoading"));
        m_importLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (m_known->isEmpty()) {
        auto *none = new NoticeBox(NoticeBox::Tone::Info, m_import);
        none->setObjectName(QStringLiteral("noKnownPeople"));
        none->setIconName(QStringLiteral("info_outline"));
        none->setText(tr2("Aún no compartes asuntos a controlar con otras personas. Añade uno nuevo más abajo.",
                          "You don't share any issues to track with anyone else yet. Add a new person below."));
        m_importLayout->addWidget(none);
        return;
    }
    auto *heading = new QWidget(m_import);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(Metrics::kSpace8);
    headingRow->addWidget(new IconView(QStringLiteral("group"), Metrics::kIconMedium, ColorRole::Primary, heading));
    headingRow->addWidget(new TextLabel(tr2("Importar de mis asuntos a controlar", "Import from my issues to track"),
                                        TextStyle::BodyStrong, ColorRole::Text, heading),
                          1);
    m_importLayout->addWidget(heading);
    // The const view keeps the loop from detaching the list, which could copy it.
    for (const KnownPerson &person : std::as_const(*m_known))
        m_importLayout->addWidget(knownCard(person, m_import));
}

QWidget *AddMemberSheet::knownCard(const KnownPerson &person, QWidget *parent) {
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("known_%1").arg(person.id));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kRowGap);
    card->body()->addLayout(row);
    const std::optional<QString> name = person.displayName();
    row->addWidget(new TeamTile(name, person.email, Metrics::kLeadTile, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // Without a name the email becomes the title, and the second line is left out so the address
    // does not show twice.
    texts->addWidget(new ElidedText(name.value_or(person.email), TextStyle::BodyStrong, ColorRole::Text, card));
    if (name)
        texts->addWidget(new ElidedText(person.email, TextStyle::Small, ColorRole::Muted, card));
    row->addLayout(texts, 1);
    // Only the card whose id matches gets the spinner. The others keep their add buttons, but
    // importPerson() ignores them until the running import ends.
    if (m_importing && *m_importing == person.id) {
        auto *spinner = new Spinner(kKnownSpinner, ColorRole::Primary, card);
        spinner->setObjectName(QStringLiteral("knownImporting"));
        row->addWidget(spinner);
    } else {
        auto *add = new IconButton(QStringLiteral("person_add_alt"), {}, card);
        add->setObjectName(QStringLiteral("knownAdd_%1").arg(person.id));
        add->setRole(ColorRole::Primary);
        // The lambda holds its own copy of the person, because the reference points into a list
        // that may be replaced before a click. The button is the sender of the signal, so it
        // exists whenever this runs.
        connect(add, &QAbstractButton::clicked, this, [this, person, add] { chooseRole(person, add); });
        row->addWidget(add);
    }
    return card;
}

// The position in this list carries the meaning: 0 is a member and 1 an admin. Reordering the
// options, or putting one in between, means changing the index test below too.
void AddMemberSheet::chooseRole(const KnownPerson &person, QWidget *anchor) {
    const QList<SheetOption> options{
        {QStringLiteral("person"), tr2("Añadir como miembro", "Add as member"), {}, QStringLiteral("addAsMember")},
        {QStringLiteral("admin_panel_settings"), tr2("Añadir como admin", "Add as admin"), {},
         QStringLiteral("addAsAdmin")},
    };
    const QString heading = person.displayName().value_or(person.email);
    OptionsSheet::pick(anchor, heading, options, this, [this, person](int index) {
        // Index 0 imports with makeAdmin false, index 1 with true; a negative index imports
        // nobody.
        if (index >= 0)
            importPerson(person, index == 1);
    });
}

// m_importing serves as the lock and also tells knownCard() which card shows the spinner. It is
// set before the redraw for that reason, and cleared only on failure, since success finishes the
// sheet.
void AddMemberSheet::importPerson(const KnownPerson &person, bool makeAdmin) {
    // One import at a time: the person being added blocks the others.
    if (m_importing)
        return;
    m_importing = person.id;
    renderImport();
    QPointer<AddMemberSheet> self(this);
    m_importCall = m_api.team().importMember(person.id, makeAdmin, this, [self, person](Result<Member> result) {
        if (!self)
            return;
        Navigator *navigator = Navigator::of(self);
        if (result.ok()) {
            const QString name = person.displayName().value_or(person.email);
            // The message goes on the page beneath, looked up before finish() is called, because
            // the sheet itself is about to leave. The sheet is used only if there is no such page.
            QWidget *beneath = navigator ? navigator->currentPage() : nullptr;
            SnackBar::show(beneath ? beneath : static_cast<QWidget *>(self),
                           name + tr2(" añadido al asunto a controlar", " added to the issue to track"));
            if (navigator)
                navigator->finish(self, true);
            return;
        }
        // The id has to be cleared before the redraw, or the card would keep its spinner instead
        // of getting its add button back.
        self->m_importing.reset();
        self->renderImport();
        SnackBar::show(self, errorText(result.error()));
    });
}

// Sets the error of all four fields before looking for the first one, so every problem shows at
// once and old errors go away. With faults in the last name and the email, both are marked and the
// last name takes the focus.
bool AddMemberSheet::validate() {
    const bool somebody = emailBelongsToSomebody();
    // For an existing account the hidden fields get an empty error. One left from an earlier
    // attempt would otherwise stop the loop below on a field the user cannot see.
    m_first->setError(somebody ? QString() : EditMemberDialog::firstNameError(m_first->text()));
    m_last->setError(somebody ? QString() : EditMemberDialog::lastNameError(m_last->text()));
    m_email->setError(EditMemberDialog::emailError(m_email->text()));
    m_password->setError(somebody ? QString() : EditMemberDialog::passwordError(m_password->text()));
    for (TextField *field : {m_first, m_last, m_email, m_password})
        if (!field->error().isEmpty()) {
            field->edit()->setFocus(Qt::OtherFocusReason);
            return false;
        }
    return true;
}

// The running flag is tested first, so a repeated submit neither sends again nor moves the focus.
// For an existing account the password goes out empty, even if one was typed before the address
// was recognised.
void AddMemberSheet::save() {
    if (m_saving || !validate())
        return;
    // Hidden names still go: the server leaves an existing account's names alone.
    const QString password = emailBelongsToSomebody() ? QString() : m_password->text();
    m_saving = true;
    render();
    QPointer<AddMemberSheet> self(this);
    // The email and names are sent trimmed, the password exactly as typed, so a space at either
    // end of it counts.
    m_createCall = m_api.team().createMember(
        m_email->trimmedText(), password, m_first->trimmedText(), m_last->trimmedText(), m_makeAdmin, this,
        [self](Result<Member> result) {
            if (!self)
                return;
            // On success m_saving stays true, which keeps the create button disabled while the
            // sheet closes.
            if (result.ok()) {
                if (Navigator *navigator = Navigator::of(self))
                    navigator->finish(self, true);
                return;
            }
            // Cleared before render(), which reads it to enable the create button again; the
            // fields keep their contents.
            self->m_saving = false;
            self->render();
            SnackBar::show(self, errorText(result.error()));
        });
}
