#pragma once

class QWidget;

// Scrolls every scroll area that holds w until w shows whole; nothing moves
// when it shows whole already. The layouts settle first: what changed since
// the last pass of events takes its place only as their pending requests run.
// A widget just added to a shown parent shows only after the event that added
// it: call this from a queued call.
void scrollIntoView(QWidget *w);
