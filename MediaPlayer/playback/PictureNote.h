#pragma once

// How the track note is set at a picture's top left: a fourteenth of the picture's height, made
// smaller for a note wider than the picture, down to a size still read easily, and then cut
// short with an ellipsis.

#include <QRect>
#include <QString>

struct NoteLayout {
    int pixelSize = 0; // of the default font, in the picture's pixels
    int margin = 0;    // from the picture's left and top edges
    QString shown;     // the note's text, cut short where it has to be
};

// ratio: the picture's pixels per logical pixel of the screen it is shown on.
NoteLayout layOutNote(const QRect& picture, qreal ratio, const QString& text);
