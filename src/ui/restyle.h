#pragma once

class QWidget;

// Applies the style sheet to a widget again after a property its rules
// select on has changed. A widget not yet polished takes the sheet once, as
// it is first shown: a card's buttons, made with their kind, tone and size
// one setting at a time, are then styled once rather than once a setting.
void restyle(QWidget *widget);
