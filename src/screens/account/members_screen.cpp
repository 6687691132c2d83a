/*
 * Shows the active book's members as cards and leads adding, editing and removing through dialogs
 * back to a fresh load. A load can deliver in two steps: the first members go into m_first, then
 * the full answer fills m_members and clears m_first. Cards are drawn through listed(), which
 * picks between the two, so m_first has to be set or cleared before each render that depends on
 * it. After a successful change the screen marks itself changed with the navigator and loads again
 * instead of patching its list. Callbacks that outlast a call hold a QPointer, as the screen may
 * be gone by then.
 */
#include "screens/account/members_screen.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/account/add_member_sheet.h"
#include "screens/account/team_tile.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
} // namespace

int MembersScreen::columnsFor(int width) { return CardGrid::columnsFor(width); }

// A field is set only where the editor's value differs from the member's. A missing name equals an
// empty one, so a member without a first name and an untouched empty field yield no change there.
std::optional<MemberChanges> MembersScreen::changesFor(const Member &member, const MemberEditValues &values) {
    MemberChanges changes;
    if (values.email != member.email)
        changes.email = values.email;
    // Whatever was typed counts as a change, with no comparison to a current password.
    if (!values.password.isEmpty())
        changes.password = values.password;
    if (values.firstName != member.firstName.value_or(QString()))
        changes.firstName = values.firstName;
    if (values.lastName != member.lastName.value_or(QString()))
        changes.lastName = values.lastName;
    // Returning nothing, rather than an empty set of changes, lets the caller skip the request.
    if (!changes.email && !changes.password && !changes.firstName && !changes.lastName)
        return std::nullopt;
    return changes;
}

HomeRoutes::Opener MembersScreen::homeOpener(ApiService &api, Session &session) {
    // The opener keeps references to both objects, so they must outlive it.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        // If home has no navigator, no page is made and done is not called.
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new MembersScreen(api, session), context, std::move(done));
    };
}

MembersScreen::MembersScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("members"), QStringLiteral("group"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("membersScreen"));
    // The book whose team this is, under the title.
    m_bookName = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_bookName->setObjectName(QStringLiteral("membersBook"));
    m_bookName->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, Metrics::kSpace8);
    insertUnderBar(m_bookName);
    addFab(QStringLiteral("addMember"), QStringLiteral("person_add"));
    connect(fab(), &QPushButton::clicked, this, &MembersScreen::addMember);
    // The cards need the render as well: cardAt() writes translated roles and tooltips into them
    // when it builds them.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Comes after the book name and the add button exist, since it sets the text of both; the load
    // follows so that its first render finds the page complete.
    retranslate();
    load();
}

void MembersScreen::retranslate() {
    appBar()->setTitle(tr2("Miembros", "Members"));
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    // With no active book the line shows a general label in place of a name.
    m_bookName->setText(book ? book->name : tr2("Asunto a controlar", "Issue to track"));
    listBody()->errorState()->setTitle(tr2("No se pudieron cargar los miembros", "Could not load the members"));
    fab()->setCaption(tr2("Agregar miembro", "Add member"));
}

// Without a user id in the session no member counts as the user's own.
bool MembersScreen::isOwn(const Member &member) const {
    const std::optional<qint64> me = m_session.userId();
    return me && *me == member.id;
}

void MembersScreen::load(bool quiet) {
    // Only a load that is not quiet turns loading on and clears the old error; a quiet one leaves
    // both alone until the answer.
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    // Drops the first members of an earlier load that never finished, so that a value found in the
    // answer below was put there by this load.
    m_first.reset();
    QPointer<MembersScreen> self(this);
    const auto first = [self](QList<Member> members) {
        if (self)
            self->showFirst(std::move(members));
    };
    m_load = m_api.team().listMembers(this, first, [self](Result<QList<Member>> result) {
        if (!self)
            return;
        self->setLoading(false);
        if (result.ok()) {
            self->m_members = *result;
            self->setError(std::nullopt);
        } else {
            // A failure leaves m_members as it was; only the first members are dropped, just
            // below.
            self->setError(errorText(result.error()));
        }
        // The list now switches from the first members to the full team, so paging starts over.
        // When no first members were shown, as in a quiet load, paging is left where it was.
        if (self->m_first) {
            self->m_first.reset();
            self->paging()->resetPaging();
        }
        self->render();
        // Sent here too, for a load that had no first step. A load that did have one sends it
        // twice, once from showFirst() and once now.
        emit self->cardsShown();
        emit self->loaded();
    });
}

