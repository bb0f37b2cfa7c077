#pragma once

// Names a file gives its tracks and chapters, as the player shows them: a file may hold any
// characters, and its names end up in menus, in the note on the picture and in what screen
// readers say.

#include <QString>

// Longest name shown, in characters; a longer one is cut with an ellipsis, so a menu item
// keeps room for what follows the name.
inline constexpr int maxShownNameLength = 48;

// The name with control, line and paragraph separator and bidirectional formatting characters
// made spaces, white space folded, and cut to maxShownNameLength. Empty when nothing is left.
QString shownName(const QString& fromFile);

// The name set apart from the text it is put in (a first-strong isolate): a right-to-left name
// keeps its own direction without pulling the brackets and numbers after it into it.
QString isolated(const QString& name);
