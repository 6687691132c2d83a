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

    QString initial() const { return text(); }
    RemoteImage *photo() const { return m_photo; }

private:
    RemoteImage *m_photo = nullptr;
};
