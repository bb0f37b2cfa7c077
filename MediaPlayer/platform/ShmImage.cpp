#include "platform/ShmImage.h"

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Descriptors travel only over a unix socket; on any other, xcb ends the whole connection
// when it cannot send one.
bool onUnixSocket(xcb_connection_t* c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address),
                         &length) == 0 &&
           address.ss_family == AF_UNIX;
}

} // namespace

ShmImage::~ShmImage() {
    close();
}

bool ShmImage::open() {
    if (connection != nullptr)
        return true;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (c == nullptr || xcb_connection_has_error(c) != 0) {
        if (c != nullptr)
            xcb_disconnect(c);
        return false;
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (version == nullptr) {
        xcb_disconnect(c);
        return false;
    }
    const bool takesFds =
        version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    std::free(version);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    // The windows' pixels as QImage's RGB32 holds them: 24 bits of colour in 32-bit words.
    bool rgb32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            rgb32 = f.data->bits_per_pixel == 32 && screen->root_depth == 24;
    if (!rgb32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        xcb_disconnect(c);
        return false;
    }
    connection = c;
    context = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, context, screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    depth = screen->root_depth;

    // The server writes a pixel into a small segment and this end reads it back: an attach
    // the server accepts could still be of other memory than ours (a segment of the same id
    // on another host).
    const std::uint32_t probe = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, probe, screen->root, 1, 1);
    static constexpr std::uint32_t mark = 0x00a5c3e1;
    xcb_change_gc(c, context, XCB_GC_FOREGROUND, &mark);
    const xcb_rectangle_t pixel{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, probe, context, 1, &pixel);
    const auto works = [this, c, probe] {
        auto* at = static_cast<std::uint32_t*>(attach(16));
        if (at == nullptr)
            return false;
        *at = 0;
        xcb_shm_get_image_reply_t* got = xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, probe, 0, 0, 1, 1, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            nullptr);
        const bool same = got != nullptr && (*at & 0x00ffffff) == mark;
        std::free(got);
        release();
        return same;
    };
    for (const Sharing way : {Sharing::fd, Sharing::systemV}) {
        if (way == Sharing::fd && !(takesFds && onUnixSocket(c)))
            continue;
        how = way;
        if (works())
            break;
        how = Sharing::none;
    }
    if (xcb_connection_has_error(c) == 0)
        xcb_free_pixmap(c, probe);
    if (how == Sharing::none || xcb_connection_has_error(c) != 0) {
        close();
        return false;
    }
    return true;
}

void ShmImage::close() {
    release();
    if (connection != nullptr)
        xcb_disconnect(connection);
    connection = nullptr;
    how = Sharing::none;
}

void* ShmImage::attach(std::size_t bytes) {
    const std::uint32_t seg = xcb_generate_id(connection);
    void* at = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (how == Sharing::fd) {
        const int fd = ::memfd_create("corvilo-picture", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        if (::ftruncate(fd, off_t(bytes)) == 0)
            at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == nullptr || at == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        // xcb closes the descriptor once it has sent it; the mapping is this end's.
        error = xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, seg, fd, 0));
        if (error != nullptr || xcb_connection_has_error(connection) != 0) {
            ::munmap(at, bytes);
            at = nullptr;
        }
    } else if (how == Sharing::systemV) {
        const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        at = ::shmat(id, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            ::shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        error = xcb_request_check(connection,
                                  xcb_shm_attach_checked(connection, seg, std::uint32_t(id), 0));
        // Marked for removal once both sides hold it: it goes with the last of them.
        ::shmctl(id, IPC_RMID, nullptr);
        if (error != nullptr || xcb_connection_has_error(connection) != 0) {
            ::shmdt(at);
            at = nullptr;
        }
    }
    std::free(error);
    if (at == nullptr)
        return nullptr;
    memory = at;
    mapped = bytes;
    segment = seg;
    return at;
}

void ShmImage::release() {
    pixels = QImage();
    if (segment != 0 && connection != nullptr)
        xcb_shm_detach(connection, segment);
    segment = 0;
    if (memory != nullptr) {
        if (how == Sharing::fd)
            ::munmap(memory, mapped);
        else
            ::shmdt(memory);
    }
    memory = nullptr;
    mapped = 0;
}

QImage& ShmImage::image(QSize size) {
    if (connection == nullptr || size.isEmpty()) {
        release();
        return pixels;
    }
    if (pixels.size() == size)
        return pixels;
    release();
    // Rows of whole 16-pixel groups: converters that write a group at a time then write
    // every pixel of a row without running into the next one or past the end.
    const int bytesPerLine = (size.width() + 15) / 16 * 16 * 4;
    void* at = attach(std::size_t(bytesPerLine) * std::size_t(size.height()));
    if (at != nullptr)
        pixels = QImage(static_cast<uchar*>(at), size.width(), size.height(), bytesPerLine,
                        QImage::Format_RGB32);
    return pixels;
}

ShmImage::Put ShmImage::put(std::uint32_t window, QPoint at) {
    if (window == 0)
        return Put::noWindow;
    if (connection == nullptr || segment == 0)
        return Put::failed;
    const auto w = std::uint16_t(pixels.width());
    const auto h = std::uint16_t(pixels.height());
    const auto rowPixels = std::uint16_t(pixels.bytesPerLine() / 4);
    const xcb_void_cookie_t done = xcb_shm_put_image_checked(
        connection, window, context, rowPixels, h, 0, 0, w, h, std::int16_t(at.x()),
        std::int16_t(at.y()), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    // The answer comes once the server has copied the pixels; a broken connection answers
    // nothing.
    xcb_generic_error_t* error = xcb_request_check(connection, done);
    if (error == nullptr)
        return xcb_connection_has_error(connection) != 0 ? Put::failed : Put::shown;
    const std::uint8_t code = error->error_code;
    std::free(error);
    // A window destroyed before its widget told the sink is no fault of the memory.
    return code == XCB_WINDOW || code == XCB_DRAWABLE ? Put::noWindow : Put::failed;
}

} // namespace platform
