#include "playback/PictureColour.h"

ColourMatrix colourMatrixFor(const PictureColour& colour, int pictureHeight) {
    switch (colour.matrix) {
    case 1:
        return ColourMatrix::bt709;
    case 4: // FCC and SMPTE 240M are near enough to BT.601 and BT.709 for 8-bit pictures
    case 5:
    case 6:
        return ColourMatrix::bt601;
    case 7:
        return ColourMatrix::bt709;
    case 9:
    case 10:
        return ColourMatrix::bt2020;
    default:
        return pictureHeight > 576 ? ColourMatrix::bt709 : ColourMatrix::bt601;
    }
}
