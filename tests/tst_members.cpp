// The members screen, the member editor and the sheet that adds members,
// against the stand-in server (and a scripted one where what is sent, or when
// an answer arrives, matters): columns, the own row, change detection, the
// e-mail look-up, the form rules, refusals, removing, importing and adding.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/account/add_member_sheet.h"
#include "screens/account/edit_member_dialog.h"
#include "screens/account/members_screen.h"
#include "shell/email_availability.h"
#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

namespace {

using Status = EmailAvailability::Status;
// In milliseconds, for setIntervalMs. Tests that are not about the look-up's delay use it, so that
// they do not sit through the normal wait after each typed address.
constexpr int kShortLookup = 20;

// Replaces the whole text of the line edit with that object name, as a user would: focus, select
// all, type over. It returns void because QVERIFY2 leaves with a bare return; a missing edit ends
// this helper, not the test that called it.
void type(QWidget *root, const QString &name, const QString &text) {
    auto *edit = root->findChild<QLineEdit *>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    // One character from 128 up sends the whole text through insert(): "Díaz" holds í (237), so it
    // goes in as a single change, while "Typed" arrives key by key.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    // Typing an empty string would press no key and leave the selected text standing, so clearing
    // a field needs the explicit delete.
    if (text.isEmpty())
        edit->del();
    else if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text); // the test library types ASCII only
}

// The line edit and the TextField around it are told apart by a suffix: "memberEmail" is the edit,
// "memberEmailField" the wrapper that holds error() and the mark. Gives null when there is no such
// field, and the callers use the result unchecked.
TextField *field(QWidget *root, const QString &name) { return root->findChild<TextField *>(name + QStringLiteral("Field")); }

// The members screen over a blank page, in a window of the given size.
struct Host : ScreenHost<MembersScreen> {
    // Returns only once the list has loaded, so a test may count cards straight away. A test that
    // needs to see the screen half loaded has to use ScreenHost directly, as
    // longTeamShowsItsFirstCards does.
    explicit Host(QSize size = Gallery::kPhone)
        : ScreenHost(new MembersScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    // The underscore matters: "member_3" is a card, whereas "memberEdit_3" and "memberRemove_3"
    // are controls and must not be counted. Visibility is taken relative to the screen, so cards
    // hidden within it are left out.
    QList<Card *> cards() const {
        QList<Card *> out;
        for (Card *card : screen->findChildren<Card *>())
            if (card->isVisibleTo(screen) && card->objectName().startsWith(QLatin1String("member_")))
                out.append(card);
        return out;
    }
    // Cards side by side share the same top edge, so the number of distinct tops is the number of
    // rows. Five cards in two columns give three tops. The count relies on the cards of a row
    // being aligned at the top.
    int rows() const {
        QSet<int> tops;
        for (Card *card : cards())
            tops.insert(card->mapTo(screen, QPoint()).y());
        return int(tops.size());
    }
    // Looks in the list the screen holds at this moment, not on the server. An unknown id gives a
    // default Member; after a save, tests poll this until the reload has brought the new values.
    Member member(qint64 id) const {
        for (const Member &m : screen->members())
            if (m.id == id)
                return m;
        return {};
    }
    // Opens the editor of that member and gives it.
    EditMemberDialog *edit(qint64 id) {
        // The member passed in is the one from the current list, so the editor compares against
        // what the screen last loaded. The result is null if something other than the editor ends
        // up on top.
        screen->editMember(member(id));
        letLayoutsRun();
        return qobject_cast<EditMemberDialog *>(top());
    }
};

} // namespace

