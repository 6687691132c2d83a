#pragma once

class QWidget;

// Cross-fades what a widget shows into what it shows next (a total that
// changes under the reader's eye). Called just before the change: a picture
// of the widget's face as it is lies over it and fades out over durationMs,
// so the old face gives way to the new one. Nothing happens while motion is
// off or the widget is hidden. A second change during a fade starts from the
// face as it is at that moment. The picture is the widget's child named
// "crossFade" while it lasts; it lets the mouse through.
namespace CrossFade {
void before(QWidget *widget, int durationMs);
} // namespace CrossFade
