#pragma once

// SQL text compared by what it says rather than by how it is laid out.

#include <QString>
#include <QStringView>

namespace platform {

// The statement's tokens, one blank between each: spaces and comments dropped, keywords and
// bare names in ASCII lower case (the database library reads them without letter case),
// quoted strings and names exactly as written. Two texts that differ only in layout give the
// same result.
QString sqlTokens(QStringView sql);

} // namespace platform
