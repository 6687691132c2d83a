#pragma once

#include "platform/haptics.h"

#include <QList>

// Records the haptics asked for while it lives, in order.
struct HapticsRecorder {
    QList<Haptics::Kind> kinds;
    HapticsRecorder() {
        Haptics::setSink([this](Haptics::Kind kind) { kinds.append(kind); });
    }
    ~HapticsRecorder() { Haptics::setSink({}); }
    HapticsRecorder(const HapticsRecorder &) = delete;
    HapticsRecorder &operator=(const HapticsRecorder &) = delete;
};
