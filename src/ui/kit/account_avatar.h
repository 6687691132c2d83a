#pragma once

#include "ui/kit/initials_tile.h"

#include <optional>

class RemoteImage;

// The user's round picture, or the first letter of their name on the
// palette's tint while the picture loads, when it fails, or when there is none.
class AccountAvatar : public InitialsTile {
    Q_OBJECT
public:
    AccountAvatar(const std::optional<QString> &photoPath, const QString &name, int size = 40, QWidget *parent = nullptr);

    // The first user-perceived character of the trimmed name, upper-cased;
    // "?" for an empty name.
    static QString initialOf(const QString &name);
    // The name the user is greeted by and drawn from: the display name, else
    // the e-mail's part before its first "@", else the whole e-mail, else empty.
    static QString greetingName(const std::optional<QString> &displayName, const std::optional<QString> &email);

    QString initial() const { return text(); }
    RemoteImage *photo() const { return m_photo; }

private:
    RemoteImage *m_photo = nullptr;
};
