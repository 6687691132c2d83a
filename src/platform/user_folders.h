#pragma once

#include <QString>

// Where file dialogs open: the user's own folders as the desktop names them
// (XDG user directories), or the home folder where one is not set up.
namespace UserFolders {

QString pictures();
QString documents();

} // namespace UserFolders