// The team comes in the order its members joined, the order its cards
// keep: the first members' cards show while the rest is read. A quiet load
// keeps the cards on view instead.
void MembersScreen::showFirst(QList<Member> first) {
    // Loading is on only for a load that is not quiet, which is how the two kinds are told apart
    // here.
    if (!isLoading())
        return;
    m_first = std::move(first);
    paging()->resetPaging();
    render();
    emit cardsShown();
}

void MembersScreen::render() {
    // An empty team shows no cards and no placeholder.
    setMoreToCome(m_first.has_value());
    // Loading stays on until the full answer, yet the spinner must give way sooner: with 10
    // members of 60 in m_first, the first argument is already false and their cards show.
    showList(isLoading() && !m_first, error(), false);
}

// Builds one card from left to right: initial, texts, edit button, then either the "You" label or
// the remove button.
QWidget *MembersScreen::cardAt(int index) {
    const Member member = listed().at(index);
    auto *card = new Card(grid());
    card->setObjectName(QStringLiteral("member_%1").arg(member.id));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kRowGap);
    card->body()->addLayout(row);
    const std::optional<QString> name = member.displayName();
    row->addWidget(new TeamTile(name, member.email, Metrics::kLeadLarge, card), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // A member without a name gets the e-mail as the title, and the smaller e-mail line below is
    // then left out so it does not appear twice.
    auto *title = new ElidedText(name.value_or(member.email), TextStyle::BodyStrong, ColorRole::Text, card);
    title->setObjectName(QStringLiteral("memberName"));
    texts->addWidget(title);
    if (name) {
        auto *email = new ElidedText(member.email, TextStyle::Small, ColorRole::Muted, card);
        email->setObjectName(QStringLiteral("memberEmail"));
        texts->addWidget(email);
    }
    texts->addSpacing(Metrics::kSpace4);
    auto *badge = member.isAdmin ? new StatusPill(tr2("Administrador", "Admin"), ColorRole::Primary, card)
                                 : new StatusPill(tr2("Miembro", "Member"), ColorRole::Muted, card);
    badge->setObjectName(QStringLiteral("memberRole"));
    texts->addWidget(badge, 0, Qt::AlignLeft);
    // The stretch gives the texts all spare width, which keeps the actions at the right edge.
    row->addLayout(texts, 1);

    const bool own = isOwn(member);
    auto *edit = new IconButton(QStringLiteral("edit"),
                                own ? tr2("Editar tu cuenta", "Edit your account") : tr2("Editar miembro", "Edit member"),
                                card);
    edit->setObjectName(QStringLiteral("memberEdit_%1").arg(member.id));
    // The handler keeps its own copy of the member, so it acts on the person this card was drawn
    // for even after a load has replaced the list.
    connect(edit, &QAbstractButton::clicked, this, [this, member] { editMember(member); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    // The user's own card offers no removal, only the label.
    if (own) {
        auto *you = new TextLabel(tr2("Tú", "You"), TextStyle::Label, ColorRole::Muted, card);
        you->setObjectName(QStringLiteral("memberYou"));
        you->setContentsMargins(0, 0, Metrics::kSpace8, 0);
        row->addWidget(you, 0, Qt::AlignVCenter);
    } else {
        auto *remove = new IconButton(QStringLiteral("delete_outline"), tr2("Quitar", "Remove"), card);
        remove->setObjectName(QStringLiteral("memberRemove_%1").arg(member.id));
        remove->setRole(ColorRole::Danger);
        connect(remove, &QAbstractButton::clicked, this, [this, member] { confirmRemove(member); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return card;
}

void MembersScreen::editMember(const Member &member) {
    const bool own = isOwn(member);
    EditMemberArgs args;
    args.title = own ? tr2("Editar tu cuenta", "Edit your account") : tr2("Editar miembro", "Edit member");
    args.email = member.email;
    args.firstName = member.firstName;
    args.lastName = member.lastName;
    args.hint = own ? tr2("Este es el correo y la contraseña que usas para iniciar sesión en Tarvik.",
                          "This is the email and password you use to sign in to Tarvik.")
                    : tr2("Estos datos se usan para iniciar sesión en todos sus asuntos a controlar.",
                          "These credentials are used to sign in to all their issues to track.");
    args.accountId = member.id;
    ApiService &api = m_api;
    // Captures the API and a copy of the member but not the screen, so saving does not depend on
    // the screen. The copy is also what the typed values are compared with.
    args.save = [&api, member, own](const MemberEditValues &values, QObject *context, Callback<void> done) {
        const std::optional<MemberChanges> changes = changesFor(member, values);
        // Nothing to send is reported as success at once: the editor closes with true, and the
        // message and reload follow as after a real save.
        if (!changes)
            return done(Result<void>());
        // The user's own account is changed through the account API, other members through the
        // team API.
        if (own) {
            api.account().updateSelf(changes->email, changes->firstName, changes->lastName, changes->password, context,
                                     std::move(done));
            return;
        }
        // The answer carries the updated member, but the editor needs only success or error; the
        // new data reaches the cards through the reload.
        api.team().updateMember(member.id, *changes, context, [done = std::move(done)](Result<Member> result) {
            done(result.ok() ? Result<void>() : Result<void>(result.error()));
        });
    };
    QPointer<MembersScreen> self(this);
    EditMemberDialog::show(m_api, this, std::move(args), this, [self, own](bool saved) {
        if (!self || !saved)
            return;
        Navigator::markChanged(self);
        SnackBar::show(self, own ? tr2("Tu cuenta se actualizó.", "Your account was updated.")
                                 : tr2("Miembro actualizado.", "Member updated."));
        self->load();
    });
}

void MembersScreen::confirmRemove(const Member &member) {
    ConfirmOptions options;
    options.title = tr2("¿Quitar miembro?", "Remove member?");
    // Both translations begin with a space because they are joined directly to the e-mail, which
    // names the member even when no name is set.
    options.message = member.email + tr2(" perderá el acceso. Sus registros permanecen en el asunto a controlar y se "
                                         "reasignan a ti.",
                                         " will lose access. Their entries stay in the issue to track and are "
                                         "reassigned to you.");
    options.confirmText = tr2("Quitar", "Remove");
    options.destructive = true;
    ConfirmDialog::ask(this, options, this, [this, member](bool yes) {
        if (yes)
            remove(member);
    });
}

// Sends the deletion without asking, so it is reached through confirmRemove(). On failure the list
// stays as it is and only the snack bar appears; on success the whole team is loaded again.
void MembersScreen::remove(const Member &member) {
    QPointer<MembersScreen> self(this);
    m_remove = m_api.team().deleteMember(member.id, this, [self](Result<void> result) {
        if (!self)
            return;
        if (!result.ok())
            return SnackBar::show(self, errorText(result.error()));
        Navigator::markChanged(self);
        self->load();
    });
}

void MembersScreen::addMember() {
    QPointer<MembersScreen> self(this);
    AddMemberSheet::show(m_api, this, this, [self](bool added) {
        // Closing the sheet without adding anyone causes no reload and leaves the screen unmarked.
        if (!self || !added)
            return;
        Navigator::markChanged(self);
        self->load();
    });
}
