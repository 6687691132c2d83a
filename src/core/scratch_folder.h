#pragma once

#include <QString>

// The app's folder for short-lived files: copies of picked pictures and the
// pictures the style sheet names. It is owner-only and inside the app's own
// data folder, never the shared system temp folder, and nothing in it
// outlives a run: the first use in a run empties what an earlier run left
// (a killed run cannot clean up after itself), and main empties it on the
// way out. Used from the UI thread only.
namespace ScratchFolder {

// The folder, made (owner-only) when needed; empty when it cannot be made.
QString path();

// Removes everything in the folder, keeping the folder.
void clear();

// Makes a file written into the folder owner-only; false when it cannot.
bool restrict(const QString &filePath);

// Tests only: uses `folder` instead of the app's own (empty: back to the
// app's own); the first path() of each folder empties it, as at a start.
void setLocationForTests(const QString &folder);

} // namespace ScratchFolder
