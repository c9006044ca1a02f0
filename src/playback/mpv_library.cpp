/*
 * Opens libmpv at run time and publishes a table of its functions to the whole process. load()
 * tries once under a mutex: openLibrary() finds the library, resolves each name, checks the major
 * version and fills g_functions, and only then is the g_loaded pointer set. Readers go through
 * that atomic pointer, so they see either nothing or a complete table, without taking the lock.
 */
#include "mpv_library.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace mpvlibrary {
namespace {

// Guards g_tried, g_error and the filling of g_functions. Once g_loaded points to the table, it is
// no longer written and is read without the lock.
std::mutex g_mutex;
Functions g_functions{};
std::atomic<const Functions *> g_loaded{nullptr};
bool g_tried = false;
QString g_error;

// The names the runtime packages install the library under, then the development link; a
// library of another major version is refused below.
constexpr const char *kNames[] = {"libmpv.so.2", "libmpv.so.1", "libmpv.so"};

// Records only the first name not found, so the error names one function and an empty `missing`
// means that all were resolved.
template <typename F> void resolve(void *library, const char *name, F *target, QString *missing)
{
    *target = reinterpret_cast<F>(dlsym(library, name));
    if (!*target && missing->isEmpty())
        *missing = QString::fromLatin1(name);
}

// Returns an empty string on success and the reason otherwise; load() relies on that to decide
// whether to publish the table. Called with g_mutex held.
QString openLibrary()
{
    void *library = nullptr;
    QString why;
    for (const char *name : kNames) {
        // Local: its symbols stay out of the program's own namespace.
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
        // Keeps the reason for the first, preferred name; the later names would often just add
        // that their file does not exist.
        if (why.isEmpty())
            why = QString::fromLocal8Bit(dlerror());
    }
    if (!library)
        return QStringLiteral("libreria non trovata (%1)").arg(why);

    // Filled locally, so a failure below leaves g_functions untouched.
    Functions f{};
    QString missing;
    resolve(library, "mpv_client_api_version", &f.clientApiVersion, &missing);
    resolve(library, "mpv_create", &f.create, &missing);
    resolve(library, "mpv_initialize", &f.initialize, &missing);
    resolve(library, "mpv_terminate_destroy", &f.terminateDestroy, &missing);
    resolve(library, "mpv_error_string", &f.errorString, &missing);
    resolve(library, "mpv_set_option_string", &f.setOptionString, &missing);
    resolve(library, "mpv_request_log_messages", &f.requestLogMessages, &missing);
    resolve(library, "mpv_observe_property", &f.observeProperty, &missing);
    resolve(library, "mpv_set_wakeup_callback", &f.setWakeupCallback, &missing);
    resolve(library, "mpv_wait_event", &f.waitEvent, &missing);
    resolve(library, "mpv_command_string", &f.commandString, &missing);
    resolve(library, "mpv_command_node_async", &f.commandNodeAsync, &missing);
    resolve(library, "mpv_set_property_async", &f.setPropertyAsync, &missing);
    resolve(library, "mpv_render_context_create", &f.renderContextCreate, &missing);
    resolve(library, "mpv_render_context_free", &f.renderContextFree, &missing);
    resolve(library, "mpv_render_context_render", &f.renderContextRender, &missing);
    resolve(library, "mpv_render_context_set_update_callback", &f.renderContextSetUpdateCallback,
            &missing);
    if (!missing.isEmpty()) {
        dlclose(library);
        return QStringLiteral("funzione %1 assente dalla libreria").arg(missing);
    }
    // A library of another major version lays its structures out differently.
    const unsigned long found = f.clientApiVersion();
    // The major version is in the upper bits and the minor in the lower 16: 0x20003 reads as 2.3.
    // A differing minor version is accepted.
    if ((found >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        dlclose(library);
        return QStringLiteral("versione %1.%2 della libreria, attesa %3.x")
            .arg(found >> 16)
            .arg(found & 0xffff)
            .arg(MPV_CLIENT_API_VERSION >> 16);
    }
    // Never closed: libmpv's own threads may outlive every core.
    g_functions = f;
    return {};
}

} // namespace

const Functions *load(QString *error)
{
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled table. This path leaves `error` as it was.
    if (const Functions *functions = g_loaded.load(std::memory_order_acquire))
        return functions;
    std::lock_guard lock(g_mutex);
    // A failure is remembered too: later calls return nullptr with the same g_error and do not
    // search again, even if the library has been installed since.
    if (!g_tried) {
        g_tried = true;
        g_error = openLibrary();
        if (g_error.isEmpty())
            g_loaded.store(&g_functions, std::memory_order_release);
    }
    if (error)
        *error = g_error;
    return g_loaded.load(std::memory_order_acquire);
}

const Functions *loaded()
{
    return g_loaded.load(std::memory_order_acquire);
}

const Functions &api()
{
    const Functions *functions = loaded();
    // Callers must have had a successful load() before. The assertion checks this in debug builds
    // only.
    Q_ASSERT(functions);
    return *functions;
}

} // namespace mpvlibrary
