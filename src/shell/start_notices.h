#pragma once

#include "api/config.h"

#include <QString>

class Preferences;

// What the app tells the user about its own set-up at start: a backend
// address it refuses, and a preferences store it could not keep.
namespace StartNotices {

// The sentence for a refused backend address, in "es" or "en". The address
// is shown as given, without any user name or password it carried.
QString backendRefusal(const config::BackendChoice &choice, const QString &language);

// Prints the refusal (in English) on stderr and, when the app has a real
// display, shows it in a message box in `language`. Returns the exit code.
int refuseBackend(const config::BackendChoice &choice, const QString &language);

// The title and message about the store's health in the current language;
// an empty title when all is well.
struct StoreNotice {
    QString title;
    QString message;
};
StoreNotice storeNotice(const Preferences &prefs);

// Shows the store notice over the app once per run, when there is one.
void showStoreNotice(const Preferences &prefs);

} // namespace StartNotices
