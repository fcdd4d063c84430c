// The status-notifier tray. Each icon is an item object (org.kde.StatusNotifierItem at /StatusNotifierItem)
// on a session-bus connection of its own, under the name org.kde.StatusNotifierItem-<pid>-<n>, registered
// with the watcher (org.kde.StatusNotifierWatcher). It is used only when a watcher runs and says a host
// shows items. The bus is the one DBUS_SESSION_BUS_ADDRESS names, else the user's $XDG_RUNTIME_DIR/bus; a
// bus is never started for it, and every call to the bus has a time limit. The items' calls are answered on
// a thread of their own that runs a GLib main loop: Activate, SecondaryActivate and ContextMenu become the
// left, middle and right button's down and up messages at the point the host names. From the first add on,
// a connection of its own watches the watcher's name and its hosts: a watcher that comes, or a host that
// registers with it, has the waiting icons offered again; a watcher that goes takes the items with it, and
// their icons wait for the next host.
#include <errno.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/input.h"
#include "platform/shell/tray_host.h"
#include "platform/text/codepage.h"
#include "platform/shell/gio_functions.h"

namespace platform::shell {

namespace {

// Applies to each call by itself: an Add makes several in a row, so against a bus that hangs it
// can block for a multiple of this.
constexpr int kBusCallTimeoutMs = 2000;
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr guint32 kRequestNameDoNotQueue = 4;
constexpr guint32 kRequestNamePrimaryOwner = 1;

// GDBus checks incoming calls against this description and refuses wrong argument types itself,
// which is why OnMethod can unpack its parameters unchecked. A property added here also needs its
// branch in OnProperty, with a value of the declared type.
constexpr char kItemIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// All three libraries are needed together; Add asks this before it makes its first GLib call.
bool GioAvailable()
{
    return lazy::Available(ORVELLA_GLIB_SONAME) && lazy::Available(ORVELLA_GOBJECT_SONAME) &&
           lazy::Available(ORVELLA_GIO_SONAME);
}

std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    // With XDG_RUNTIME_DIR=/run/user/1000 the answer is "unix:path=/run/user/1000/bus", but only
    // if a socket is really there. An empty result makes Add give up.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info{};
        if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return "unix:path=" + socket;
    }
    return {};
}

// A call on the bus with its time limit; the reply (null on any failure) belongs to the caller.
GVariant* CallBus(GDBusConnection* connection, const char* name, const char* path, const char* interface,
                  const char* method, GVariant* parameters, const char* replyType)
{
    GError* error = nullptr;
    // The call takes over a floating `parameters`, so callers pass a fresh g_variant_new and never
    // free it. A reply of another type than `replyType` counts as a failure too. NO_AUTO_START
    // keeps the bus from launching a service merely because it was asked for.
    GVariant* reply = g_dbus_connection_call_sync(connection, name, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kBusCallTimeoutMs, nullptr, &error);
    if (error)
        g_error_free(error);
    return reply;
}

// A watcher runs and a host has registered with it (items are shown).
bool WatcherShowsItems(GDBusConnection* connection)
{
    // The bus itself is asked first, so a missing watcher is told apart without sending it a call.
    GVariant* owned = CallBus(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "NameHasOwner", g_variant_new("(s)", kWatcherName), "(b)");
    if (!owned)
        return false;
    gboolean hasOwner = FALSE;
    g_variant_get(owned, "(b)", &hasOwner);
    g_variant_unref(owned);
    if (!hasOwner)
        return false;
    GVariant* reply = CallBus(connection, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), "(v)");
    if (!reply)
        return false;
    // Unpacking "(v)" gives a new reference to the inner value, so it is released apart from the
    // reply.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A variant can hold any type, so the type is checked before the boolean is read.
    const bool shown = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return shown;
}

