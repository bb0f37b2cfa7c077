#pragma once

// An image in memory shared with the X server (MIT-SHM), put on a window without the pixels
// passing through the X connection. It has an X connection of its own, so it can be used
// from a thread other than the GUI's; one thread at a time.
//
// A server can list the extension and still refuse this client's memory (a connection over
// TCP, a server in another IPC namespace), so open() hands the server a small segment and
// has it write there before counting on shared memory.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

namespace platform {

class ShmImage {
public:
    // How the memory reaches the server.
    enum class Sharing {
        none,
        systemV, // by a System V id, which the server attaches itself
        fd,      // by a descriptor sent over the connection's unix socket (MIT-SHM 1.2)
    };
    enum class Put {
        shown,
        noWindow, // the window is gone (or none was given)
        failed,   // the server took no pixels from the shared memory
    };

    ShmImage() = default;
    ~ShmImage();
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    // Connects to the display and tries a segment with the server, by descriptor where the
    // connection can carry one, else by id. False, with no connection kept, where neither
    // worked or the server keeps its pixels in another layout than 32-bit RGB.
    bool open();
    bool isOpen() const { return connection != nullptr; }
    Sharing sharing() const { return how; }
    // Ends the connection and the memory; isOpen() is false after it.
    void close();
    // An image of the size in shared memory (its pixels kept while the size stays), or a
    // null image when none could be made or the server did not attach it.
    QImage& image(QSize size);
    // The image as it is now.
    const QImage& current() const { return pixels; }
    // Puts the image on the window with its top left at `at` and returns once the server has
    // taken the pixels, so the image can be written again.
    Put put(std::uint32_t window, QPoint at);

private:
    // A segment of `bytes` attached on the server's side as `segment`; null when it failed.
    void* attach(std::size_t bytes);
    void release();

    xcb_connection_t* connection = nullptr;
    Sharing how = Sharing::none;
    std::uint32_t context = 0; // the graphics context
    std::uint32_t segment = 0; // the server's name for the shared memory
    std::uint8_t depth = 0;
    void* memory = nullptr; // ours to unmap (fd) or detach (System V)
    std::size_t mapped = 0;
    QImage pixels;
};

} // namespace platform
