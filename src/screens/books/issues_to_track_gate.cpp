/*
 * Builds the book chooser without a parent, even while locked, and hands it to the lock gate base.
 */
#include "screens/books/issues_to_track_gate.h"

#include "screens/books/issues_to_track_screen.h"

IssuesToTrackGate::IssuesToTrackGate(ApiService &api, Session &session, QWidget *parent)
    : LockGate(new IssuesToTrackScreen(api, session), session, AppLock::instance(), parent) {
    setObjectName(QStringLiteral("issuesToTrackGate"));
}
