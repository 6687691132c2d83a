#pragma once

class QWidget;

// A line that comes and goes keeps its room while hidden, so the fields
// around it never move under the pointer; keep false gives the room back.
void keepRoomWhenHidden(QWidget *widget, bool keep = true);
