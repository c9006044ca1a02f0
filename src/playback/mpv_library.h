#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render_gl.h>

// libmpv is opened when the first picture or media needs it, not when the program starts: it
// brings some two hundred codec and device libraries with it, which cost the start about a
// fifth of a second and tens of MB that browsing the catalogue never uses.
namespace mpvlibrary {

// The libmpv functions this program calls.
struct Functions {
    decltype(&::mpv_client_api_version) clientApiVersion;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminateDestroy;
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_request_log_messages) requestLogMessages;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_command_string) commandString;
    decltype(&::mpv_command_node_async) commandNodeAsync;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_render_context_create) renderContextCreate;
    decltype(&::mpv_render_context_free) renderContextFree;
    decltype(&::mpv_render_context_render) renderContextRender;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
};

// Opens libmpv once for the whole process; later calls answer at once. Safe from any thread,
// and slow the first time (the library and its dependencies are loaded): call it off the
// user-interface thread. On failure it returns nullptr and says why in `error` (every call).
const Functions *load(QString *error = nullptr);

// The functions when libmpv is open, else nullptr; never waits.
const Functions *loaded();

// The functions of an open libmpv; only for code that runs after a core exists.
const Functions &api();

} // namespace mpvlibrary

// Shorthand for the calls: libmpv().create() and so on.
inline const mpvlibrary::Functions &libmpv()
{
    return mpvlibrary::api();
}
