#pragma once

class QUrl;

// Two addresses of the same origin: scheme and host alike whatever their
// case, and the same port once the scheme's default is filled in. Headers
// that carry the session go only to the backend's own origin.
bool sameOrigin(const QUrl &a, const QUrl &b);
