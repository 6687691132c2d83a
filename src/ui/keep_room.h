#pragma once

class QWidget;

// A line that comes and goes keeps its room while hidden, so the fields
// around it never move under the pointer.
void keepRoomWhenHidden(QWidget *widget);