// Replies already given (to the click that deleted the icon, say) go out before the connection closes.
void CloseBus(GDBusConnection* connection)
{
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

// One shown icon. Items are copied freely and `connection` is a plain pointer, so ownership goes
// by place: the list owns it, and whoever takes an item out of the list must close it. The
// callbacks find an item by its serial, while Change and Remove find it by window and id.
struct NotifierItem {
    guint64 serial = 0;
    HWND window = nullptr;
    UINT id = 0;
    HICON icon = nullptr;
    std::string title;  // UTF-8
    GDBusConnection* connection = nullptr;
    guint registration = 0;
};

// Keeps the items and the thread that answers for them. Add starts the loop, then the watch, then
// the item; Change and Remove work on listed items, and the loop's thread comes in through
// OnMethod, OnProperty and WatcherGone. lock_ covers items_ and nextSerial_ only: the loop and
// watch fields have no lock, so Adds must come one at a time. Never call RunOnLoop with lock_
// held, since a callback on the loop's thread may be waiting for that lock.
class StatusNotifierHost final : public TrayHost {
public:
    ~StatusNotifierHost() override;
    bool Add(const TrayIconView& view) override;
    bool Change(const TrayIconView& view) override;
    void Remove(HWND window, UINT id) override;

    // On the loop's thread.
    void OnMethod(guint64 serial, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    GVariant* OnProperty(guint64 serial, const gchar* property);
    void WatcherGone();

private:
    bool StartLoop();
    // Starts watching the watcher, once; with the loop running.
    void Watch(const std::string& address);
    // Runs `work` on the loop's thread and waits for it: objects are registered there, so that their calls
    // are answered there.
    void RunOnLoop(std::function<void()> work);

    std::mutex lock_;  // the items
    std::vector<NotifierItem> items_;
    // Never reused, even after a failed Add, so a late click meant for a deleted icon cannot reach
    // a newer one with the same window and id.
    guint64 nextSerial_ = 1;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    std::thread thread_;
    // Stays null when the connection fails, so the next Add tries again; once made, it is kept
    // until the destructor.
    GDBusConnection* watch_ = nullptr;
    guint watchSubscriptions_[2] = {};
};

// The C callbacks reach the host through this function, as their user data is either taken by the
// serial or null.
StatusNotifierHost& NotifierHost()
{
    static StatusNotifierHost host;
    return host;
}

void NotifierMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer serial)
{
    // The user data is the serial number itself cast to a pointer, not the address of an item, so
    // it cannot dangle when the list moves or drops its items. It must never be dereferenced.
    NotifierHost().OnMethod(static_cast<guint64>(reinterpret_cast<uintptr_t>(serial)), method, parameters, invocation);
}

GVariant* NotifierGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError**, gpointer serial)
{
    return NotifierHost().OnProperty(static_cast<guint64>(reinterpret_cast<uintptr_t>(serial)), property);
}

// No setter is given, as each property is read-only.
const GDBusInterfaceVTable kNotifierVTable = {NotifierMethodCall, NotifierGetProperty, nullptr, {}};

// NameOwnerChanged of the watcher's name: (name, old owner, new owner).
void WatcherOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer)
{
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    // "&s" borrows the strings from `parameters`, so nothing is freed. A starting watcher gives an
    // empty old owner and a new one such as ":1.42"; a stopping one gives ":1.42" and then an
    // empty new owner, which leads to WatcherGone.
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (newOwner && *newOwner)
        TrayHostAppeared();
    else
        NotifierHost().WatcherGone();
}

void WatcherHostRegistered(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer)
{
    // A watcher can run before it has a host, and Add is refused until then; this signal gives the
    // waiting icons their second chance.
    TrayHostAppeared();
}

