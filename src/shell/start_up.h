#pragma once

#include <QString>

#include <functional>

class ApiService;
class AppLock;
class Outbox;

// The app's start, in its fixed order, before anything is drawn:
//   1. the stored session and its book's palette (a refresh of the user starts in the background);
//   2. the app-lock switch (an enabled lock starts locked);
//   3. the language of the session;
//   4. the offline outbox, then a flush that nobody waits for;
//   5. the assistant's status for a restored session, not waited for;
// then `ready` runs, and the caller shows the root view.
namespace StartUp {

struct Services {
    ApiService &api;
    AppLock &lock;
    Outbox &outbox;
};

// trace, when given, hears the name of each step as it runs ("session",
// "lock", "language", "outbox", "flush", "assistant", "ready").
void run(const Services &services, std::function<void()> ready, std::function<void(const QString &step)> trace = {});

// Keeps the rest of the app following the session for the whole run: the
// theme follows the active book's palette, the language follows the
// session's, the assistant's status is asked again whenever a session starts
// or the active book changes, the lock ends with a sign-out, the outbox
// flushes whenever the app comes back to the foreground, and while offline
// the backend is asked again on a back-off until it answers. run() calls it.
void followSession(const Services &services);

// "en" or "es"; any other stored code falls back to Spanish.
QString supportedLanguage(const QString &code);

} // namespace StartUp
