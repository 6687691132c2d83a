#pragma once

#include <QString>

struct Conversation;

// The words shown under a thread's title for the status word the server
// sends with it ("pending", "confirmed", "delivered", "cancelled"), in the
// screen's language; any other word is shown as it came, trimmed. The
// comparison is exact, case included.
QString conversationSubtitle(const Conversation &conversation);
