#pragma once

// Drawing with QPainter (a document, a picture with words on it) goes through
// Qt's font database, which is shared by the whole process and not safe to
// use from two request threads at once; and only a GUI application has one.

#include <QString>

#include <mutex>

namespace standin {

struct Voice;

// Held while anything is drawn: one drawing at a time in the whole server.
[[nodiscard]] std::unique_lock<std::mutex> drawingLock();

// The server can draw words (it runs as a QGuiApplication).
bool canDrawText();

// 503 with code, said in tr's language, when the server cannot draw documents.
void requireDrawing(const Voice &tr, const QString &code);

} // namespace standin