// The icon's sizes as (width, height, ARGB bytes in network order).
GVariant* IconPixmaps(HICON icon)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const input::IconImage& image : icon ? input::IconImages(icon) : std::vector<input::IconImage>{}) {
        std::vector<guint8> bytes;
        bytes.reserve(image.argb.size() * 4);
        // Shifting from the top byte down gives network order on any machine: 0x80FF0000 becomes
        // 80 FF 00 00.
        for (uint32_t pixel : image.argb)
            for (int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<guint8>(pixel >> shift));
        // The array copies the bytes, so the vector may end with this round. "@ay" below takes the
        // finished array over.
        GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
        g_variant_builder_add_value(&builder, g_variant_new("(ii@ay)", image.width, image.height, data));
    }
    // Without an icon this is an empty array, still of the right type because the builder was
    // given it.
    return g_variant_builder_end(&builder);
}

StatusNotifierHost::~StatusNotifierHost()
{
    // No loop means that no Add got as far as a watch or an item, so there is nothing to close.
    if (!loop_)
        return;
    if (watch_) {
        for (guint subscription : watchSubscriptions_)
            if (subscription)
                g_dbus_connection_signal_unsubscribe(watch_, subscription);
        CloseBus(watch_);
    }
    for (NotifierItem& item : items_)
        CloseBus(item.connection);
    // The thread is joined before the loop and context are released, because it uses both until
    // g_main_loop_run returns.
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    g_dbus_node_info_unref(node_);
}

bool StatusNotifierHost::StartLoop()
{
    if (loop_)
        return true;
    // The description is parsed first: if that fails, loop_ is still null, no thread exists, and a
    // later Add starts afresh.
    node_ = g_dbus_node_info_new_for_xml(kItemIntrospection, nullptr);
    if (!node_)
        return false;
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // Making the context this thread's default is what brings the calls and signals here: GDBus
    // delivers them to the default context of the thread that registered or subscribed.
    thread_ = std::thread([context = context_, loop = loop_] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return true;
}

void StatusNotifierHost::RunOnLoop(std::function<void()> work)
{
    // Lives on the caller's stack, which holds because the caller does not leave before `finished`
    // is set. For the same reason `work` may capture locals by reference.
    struct Pending {
        std::function<void()> work;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    } pending{std::move(work), {}, {}, false};
    // On the loop's own thread GLib runs the function at once, so `finished` is already set when
    // the wait begins and the call does not block on itself.
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            p->work();
            // Notified with the lock held: otherwise the waiter could wake, return and destroy
            // `pending` before notify_all is done with it.
            std::lock_guard<std::mutex> guard(p->lock);
            p->finished = true;
            p->done.notify_all();
            return G_SOURCE_REMOVE;
        },
        &pending);
    std::unique_lock<std::mutex> guard(pending.lock);
    pending.done.wait(guard, [&] { return pending.finished; });
}

void StatusNotifierHost::Watch(const std::string& address)
{
    if (watch_)
        return;
    GError* error = nullptr;
    watch_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!watch_) {
        if (error)
            g_error_free(error);
        return;
    }
    // With exit-on-close set, losing the bus would end the whole program.
    g_dbus_connection_set_exit_on_close(watch_, FALSE);
    // Subscribed on the loop's thread, where the signals are then delivered.
    RunOnLoop([this] {
        // The watcher's name is given as the first-argument filter, so owner changes of other
        // names on the bus are not delivered.
        watchSubscriptions_[0] = g_dbus_connection_signal_subscribe(
            watch_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE, WatcherOwnerChanged, nullptr, nullptr);
        watchSubscriptions_[1] =
            g_dbus_connection_signal_subscribe(watch_, nullptr, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath,
                                               nullptr, G_DBUS_SIGNAL_FLAGS_NONE, WatcherHostRegistered, nullptr, nullptr);
    });
    // A round trip: the bus has taken the subscriptions' match rules once it answers.
    if (GVariant* id = CallBus(watch_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                               nullptr, "(s)"))
        g_variant_unref(id);
}

