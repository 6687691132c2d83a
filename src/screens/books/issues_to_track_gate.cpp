#include "screens/books/issues_to_track_gate.h"

#include "screens/books/issues_to_track_screen.h"

IssuesToTrackGate::IssuesToTrackGate(QWidget *parent)
    : LockGate(new IssuesToTrackScreen, AppLock::instance(), parent) {
    setObjectName(QStringLiteral("issuesToTrackGate"));
}
