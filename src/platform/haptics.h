#pragma once

#include <functional>

// Haptic feedback: a selection click on each accepted stepper click, a light
// tap when a form fails its checks, a medium one when the scanner accepts a
// code, a heavy one when a save or action fails. A desktop has no vibration
// motor, so they do nothing here; screens still ask for them where a phone
// would buzz, and tests listen through a sink.
namespace Haptics {

enum class Kind { SelectionClick, Light, Medium, Heavy };

void selectionClick();
void light();
void medium();
void heavy();

// Tests: who hears each request; empty restores silence.
using Sink = std::function<void(Kind kind)>;
void setSink(Sink sink);

} // namespace Haptics
