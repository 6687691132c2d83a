#pragma once

#include "ui/theme.h"

#include <QString>

#include <optional>

class ElidedText;
class QVBoxLayout;
class QWidget;
class TextField;
class TextLabel;

// The pieces every section of the quote builder is made of.
namespace budget_form {

// A white card added to into, with a dot of accent before its title and a
// caption under it (each only when asked for); column holds its contents.
QWidget *panel(QWidget *parent, QVBoxLayout *into, ColorRole accent, TextLabel **title, TextLabel **caption,
               QVBoxLayout **column);
// A grey label over a control, with an optional action at its right.
QWidget *labelled(QWidget *parent, ElidedText **label, QWidget *control, QWidget *action = nullptr);
// A compact field named name, with a leading icon unless icon is empty.
TextField *field(QWidget *parent, const QString &name, const QString &icon);
// A field's text as the quote stores it: trimmed, and none when blank.
std::optional<QString> textOrNone(const QString &text);

} // namespace budget_form
