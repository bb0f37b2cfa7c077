#pragma once

// How a file says its picture's numbers turn into colours: the code points the file's colour
// description and the stream's own signalling share (ISO/IEC 23091-2; FFmpeg's and the mp4
// `colr` box's numbering alike). 2 is "not said".

struct PictureColour {
    static constexpr int unspecified = 2;
    int matrix = unspecified;    // 1 BT.709, 5 and 6 BT.601, 9 and 10 BT.2020, ...
    int primaries = unspecified; // 1 BT.709, 5 and 6 BT.601, 9 BT.2020, ...
    int transfer = unspecified;  // 1 BT.709, 16 PQ, 18 HLG, ...
    bool fullRange = false;      // 0-255 rather than 16-235 (16-240 for colour)
    bool operator==(const PictureColour&) const = default;
};

// The matrix a picture is converted with: the file's own, else BT.709 above standard
// definition's 576 lines and BT.601 up to it, as the engine's OpenGL output guesses.
enum class ColourMatrix { bt601, bt709, bt2020 };
ColourMatrix colourMatrixFor(const PictureColour& colour, int pictureHeight);
