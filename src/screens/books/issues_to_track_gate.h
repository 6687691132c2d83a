#pragma once

#include "shell/lock_gate.h"

// The signed-in root: the book chooser behind the app lock.
class IssuesToTrackGate : public LockGate {
    Q_OBJECT
public:
    explicit IssuesToTrackGate(QWidget *parent = nullptr);
};
