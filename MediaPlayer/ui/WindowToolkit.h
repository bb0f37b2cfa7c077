#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <map>

class QBrush;
class QFont;
class QImage;
class QPainter;
class QPoint;
class QRect;
class QSize;
class QWidget;

// The credit line's text, which also sizes its control.
inline constexpr const char* creditText = "Powered by Ostrela";
// The window class of hyperlink controls.
inline constexpr const char* hyperlinkClassName = "HYPERLINK";
// The text colour of every hyperlink: light grey.
inline constexpr QRgb hyperlinkColor = 0xFFC0C0C0;

// Text colour and web address of each hyperlink control. An entry goes when its control
// is destroyed, so a later window at the same address is never taken for a link.
extern std::map<const QWidget*, QRgb> linkColors;
extern std::map<const QWidget*, QString> linkUrls;

// Registers the hyperlink class: static text with the hand cursor.
void initWindowToolkit();
// Unregisters the class and forgets every link.
void shutdownWindowToolkit();

// Creates the credit line as a hyperlink at (0, 0) of parent, sized to its text in font
// (the default GUI font when null); null when the control cannot be made.
QWidget* createCreditLink(const QFont* font, QWidget* parent);
// Colours a hyperlink about to paint: transparent background, its own text colour, and
// no background brush. Null, and the painter left alone, for a control that is no link.
const QBrush* hyperlinkCtlColor(const QWidget* control, QPainter* dc);
// Opens the link's address in the desktop's browser; false when the control is no link.
bool openHyperlink(const QWidget* control);

// Centres a window in its parent, or in the primary screen's work area when it has none.
void centerWindow(QWidget* window);
// Where a frame of the given size goes to be centred in the area, kept within the area's
// own edges (its left and top edges win when the frame is larger than the area).
QPoint centeredIn(const QRect& area, const QSize& size);
// Resizes a window so that its client area gets the wanted size.
void setClientSize(QWidget* window, int width, int height);

// Decodes a PNG resource's bytes into a new image owned by the caller; null for no bytes.
// Bytes that do not decode still give an image, a null one that draws nothing.
QImage* loadPngResource(const QByteArray& bytes);