// The items' registrations went with the watcher: they are closed here, on the loop's thread.
void StatusNotifierHost::WatcherGone()
{
    std::vector<NotifierItem> gone;
    {
        // The list is emptied under the lock but closed outside it, as closing waits on the bus
        // and other threads need the lock meanwhile.
        std::lock_guard<std::mutex> guard(lock_);
        gone.swap(items_);
    }
    if (gone.empty())
        return;
    for (NotifierItem& item : gone) {
        g_dbus_connection_unregister_object(item.connection, item.registration);
        CloseBus(item.connection);
    }
    TrayHostGone(*this);
}

// Shows an icon in steps whose order matters: connect, start the loop, watch, ask for a host, list
// the item, register its object, claim its name, and only then tell the watcher. Each step relies
// on the ones before it, and a failure at any of them closes the connection and answers false.
bool StatusNotifierHost::Add(const TrayIconView& view)
{
    if (!GioAvailable())
        return false;
    const std::string address = SessionBusAddress();
    if (address.empty())
        return false;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        if (error)
            g_error_free(error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    if (!StartLoop()) {
        CloseBus(connection);
        return false;
    }
    // Watched before it is asked: a watcher that comes after the answer is heard.
    Watch(address);
    if (!WatcherShowsItems(connection)) {
        CloseBus(connection);
        return false;
    }
    NotifierItem item;
    item.window = view.window;
    item.id = view.id;
    item.icon = view.icon;
    auto utf8 = text::Cp932ToUtf8(view.tip);
    item.title = utf8 ? *utf8 : view.tip;
    item.connection = connection;
    {
        // Listed before its object exists, since OnProperty and OnMethod look the item up by
        // serial as soon as the host can call it.
        std::lock_guard<std::mutex> guard(lock_);
        item.serial = nextSerial_++;
        items_.push_back(item);
    }
    guint registration = 0;
    // A result of 0 means the object could not be registered; the name is then not requested.
    RunOnLoop([&] {
        registration = g_dbus_connection_register_object(connection, kItemPath, node_->interfaces[0], &kNotifierVTable,
                                                         reinterpret_cast<gpointer>(static_cast<uintptr_t>(item.serial)),
                                                         nullptr, nullptr);
    });
    // Process 4321 with serial 3 gives "org.kde.StatusNotifierItem-4321-3". The object path is the
    // same for each item, which is why each needs its own connection.
    const std::string name = std::string(kItemInterface) + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(item.serial);
    bool registered = false;
    if (registration != 0) {
        // Without the do-not-queue flag, a name owned by someone else would put this connection in
        // a queue; with it, the answer is simply not "primary owner" and the add fails.
        if (GVariant* owner = CallBus(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "RequestName",
                                      g_variant_new("(su)", name.c_str(), kRequestNameDoNotQueue), "(u)")) {
            guint32 answer = 0;
            g_variant_get(owner, "(u)", &answer);
            g_variant_unref(owner);
            if (answer == kRequestNamePrimaryOwner) {
                // The watcher is told only the name and may have the item read at once, so object
                // and name must both be in place by now.
                if (GVariant* reply = CallBus(connection, kWatcherName, kWatcherPath, kWatcherName,
                                              "RegisterStatusNotifierItem", g_variant_new("(s)", name.c_str()), "()")) {
                    g_variant_unref(reply);
                    registered = true;
                }
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found =
            std::find_if(items_.begin(), items_.end(), [&](const NotifierItem& i) { return i.serial == item.serial; });
        if (registered) {
            found->registration = registration;
            return true;
        }
        items_.erase(found);
    }
    // Not under the lock: the loop's thread may be waiting for it to answer a call.
    if (registration != 0)
        RunOnLoop([&] { g_dbus_connection_unregister_object(connection, registration); });
    CloseBus(connection);
    return false;
}

bool StatusNotifierHost::Change(const TrayIconView& view)
{
    GDBusConnection* connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const NotifierItem& i) { return i.window == view.window && i.id == view.id; });
        if (found == items_.end())
            return false;
        found->icon = view.icon;
        auto utf8 = text::Cp932ToUtf8(view.tip);
        found->title = utf8 ? *utf8 : view.tip;
        connection = found->connection;
    }
    // The signals carry no data: they make the host read the properties again, so the item has to
    // be updated before they go out.
    for (const char* signal : {"NewIcon", "NewTitle", "NewToolTip"})
        g_dbus_connection_emit_signal(connection, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
    return true;
}

// Takes the item off the list first, so that a click arriving from now on finds no window. Then
// its object is unregistered on the loop's thread, without the lock, and the connection is closed
// last. An icon that is not listed is ignored.
void StatusNotifierHost::Remove(HWND window, UINT id)
{
    NotifierItem item;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const NotifierItem& i) { return i.window == window && i.id == id; });
        if (found == items_.end())
            return;
        item = *found;
        items_.erase(found);
    }
    RunOnLoop([&] { g_dbus_connection_unregister_object(item.connection, item.registration); });
    // The watcher hears the item's name go with the connection.
    CloseBus(item.connection);
}

