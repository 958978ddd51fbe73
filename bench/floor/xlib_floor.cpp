// The floor under every start-up figure: a raw Xlib window of Teilomat's size on a white ground,
// showing the shelf picture (decoded with libjpeg) where Teilomat shows it. No toolkit, no fonts,
// no widgets: whatever a program costs beyond this is its own.
#include "ShelfJpeg.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <cstdlib>
#include <jpeglib.h>
#include <unistd.h>
#include <vector>

namespace {

// The window size and the shelf's top-left corner, in client coordinates.
constexpr int WindowWidth = 1295;
constexpr int WindowHeight = 559;
constexpr int ShelfLeft = 952;
constexpr int ShelfTop = 275;

// Pixels are stored row by row with no padding: width × 4 bytes a row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // 32 bits a pixel in the X server's usual order (B, G, R, x)
};

// The manager is the first member, so the error-manager pointer libjpeg keeps can be cast back to
// the whole Failure.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's default error_exit ends the process; this jumps back to the setjmp in decodeShelf
// instead.
[[noreturn]] void onJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

bool decodeShelf(Picture& picture)
{
    jpeg_decompress_struct cinfo{};
    Failure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onJpegError;
    // setjmp returns 0 when first called and non-zero after a decoding error, which frees the
    // decompressor and reports failure.
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, kShelfJpeg, kShelfJpeg_size);
    jpeg_read_header(&cinfo, TRUE);
    // Must be set after the header is read and before decompression starts; four bytes a pixel
    // match the XImage built from them.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    picture.width = static_cast<int>(cinfo.output_width);
    picture.height = static_cast<int>(cinfo.output_height);
    // A 300 × 200 picture, for example, needs 300 × 200 × 4 = 240000 bytes.
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call writes one scanline at output_scanline × width × 4 bytes into the buffer.
        JSAMPROW row = picture.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) *
                                                   static_cast<std::size_t>(picture.width) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("bench_xlib_floor: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // Centres the window on the screen; the result is negative on a screen smaller than the
    // window.
    const int left = (DisplayWidth(display, screen) - WindowWidth) / 2;
    const int top = (DisplayHeight(display, screen) - WindowHeight) / 2;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, root, left, top, WindowWidth, WindowHeight, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "Xlib floor");
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = left;
    hints.y = top;
    hints.width = WindowWidth;
    hints.height = WindowHeight;
    XSetWMNormalHints(display, window, &hints);
    // The window carries the process id so that an outside watcher can tell which process it
    // belongs to.
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, closing the window arrives as a ClientMessage, which ends
    // the loop below.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    // Sends the map request now, so the window manager maps the window while the picture is
    // decoded.
    XFlush(display);

    // Decoded while the window manager maps the window.
    Picture shelf;
    if (!decodeShelf(shelf)) {
        std::fputs("bench_xlib_floor: cannot decode the shelf picture\n", stderr);
        return 1;
    }
    Visual* visual = DefaultVisual(display, screen);
    // Depth 24 with 32-bit pad; a bytes_per_line of 0 lets Xlib work it out from the width.
    XImage* image =
        XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(shelf.pixels.data()),
                     shelf.width, shelf.height, 32, 0);
    const GC gc = DefaultGC(display, screen);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // A count of 0 marks the last Expose of a series, so the whole picture is put once per
        // series.
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(display, window, gc, image, 0, 0, ShelfLeft, ShelfTop,
                      static_cast<unsigned>(shelf.width), static_cast<unsigned>(shelf.height));
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            break;
        }
    }
    image->data = nullptr; // the pixels belong to `shelf`
    // The data pointer was cleared first, so destroying the image leaves the vector's buffer
    // alone.
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
