#include "platform/ShmImage.h"

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace platform {

ShmImage::~ShmImage() {
    release();
    if (connection != nullptr)
        xcb_disconnect(connection);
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
    const auto fail = [c] {
        xcb_disconnect(c);
        return false;
    };
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (version == nullptr)
        return fail();
    std::free(version);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    // The windows' pixels as QImage's RGB32 holds them: 24 bits of colour in 32-bit words.
    bool rgb32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            rgb32 = f.data->bits_per_pixel == 32 && screen->root_depth == 24;
    if (!rgb32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return fail();
    context = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, context, screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    depth = screen->root_depth;
    connection = c;
    return true;
}

void ShmImage::release() {
    pixels = QImage();
    if (segment != 0 && connection != nullptr)
        xcb_shm_detach(connection, segment);
    segment = 0;
    if (memory != nullptr)
        shmdt(memory);
    memory = nullptr;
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
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return pixels;
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return pixels;
    }
    const std::uint32_t seg = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_checked(connection, seg, std::uint32_t(id), 0));
    // Marked for removal once both sides hold it: it goes with the last of them.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(at);
        return pixels;
    }
    memory = at;
    segment = seg;
    pixels = QImage(static_cast<uchar*>(at), size.width(), size.height(), bytesPerLine,
                    QImage::Format_RGB32);
    return pixels;
}

bool ShmImage::put(std::uint32_t window, QPoint at) {
    if (connection == nullptr || segment == 0 || window == 0)
        return false;
    const auto w = std::uint16_t(pixels.width());
    const auto h = std::uint16_t(pixels.height());
    const auto rowPixels = std::uint16_t(pixels.bytesPerLine() / 4);
    const xcb_void_cookie_t done = xcb_shm_put_image_checked(
        connection, window, context, rowPixels, h, 0, 0, w, h, std::int16_t(at.x()),
        std::int16_t(at.y()), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    // The answer comes once the server has copied the pixels.
    xcb_generic_error_t* error = xcb_request_check(connection, done);
    std::free(error);
    return error == nullptr;
}

} // namespace platform
