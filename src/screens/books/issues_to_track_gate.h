#pragma once

#include "shell/lock_gate.h"

class ApiService;
class Session;

// The signed-in root: the book chooser behind the app lock.
class IssuesToTrackGate : public LockGate {
    Q_OBJECT
public:
    IssuesToTrackGate(ApiService &api, Session &session, QWidget *parent = nullptr);
};
