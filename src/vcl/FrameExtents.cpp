#include "vcl/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

namespace vcl {

namespace {

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> Owned<Reply> own(Reply* reply)
{
    return {reply, &std::free};
}

// The atoms of `names`, asked for all at once: one round trip to the server, not one each.
template <std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* c, const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> asked{};
    for (std::size_t i = 0; i < N; ++i) {
        asked[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    }
    std::array<xcb_atom_t, N> found{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto reply = own(xcb_intern_atom_reply(c, asked[i], nullptr));
        found[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return found;
}

// Whether the running window manager lists `wanted` in `supportedAtom` (_NET_SUPPORTED).
bool supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t supportedAtom, xcb_atom_t wanted)
{
    const auto reply = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supportedAtom, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// The frame the window manager says it will put around window `id`, in device pixels.
QMargins askFrame(xcb_connection_t* c, xcb_window_t id)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto [supportedAtom, request, extents] =
        atoms<3>(c, {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"});
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !supported(c, root, supportedAtom, request)) {
        return {};
    }

    // The window manager answers by setting the property on the still unmapped window.
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);

    // A window manager answers within a round trip or two (polled every 0.1 ms, about a
    // millisecond in all under openbox), but a busy one, just started or rearranging its screens,
    // may take a good part of a second; one that has died while its hints stayed on the root
    // window never answers, and only then is the whole wait spent.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(750);
    do {
        const auto reply = own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            // left, right, top, bottom
            return {static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3])};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (Clock::now() < deadline);
    return {};
}

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

QMargins ExpectedFrameDeviceMargins(QWidget& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return {};
    }
    return askFrame(c, static_cast<xcb_window_t>(window.winId()));
}

QMargins ExpectedFrameMargins(QWidget& window)
{
    const QMargins device = ExpectedFrameDeviceMargins(window);
    // The window manager counts device pixels; the window's geometry is in its own, which a fine
    // screen makes larger. A part of a pixel counts as one, so that the frame is never cut.
    const qreal ratio = window.devicePixelRatio();
    const auto up = [ratio](int v) { return static_cast<int>(std::ceil(v / ratio - 1e-9)); };
    return {up(device.left()), up(device.top()), up(device.right()), up(device.bottom())};
}

QMargins ExpectedFrameDevicePixels()
{
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return {};
    }
    // A plain window of our own, never shown, stands in for the one not yet made.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const QMargins frame = askFrame(c, probe);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return frame;
}

} // namespace vcl
