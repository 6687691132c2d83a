#pragma once

#include "ui/kit/initials_tile.h"

#include <optional>

// The square at the head of a team card: one white capital on the active
// palette's gradient, the same for a member and for a person to import.
class TeamTile : public InitialsTile {
    Q_OBJECT
public:
    TeamTile(const std::optional<QString> &displayName, const QString &email, int side, QWidget *parent = nullptr);

    // The first character of the display name, else of the e-mail, upper-cased;
    // "?" when both are empty. A character is what a reader sees as one, so an
    // accent or an emoji is never cut in half.
    static QString letterFor(const std::optional<QString> &displayName, const QString &email);

    QString letter() const { return text(); }
};
