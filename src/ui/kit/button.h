#pragma once

#include "ui/theme.h"

#include <QPushButton>

#include <optional>

class QTimer;

// The app's buttons. Primary, gradient and danger are filled, full width and
// 54 high; outline is the quiet full-width one; text and link sit inline;
// chip is a checkable pill; tonal is a text button on a light tint; row is a
// flat, left-aligned list row that holds its own content and tints under the
// mouse. A primary or tonal button takes any colour role (setRole): filled
// with it, or its text on a soft wash of it; a row in a role lies on a soft
// wash of it, deeper under the mouse, and an outlined row is white with the
// divider's border; a text or link button writes in the role, and a chosen
// chip in a role shows it on a soft wash of it (a filter's own colour). A row
// is as large as the layout it holds.
//
//   auto *approve = new Button(tr2("Aprobar", "Approve"), Button::Kind::Tonal, this);
//   approve->setRole(ColorRole::Income);
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Primary, Gradient, Danger, Outline, Text, Chip, Link, Tonal, Row };
    // The colour of a primary button when the brand's would say the wrong
    // thing: the entry side's green or red (saving an income or an expense),
    // green for a move that brings something back, amber for one that gives
    // up on it.
    enum class Tone { Brand, Income, Expense, Warning };

    explicit Button(const QString &text = {}, Kind kind = Kind::Primary, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // An action of its form, dialog or page (any kind but a list's row, a
    // chip, a link, or a small action inside a list row): a snack bar keeps
    // clear of it while it shows.
    bool isAction() const;
    // A Material icon before the caption, or after it with trailing = true.
    void setIconName(const QString &name, bool trailing = false);
    void setCompact(bool compact);
    // A small button, kSmallButtonHeight high in small type: an action inside
    // a list row (a shop item's Add).
    void setSmall(bool small);
    // A text button in the danger colour (discard, remove).
    void setDestructive(bool destructive);
    // A row with the divider's border on white.
    void setOutlined(bool outlined);
    void setTone(Tone tone);
    // The colour of a primary (its fill), tonal (its text and wash), outline
    // (its text) or row button (its wash); none: the brand's look.
    void setRole(std::optional<ColorRole> role);
    std::optional<ColorRole> role() const { return m_role; }
    // While busy the caption gives way to a spinner and clicks are ignored,
    // which guards an action against a second tap.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setCaption(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshIcon();
    void repolish();
    QColor foreground() const;

    Kind m_kind;
    std::optional<ColorRole> m_role;
    QString m_iconName;
    QString m_caption;
    bool m_busy = false;
    QTimer *m_busyTimer = nullptr;
};
