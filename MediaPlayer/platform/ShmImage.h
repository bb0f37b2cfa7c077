#pragma once

// An image in memory shared with the X server (MIT-SHM), put on a window without the pixels
// passing through the X connection. It has an X connection of its own, so it can be used
// from a thread other than the GUI's; one thread at a time.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>

struct xcb_connection_t;

namespace platform {

class ShmImage {
public:
    ShmImage() = default;
    ~ShmImage();
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    // Connects to the display; false where the server has no shared memory for this client
    // (a remote display) or keeps its pixels in another layout than 32-bit RGB.
    bool open();
    bool isOpen() const { return connection != nullptr; }
    // An image of the size in shared memory (its pixels kept while the size stays), or a
    // null image when none could be made.
    QImage& image(QSize size);
    // The image as it is now.
    const QImage& current() const { return pixels; }
    // Puts the image on the window with its top left at `at` and returns once the server has
    // taken the pixels, so the image can be written again; false when the window is gone.
    bool put(std::uint32_t window, QPoint at);

private:
    void release();

    xcb_connection_t* connection = nullptr;
    std::uint32_t context = 0; // the graphics context
    std::uint32_t segment = 0; // the server's name for the shared memory
    std::uint8_t depth = 0;
    void* memory = nullptr;
    QImage pixels;
};

} // namespace platform
