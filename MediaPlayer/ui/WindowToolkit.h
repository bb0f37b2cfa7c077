#pragma once

#include <QByteArray>

class QImage;
class QWidget;

// Centres a window in its parent, or in the primary screen's work area when it has none.
void centerWindow(QWidget* window);
// Resizes a window so that its client area gets the wanted size.
void setClientSize(QWidget* window, int width, int height);

// Decodes a PNG resource's bytes into a new image owned by the caller; null for no bytes.
// Bytes that do not decode still give an image, a null one that draws nothing.
QImage* loadPngResource(const QByteArray& bytes);