void StatusNotifierHost::OnMethod(guint64 serial, const gchar* method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation)
{
    HWND window = nullptr;
    UINT id = 0;
    {
        // Only the window and id are copied out, so the lock is free again before TrayIconClicked
        // is called.
        std::lock_guard<std::mutex> guard(lock_);
        auto found = std::find_if(items_.begin(), items_.end(), [&](const NotifierItem& i) { return i.serial == serial; });
        if (found != items_.end()) {
            window = found->window;
            id = found->id;
        }
    }
    const std::string name = method;
    gint32 x = 0, y = 0;
    // A null window means the item is gone. Scroll is left out because it has no button message,
    // and its arguments are not "(ii)".
    if (window && name != "Scroll") {
        g_variant_get(parameters, "(ii)", &x, &y);
        if (name == "Activate")
            TrayIconClicked(window, id, POINT{x, y}, {WM_LBUTTONDOWN, WM_LBUTTONUP});
        else if (name == "SecondaryActivate")
            TrayIconClicked(window, id, POINT{x, y}, {WM_MBUTTONDOWN, WM_MBUTTONUP});
        else if (name == "ContextMenu")
            TrayIconClicked(window, id, POINT{x, y}, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    }
    // Reached on every path, since a call left unanswered would keep the host waiting. Null stands
    // for an empty reply, which fits because the methods declare no results.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierHost::OnProperty(guint64 serial, const gchar* property)
{
    HICON icon = nullptr;
    std::string title;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = std::find_if(items_.begin(), items_.end(), [&](const NotifierItem& i) { return i.serial == serial; });
        if (found == items_.end())
            return nullptr;
        icon = found->icon;
        title = found->title;
    }
    const std::string name = property;
    if (name == "Category")
        return g_variant_new_string("ApplicationStatus");
    // The running program's name without its folder, so all icons of one process answer the same
    // Id.
    if (name == "Id")
        return g_variant_new_string(program_invocation_short_name);
    if (name == "Title")
        return g_variant_new_string(title.c_str());
    if (name == "Status")
        return g_variant_new_string("Active");
    if (name == "WindowId")
        return g_variant_new_int32(0);
    if (name == "IconName")
        return g_variant_new_string("");
    if (name == "IconPixmap")
        return IconPixmaps(icon);
    if (name == "ToolTip") {
        GVariantBuilder none;
        g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
        // The fields are icon name, pixmaps, title and text; the tip goes into the title.
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_builder_end(&none), title.c_str(), "");
    }
    // False tells the host that a plain click is worth sending as Activate, not only as a request
    // for a menu.
    if (name == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    return nullptr;
}

}  // namespace

// Nothing is connected or started by asking for the host; that waits for the first Add.
TrayHost& StatusNotifierTray()
{
    return NotifierHost();
}

}  // namespace platform::shell
