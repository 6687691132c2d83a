#include "screens/books/account_avatar.h"

#include "screens/books/book_query.h"
#include "ui/remote_image.h"

AccountAvatar::AccountAvatar(const std::optional<QString> &photoPath, const QString &name, int size, QWidget *parent)
    : InitialsTile(name, size, parent) {
    setObjectName(QStringLiteral("accountAvatar"));
    setText(BookQuery::initial(name));
    setRole(ColorRole::Primary);
    setRound(true);
    if (photoPath && !photoPath->isEmpty()) {
        // Drawn over the initial: nothing while it loads, and the initial
        // stays in view when the picture cannot be fetched.
        m_photo = new RemoteImage(*photoPath, {double(size), double(size), std::nullopt}, nullptr, this);
        m_photo->setCornerRadius(size / 2.0);
        m_photo->setGeometry(0, 0, size, size);
        m_photo->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}
