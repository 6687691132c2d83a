#pragma once

#include "api/result.h"
#include "api/team_api.h"
#include "models/team.h"
#include "screens/account/edit_member_dialog.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ApiService;
class Session;
class TextLabel;

// The members of the active book, in the order the server gives, one or two
// cards a row: each with its initial, names, e-mail and role, and the actions
// to edit the member (or one's own account) and to remove them. "Add member"
// opens the sheet that adds people. Every change is followed by a reload
// behind the spinner. Closes with nothing.
class MembersScreen : public ListPage {
    Q_OBJECT
public:
    MembersScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen's account menu opens it: pushed as a page.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // Cards per row for a screen of that width: two from 600 on.
    static int columnsFor(int width);
    // What the editor's values change of the member, compared exactly
    // (capitals count); an empty password changes nothing. None: nothing to send.
    static std::optional<MemberChanges> changesFor(const Member &member, const MemberEditValues &values);

    QList<Member> members() const { return m_members; }
    // What the cards show: the first members while only they are in, else the team.
    const QList<Member> &listed() const { return m_first ? *m_first : m_members; }
    // Quiet keeps the list on view while it loads (pull to refresh, F5).
    void load(bool quiet = false);
    // The editor for that member; for the user's own row, their account.
    void editMember(const Member &member);
    // Asks first; only an explicit "Remove" removes.
    void confirmRemove(const Member &member);
    void addMember();

signals:
    // The first cards are on view: the first members of a long team, or the whole.
    void cardsShown();
    // A load's answer was applied (success or failure).
    void loaded();

protected:
    int cardCount() const override { return int(listed().size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;

private:
    void retranslate();
    bool isOwn(const Member &member) const;
    void remove(const Member &member);
    void showFirst(QList<Member> first);

    ApiService &m_api;
    Session &m_session;
    QList<Member> m_members;
    std::optional<QList<Member>> m_first;
    CallHandle m_load;
    CallHandle m_remove;

    TextLabel *m_bookName = nullptr;
};