// All tests share one server, one signed-in admin and one book with five members: the admin and
// the four in m_others. Card counts of 5 and 6 depend on that, so a test that adds a member takes
// them out again, and one that changes the session or the server address restores both. Qt Test
// runs the slots in the order they are declared.
class MembersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Its e-mail and password are used again by each signInAdmin(), so a test that changes the
    // account on the server has to put the old values back.
    ServerFixture::Account m_admin;
    QList<ServerFixture::Account> m_others; // Rosa, Luis, Carla, Pedro: members of the admin's book

    // Signs up an account with a book of its own, then names it with that account's own token. The
    // last name is Quispe for everybody, which is where "Inés Quispe" in a later toast comes from.
    // The account is not yet in the admin's book; addMember does that.
    ServerFixture::Account person(const QString &first, const QString &book) {
        auto a = m_server->signUp(book);
        m_server->call("PATCH", QStringLiteral("/api/profile"), {{"firstName", first}, {"lastName", "Quispe"}}, a.token);
        return a;
    }
    // Asks the server directly with the admin's token, past the app's own state, so it shows what
    // was really stored. An empty object means the id is not among the book's members, and tests
    // use isEmpty() in that sense.
    QJsonObject serverMember(qint64 id) {
        const auto a = m_server->call("GET", QStringLiteral("/api/members"), {}, m_admin.token, m_admin.bookId);
        for (const QJsonValue &v : a.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }
    // Brings the app's session to the state the tests expect: signed in, books loaded, the admin's
    // book active. Besides the start of the run, it is needed after each scripted test, because
    // those log the session out. The base address must already point at the fixture by then.
    void signInAdmin() {
        QVERIFY(AppSession::signIn(*m_server, m_admin.email, m_admin.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(m_admin.bookId);
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        // Expected toasts and errors are compared as English text, and removingAsksFirst even
        // finds its button by the word "Remove", so the language is fixed before anything is
        // shown.
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_admin = m_server->signUp(QStringLiteral("Bodega"));
        // The stand-in writes its messages in the caller's language.
        m_server->call("PATCH", QStringLiteral("/api/profile"), {{"locale", "en"}}, m_admin.token);
        // The order fixes the indexes used later: at(0) is Rosa and at(1) is Luis. Together with
        // the admin they make the five members that the card counts expect.
        for (const QString &first : {QStringLiteral("Rosa"), QStringLiteral("Luis"), QStringLiteral("Carla"),
                                     QStringLiteral("Pedro")}) {
            m_others << person(first, first + QStringLiteral("'s book"));
            m_server->addMember(m_admin.bookId, m_others.last().userId, first == QLatin1String("Luis"));
        }
        signInAdmin();
    }

    // Both sides of the breakpoint, one pixel apart. Five cards need five rows in one column and
    // three in two, the last row holding a single card.
    void columnsAndTheOwnRow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("599: one a row") << 599 << 5;
        QTest::newRow("600: two a row") << 600 << 3;
    }
    // Five members; the own row can be edited but not removed.
    void columnsAndTheOwnRow() {
        QFETCH(int, width);
        QFETCH(int, rows);
        Host host(QSize(width, 800));
        QCOMPARE(host.cards().size(), 5);
        QCOMPARE(host.screen->columns(), width >= 600 ? 2 : 1);
        QCOMPARE(host.rows(), rows);
        for (const Member &m : host.screen->members()) {
            const bool own = m.id == m_admin.userId;
            // Comparing the two booleans checks both directions at once: the own row must lack the
            // button, and each other row must have it.
            QCOMPARE(host.screen->findChild<QWidget *>(QStringLiteral("memberRemove_%1").arg(m.id)) != nullptr, !own);
            QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("memberEdit_%1").arg(m.id)));
        }
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("memberYou")));
    }

    // The first four columns are what the form would hold on Save; the last names the fields that
    // should be sent. An empty password stands for "leave it as it is", and an empty last name for
    // a member without one is no change either.
    void changesAreExact_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("changed");
        // The member: rosa@example.com, first name Rosa, no last name.
        QTest::newRow("nothing") << "rosa@example.com" << "" << "Rosa" << "" << QStringList{};
        QTest::newRow("capitals of the e-mail") << "Rosa@example.com" << "" << "Rosa" << "" << QStringList{"email"};
        QTest::newRow("capitals of a name") << "rosa@example.com" << "" << "ROSA" << "" << QStringList{"firstName"};
        QTest::newRow("a last name where there was none") << "rosa@example.com" << "" << "Rosa" << "Díaz"
                                                           << QStringList{"lastName"};
        // A password is taken as typed, without trimming. Trimmed, these six spaces would become
        // empty and the change would be lost.
        QTest::newRow("six spaces are a password") << "rosa@example.com" << "      " << "Rosa" << ""
                                                   << QStringList{"password"};
    }
    void changesAreExact() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, changed);
        // lastName stays unset, not empty. The "nothing" row depends on an unset last name and an
        // empty input counting as equal.
        Member rosa;
        rosa.id = 3;
        rosa.email = QStringLiteral("rosa@example.com");
        rosa.firstName = QStringLiteral("Rosa");
        // A static function, so the rule can be tested without a screen or a server. The inputs go
        // in the order e-mail, password, first name, last name.
        const std::optional<MemberChanges> changes = MembersScreen::changesFor(rosa, {email, password, first, last});
        QStringList got;
        if (changes) {
            if (changes->email)
                got << "email";
            if (changes->password)
                got << "password";
            if (changes->firstName)
                got << "firstName";
            if (changes->lastName)
                got << "lastName";
        }
        // With no change the result must be nullopt. A MemberChanges with nothing set would leave
        // the list empty too, and only this line would notice it.
        QCOMPARE(changes.has_value(), !changed.isEmpty());
        // The names are gathered in the order of the checks above, so a row that expects several
        // changes must list them as email, password, firstName, lastName.
        QCOMPARE(got, changed);
    }

    // An empty message means the rule accepts the text.
    void formRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty password passes") << "password" << "" << "";
        QTest::newRow("5 characters") << "password" << "12345" << "At least 6 characters";
        QTest::newRow("6 characters") << "password" << "123456" << "";
        QTest::newRow("six spaces") << "password" << "      " << "";
        // Each emoji takes two UTF-16 units, so the text has a length of 4 and falls short of 6.
        // Counted as UTF-8 bytes it would be 8 and pass.
        QTest::newRow("one emoji is two units") << "password" << QStringLiteral("😀😀") << "At least 6 characters";
        QTest::newRow("e-mail without @") << "email" << "rosa.example.com" << "Enter a valid email";
        QTest::newRow("e-mail of spaces") << "email" << "   " << "Enter a valid email";
        // Spaces around the address are ignored, and a domain without a dot is accepted. The row
        // above shows that nothing but spaces is still refused.
        QTest::newRow("e-mail with spaces around") << "email" << " a@b " << "";
        QTest::newRow("blank first name") << "first" << "  " << "Enter your first name";
        QTest::newRow("blank last name") << "last" << "" << "Enter your last name";
        QTest::newRow("last name") << "last" << "Díaz" << "";
    }
    void formRules() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Whatever is not "password", "email" or "first" falls through to the last-name rule, so a
        // new rule name in the table needs its own branch here.
        const QString got = rule == u"password" ? EditMemberDialog::passwordError(text)
                            : rule == u"email"  ? EditMemberDialog::emailError(text)
                            : rule == u"first"  ? EditMemberDialog::firstNameError(text)
                                                : EditMemberDialog::lastNameError(text);
        QCOMPARE(got, message);
    }

    // The look-up waits 450 ms after the typing, never asks about the
    // account's own address, and a taken address blocks Save until it changes.
    void editorLooksUpTheEmail() {
        // The look-up keeps its normal delay here, unlike in most other tests, because the delay
        // itself is being checked.
        Host host;
        const ServerFixture::Account &rosa = m_others.at(0);
        EditMemberDialog *dialog = host.edit(rosa.userId);
        QVERIFY(dialog);
        EmailAvailability *look = dialog->availability();
        QCOMPARE(look->status(), Status::Idle);
        // Rosa's own address with spaces around it: it has to be trimmed before the comparison, or
        // it would look like a new address and start a check.
        type(dialog, QStringLiteral("memberEmail"), QStringLiteral("  ") + rosa.email + QStringLiteral(" "));
        QCOMPARE(look->status(), Status::Idle);
        // Luis's address belongs to an account. The status turns to Checking with the typing
        // itself, before any request is due.
        type(dialog, QStringLiteral("memberEmail"), m_others.at(1).email);
        QCOMPARE(look->status(), Status::Checking);
        // 250 ms is well inside the 450 ms delay, so no verdict can be there yet.
        QTest::qWait(250);
        QCOMPARE(look->status(), Status::Checking);
        QTRY_COMPARE_WITH_TIMEOUT(look->status(), Status::Taken, 5000);
        QCOMPARE(field(dialog, QStringLiteral("memberEmail"))->findChild<QWidget *>(QStringLiteral("emailMark"))->isVisibleTo(dialog),
                 true);
        // The known verdict is enough to refuse: the error stands in the field as soon as save()
        // returns, and no saving has begun.
        dialog->save();
        QCOMPARE(field(dialog, QStringLiteral("memberEmail"))->error(), QStringLiteral("This email is already registered"));
        QVERIFY(!dialog->isSaving());
        // One character less is a different address, so the old verdict must go at once and a new
        // check begin.
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("memberEmail")), Qt::Key_Backspace);
        QCOMPARE(look->status(), Status::Checking);
        type(dialog, QStringLiteral("memberEmail"), QStringLiteral("free-address@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(look->status(), Status::Available, 5000);
    }

    // Names change; another member's sign-in address does not, and the
    // refusal shows in the editor, which stays open with what was typed.
    void editorSavesNamesAndShowsRefusals() {
        Host host;
        const ServerFixture::Account &rosa = m_others.at(0);
        EditMemberDialog *dialog = host.edit(rosa.userId);
        dialog->availability()->setIntervalMs(kShortLookup);
        // The spaces around the name are trimmed on the way; "Díaz" alone is what must come back
        // from the server below.
        type(dialog, QStringLiteral("memberLastName"), QStringLiteral("  Díaz "));
        dialog->save();
        // The editor closes itself after a successful save, so the old pointer is not used again;
        // the loop below opens a new editor for each address.
        QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
        QCOMPARE(host.window.toastText(), QStringLiteral("Member updated."));
        // The new name reaches the list with a reload that may end after the editor has closed,
        // hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(host.member(rosa.userId).lastName.value_or(QString()), QStringLiteral("Díaz"), 5000);

        // Capitals alone are a change, sent, and refused for someone else's address.
        for (const QString &email : {rosa.email.toUpper(), QStringLiteral("taken-over@example.com")}) {
            // The first pass changes only capitals, the second the whole address. Both get past
            // the editor's own checks and are refused by the server.
            dialog = host.edit(rosa.userId);
            type(dialog, QStringLiteral("memberEmail"), email);
            dialog->save();
            // save() follows the typing directly, and saving must be under way when it returns.
            // This also keeps the wait on the next line from succeeding before anything was sent.
            QVERIFY(dialog->isSaving());
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSaving(), 5000);
            QCOMPARE(host.window.toastText(), QStringLiteral("Only the account's owner can change its email and password."));
            QCOMPARE(host.top(), dialog);
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("memberEmail"))->text(), email);
            // A refusal leaves the editor open, so it is closed by hand; otherwise the next pass
            // would open a second one on top of it.
            host.window.navigator()->finish(dialog);
            letLayoutsRun();
        }
        QCOMPARE(serverMember(rosa.userId).value(QStringLiteral("email")).toString(), rosa.email);
    }

    // The own account goes through the profile: a change of capitals is sent and kept.
    void ownAccountIsSaved() {
        Host host;
        EditMemberDialog *dialog = host.edit(m_admin.userId);
        QVERIFY(dialog);
        // Only the first letter changes, "rosa@" to "Rosa@" for example. This needs a sign-up
        // address that starts with a small letter, or nothing would differ.
        const QString capitals = m_admin.email.left(1).toUpper() + m_admin.email.mid(1);
        type(dialog, QStringLiteral("memberEmail"), capitals);
        dialog->save();
        QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
        QCOMPARE(host.window.toastText(), QStringLiteral("Your account was updated."));
        QCOMPARE(serverMember(m_admin.userId).value(QStringLiteral("email")).toString(), capitals);
        // Puts the old address back, since later sign-ins use m_admin.email.
        m_server->call("PATCH", QStringLiteral("/api/profile"), {{"email", m_admin.email}}, m_admin.token);
    }

    // Removal waits for "Remove"; the member then leaves the list.
    void removingAsksFirst() {
        // A sixth member made for this test alone, so the four shared ones stay in the book. The
        // addition comes before the Host, whose first load must already include them.
        const ServerFixture::Account gone = person(QStringLiteral("Temporal"), QStringLiteral("Temp"));
        m_server->addMember(m_admin.bookId, gone.userId, false);
        Host host;
        QCOMPARE(host.cards().size(), 6);
        host.screen->confirmRemove(host.member(gone.userId));
        letLayoutsRun();
        auto buttons = host.top()->findChildren<Button *>();
        Button *remove = nullptr;
        // The dialog's buttons are told apart by their text, which depends on the language set in
        // initTestCase.
        for (Button *b : buttons)
            if (b->text() == QLatin1String("Remove"))
                remove = b;
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(host.cards().size(), 5, 5000);
        // The card going away shows only the screen's side; this confirms that the server dropped
        // the member too.
        QVERIFY(serverMember(gone.userId).isEmpty());
    }

    // An address with an account takes the names and password out of the
    // form; editing it brings them back as they were. Created so, the member
    // keeps their own password.
    void addSheetFollowsTheAddress() {
        // Has an account but is not in the admin's book, which is the case where the sheet must
        // not ask for names or a password.
        const ServerFixture::Account newcomer = person(QStringLiteral("Nadia"), QStringLiteral("Nadia's book"));
        Host host;
        host.screen->addMember();
        letLayoutsRun();
        auto *sheet = qobject_cast<AddMemberSheet *>(host.top());
        QVERIFY(sheet);
        sheet->availability()->setIntervalMs(kShortLookup);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->knownPeople().has_value(), 5000);
        type(sheet, QStringLiteral("newMemberFirstName"), QStringLiteral("Typed"));
        // Too short on purpose. While the field is shown it must block Save; once hidden, the same
        // text must not stand in the way.
        type(sheet, QStringLiteral("newMemberPassword"), QStringLiteral("12345"));
        type(sheet, QStringLiteral("newMemberEmail"), newcomer.email);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->emailBelongsToSomebody(), 5000);
        QWidget *first = field(sheet, QStringLiteral("newMemberFirstName"));
        QWidget *password = field(sheet, QStringLiteral("newMemberPassword"));
        QVERIFY(!first->isVisibleTo(sheet));
        QVERIFY(!password->isVisibleTo(sheet));

        // Changing the address withdraws the verdict immediately, so the hidden fields return
        // during the new check and do not wait for its answer.
        QTest::keyClick(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberEmail")), Qt::Key_Backspace);
        QCOMPARE(sheet->availability()->status(), Status::Checking);
        QVERIFY(first->isVisibleTo(sheet));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberFirstName"))->text(), QStringLiteral("Typed"));
        // Shown again, the 5-character password is refused.
        sheet->save();
        QCOMPARE(field(sheet, QStringLiteral("newMemberPassword"))->error(), QStringLiteral("At least 6 characters"));

        type(sheet, QStringLiteral("newMemberEmail"), newcomer.email);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->emailBelongsToSomebody(), 5000);
        // The password field still holds "12345", yet the save goes through because the field is
        // out of the form again.
        sheet->save();
        QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!serverMember(newcomer.userId).isEmpty(), 5000);
        // Signing in with the password from sign-up proves that the text typed into the sheet did
        // not replace it.
        QVERIFY(!m_server->signIn(newcomer.email, newcomer.password).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(host.cards().size(), 6, 5000);
        // Takes the newcomer out so the book is back to five members for the tests that follow.
        m_server->call("DELETE", QStringLiteral("/api/members/%1").arg(newcomer.userId), {}, m_admin.token, m_admin.bookId);
    }

    // The address's status line ("Checking email…", then "Email available")
    // comes while the user is on the way to the password: the password field
    // stays where it stood, and a press there types into it.
    void addSheetStatusKeepsItsRoom() {
        Host host(QSize(1200, 800));
        host.screen->addMember();
        letLayoutsRun();
        auto *sheet = qobject_cast<AddMemberSheet *>(host.top());
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->knownPeople().has_value(), 5000);
        letLayoutsRun();
        // Keys and presses go to the window and not to a chosen widget, so focus and position
        // decide who receives them, as they would for a user.
        QWidget *window = host.window.frame();
        QWidget *password = field(sheet, QStringLiteral("newMemberPassword"));
        WindowInput::click(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberEmail")));
        // Without an @ this is not an address yet, so the place of the password field is measured
        // before any status line is shown.
        WindowInput::type(window, QStringLiteral("nadia.new"));
        letLayoutsRun();
        const QRect before = WindowInput::placeOf(password);
        // Fixed now and not measured again: it stands for a user who has already aimed when the
        // status line appears.
        const QPoint aim =
            WindowInput::placeOf(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberPassword"))).center();
        // The @ alone is enough to start the check, so the first status line comes in the middle
        // of typing.
        WindowInput::type(window, QStringLiteral("@"));
        QCOMPARE(sheet->availability()->status(), Status::Checking);
        letLayoutsRun();
        QCOMPARE(WindowInput::placeOf(password), before);
        WindowInput::type(window, QStringLiteral("example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet->availability()->status(), Status::Available, 5000);
        letLayoutsRun();
        QCOMPARE(WindowInput::placeOf(password), before);
        // Had the status line pushed the form down, this press would miss the password field and
        // the text would land elsewhere.
        WindowInput::clickAt(window, aim);
        WindowInput::type(window, QStringLiteral("secret-1"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberPassword"))->text(), QStringLiteral("secret-1"));
    }

    // Someone from another of the admin's books is added in one choice; a
    // second choice while the first runs does nothing.
    void importingAKnownPerson() {
        const ServerFixture::Account friendly = person(QStringLiteral("Inés"), QStringLiteral("Shared"));
        // A second book of the admin's with Inés in it is what makes her a known person who is not
        // yet in the active book.
        const qint64 shared = m_server->createBook(m_admin.token, QStringLiteral("Shared too"));
        m_server->addMember(shared, friendly.userId, false);
        Host host;
        host.screen->addMember();
        letLayoutsRun();
        auto *sheet = qobject_cast<AddMemberSheet *>(host.top());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->knownPeople().has_value(), 5000);
        // Exactly one: the members of the active book are not offered. The count also means that
        // no earlier test may leave another person in one of the admin's other books.
        QCOMPARE(sheet->knownPeople()->size(), 1);
        const KnownPerson ines = sheet->knownPeople()->first();
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("knownAdd_%1").arg(ines.id)));
        // The second argument makes the person an admin, as the server's isAdmin shows below.
        sheet->importPerson(ines, true);
        // A copy with Rosa's id, so the second call differs from the one still running in both
        // person and role.
        KnownPerson other = ines;
        other.id = m_others.at(0).userId;
        sheet->importPerson(other, false);  // ignored: one import at a time
        QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
        QCOMPARE(host.window.toastText(), QStringLiteral("Inés Quispe added to the issue to track"));
        QCOMPARE(serverMember(ines.id).value(QStringLiteral("isAdmin")).toBool(), true);
        QCOMPARE(serverMember(m_others.at(0).userId).value(QStringLiteral("isAdmin")).toBool(), false);
        m_server->call("DELETE", QStringLiteral("/api/members/%1").arg(ines.id), {}, m_admin.token, m_admin.bookId);
    }

    // Against a scripted server: nothing changed sends no PATCH yet reports
    // and reloads; a look-up answer for an address no longer typed is
    // dropped; without a user id every row can be removed.
    void scriptedEditsAndLookUps() {
        ScriptServer script;
        // Five members again, three of them without any name. Bea, id 2, has both names and is the
        // one edited below, so nothing but her address needs to change.
        const std::string members =
            R"({"items":[{"id":1,"email":"a@x.com","firstName":"Ana","isAdmin":true},)"
            R"({"id":2,"email":"b@x.com","firstName":"Bea","lastName":"Ruiz"},)"
            R"({"id":3,"email":"c@x.com"},{"id":4,"email":"d@x.com"},{"id":5,"email":"e@x.com"}]})";
        script.on("GET", "/api/members", ScriptServer::reply(200, members));
        script.on("PATCH", "/api/members/2", ScriptServer::reply(200, R"({"id":2,"email":"B@x.com"})"));
        // Keeps the look-up's answer back until release(), so the test decides what is in the
        // field when it arrives.
        const auto lookUp = script.hold();
        script.on("GET", "/api/email/available",
                  ScriptServer::held(lookUp, ScriptServer::reply(200, R"({"available":false})")));
        QVERIFY(script.start());
        // Logged out, the session has no user id to match against the rows. That is why all five
        // can be removed and none is marked as the user's own.
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            // The inner block destroys the screen before the address is switched back, so no
            // screen made for the script goes on to ask the fixture.
            Host host;
            QCOMPARE(host.cards().size(), 5);
            for (const Member &m : host.screen->members())
                QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("memberRemove_%1").arg(m.id)));
            QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("memberYou")));

            // Drops the request of the first load, so the count below covers only what the save
            // causes.
            script.clearSeen();
            EditMemberDialog *dialog = host.edit(2);
            dialog->availability()->setIntervalMs(kShortLookup);
            dialog->save();
            QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
            QCOMPARE(host.window.toastText(), QStringLiteral("Member updated."));
            // The single request is the GET that reloads the list; a PATCH would either raise the
            // count or be the last one seen.
            QTRY_COMPARE_WITH_TIMEOUT(script.count(), 1, 5000);
            QCOMPARE(script.last().method, QByteArray("GET"));

            dialog = host.edit(2);
            dialog->availability()->setIntervalMs(kShortLookup);
            type(dialog, QStringLiteral("memberEmail"), QStringLiteral("other@x.com"));
            QTRY_VERIFY_WITH_TIMEOUT(script.count() > 0 && script.last().path == "/api/email/available", 5000);
            // The answer is on its way; the field goes back to the member's own address.
            type(dialog, QStringLiteral("memberEmail"), QStringLiteral("b@x.com"));
            lookUp->release();
            // Waits until the answer has been read; checked earlier, Idle would prove nothing, as
            // the late answer could still change it.
            QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
            QCOMPARE(dialog->availability()->status(), Status::Idle);
            // The request names the member being edited, so that the server can leave their own
            // account out of the search.
            QCOMPARE(script.last().param("exceptUserId"), QStringLiteral("2"));

            type(dialog, QStringLiteral("memberEmail"), QStringLiteral("B@x.com"));
            // Cleared after the typing and before the save, so that the requests looked at below
            // start from here.
            script.clearSeen();
            dialog->save();
            QTRY_VERIFY_WITH_TIMEOUT(host.top() == host.screen, 5000);
            // The look-up of the new capitals may still be on its way; only the PATCH counts here.
            QList<QByteArray> patches;
            for (const ScriptServer::Seen &seen : script.seen())
                if (seen.method == "PATCH")
                    patches << seen.body;
            QCOMPARE(patches.size(), 1);
            // The whole body is compared: the unchanged names must not be sent along with the
            // address.
            QCOMPARE(QJsonDocument::fromJson(patches.first()).object(), (QJsonObject{{"email", "B@x.com"}}));
        }
        // The address goes back first, because signInAdmin() then talks to whichever server is
        // set.
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        signInAdmin();
    }

    // A long team shows its first members' cards while the rest is on its
    // way, the footer saying more comes; then the whole team's, paged.
    void longTeamShowsItsFirstCards() {
        constexpr int kCount = 600;
        std::string text = R"({"items":[)";
        for (int i = 1; i <= kCount; ++i)
            text += QStringLiteral(R"(%1{"id":%2,"email":"m%2@x.com","firstName":"Miembro %2","isAdmin":false})")
                        .arg(i > 1 ? QStringLiteral(",") : QString())
                        .arg(i)
                        .toStdString();
        text += "]}";
        ScriptServer script;
        const auto rest = script.hold();
        // The first third of the text is sent at once and the remainder on release(). At some 70
        // bytes an entry that is roughly 14,000 bytes, enough for many whole members.
        script.on("GET", "/api/members", ScriptServer::heldReply(text, text.size() / 3, rest));
        QVERIFY(script.start());
        // A static setting that outlives this test, so it is set back to kHeadFrom at the end.
        // 1024 is far below the part sent first.
        ApiService::setHeadFromForTests(1024);
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            // Not Host, whose constructor waits for the end of loading; that cannot come while the
            // remainder is held back.
            ScreenHost<MembersScreen> host(new MembersScreen(AppSession::api(), AppSession::session()));
            QSignalSpy shown(host.screen, &MembersScreen::cardsShown);
            // Runs the event loop, in which the first part arrives, until the signal comes or five
            // seconds pass.
            QVERIFY(shown.wait(5000));
            letLayoutsRun();
            // Cards are there while the screen still counts as loading; both must hold before the
            // remainder is released.
            QVERIFY(host.screen->isLoading());
            QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("member_1")));
            // Loading more, with no count yet.
            const auto footerCount = [&host] {
                auto *footer = host.screen->findChild<QWidget *>(QStringLiteral("membersFooter"));
                auto *count = footer ? footer->findChild<TextLabel *>(QStringLiteral("showMoreCount")) : nullptr;
                // A footer or count that is missing or hidden gives the same empty string as an
                // empty label.
                return footer && footer->isVisibleTo(host.screen) && count && count->isVisibleTo(host.screen)
                           ? count->text()
                           : QString();
            };
            // Since footerCount() cannot tell a missing footer from one without a count, the
            // footer's presence is checked on its own.
            QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("membersFooter")));
            QCOMPARE(footerCount(), QString());
            rest->release();
            host.waitLoaded();
            QCOMPARE(host.screen->members().size(), kCount);
            // The total covers the whole team, while the footer still being shown means that not
            // all cards are out yet. The text must end in " of 600".
            QVERIFY2(footerCount().endsWith(QStringLiteral(" of %1").arg(kCount)), qPrintable(footerCount()));
        }
        ApiService::setHeadFromForTests(ApiService::kHeadFrom);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        signInAdmin();
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(MembersTest)
#include "tst_members.moc"
