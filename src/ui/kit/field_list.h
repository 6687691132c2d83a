#pragma once

class QWidget;

// A list that belongs to a text field but stands outside it (its
// suggestions): a press on the list leaves the keyboard focus in the field.
// Without it the press hands the focus to the first widget up the list's
// parents that takes a click's focus (the page's scroll area), the field
// reads that as the user leaving and puts its list away before the click
// lands on a row. So the field's losing the focus means only that the user
// went elsewhere, and Up, Down and Enter keep reaching it after a click.
// The list's rows must not take the focus themselves.
void tieListToField(QWidget *list, QWidget *field);
