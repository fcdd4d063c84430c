// A status-notifier watcher for the tests, on the session bus it is started on (a private one): it owns
// org.kde.StatusNotifierWatcher, says a host is registered (so programs show their items to it; with
// --no-host it says none is) and reports on stdout, one line each:
//   ready                  the name is owned
//   registered SERVICE     an item registered (its bus name)
//   unregistered SERVICE   that name left the bus
//   signal MEMBER          an item sent a signal (NewIcon, NewTitle...)
// Tests call the items themselves (gdbus). It ends on SIGTERM or when the bus goes.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kWatcherXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

std::vector<std::string> g_items;
bool g_hostRegistered = true;

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void ItemVanished(GDBusConnection* connection, const gchar* name, gpointer)
{
    for (auto it = g_items.begin(); it != g_items.end(); ++it) {
        if (*it == name) {
            g_items.erase(it);
            Report(std::string("unregistered ") + name);
            g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                          "StatusNotifierItemUnregistered", g_variant_new("(s)", name), nullptr);
            return;
        }
    }
}

void MethodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    if (std::string(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // An item may name itself by its object path; its bus name is then the sender's.
        const std::string name = service[0] == '/' ? sender : service;
        g_items.push_back(name);
        g_bus_watch_name_on_connection(connection, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, ItemVanished,
                                       nullptr, nullptr);
        Report("registered " + name);
        g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", name.c_str()), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                      gpointer)
{
    const std::string name = property;
    if (name == "IsStatusNotifierHostRegistered")
        return g_variant_new_boolean(g_hostRegistered);
    if (name == "ProtocolVersion")
        return g_variant_new_int32(0);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const std::string& item : g_items)
        g_variant_builder_add(&items, "s", item.c_str());
    return g_variant_builder_end(&items);
}

const GDBusInterfaceVTable kVTable = {MethodCall, GetProperty, nullptr, {}};

void ItemSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant*, gpointer)
{
    Report(std::string("signal ") + member);
}

}  // namespace

int main(int argc, char** argv)
{
    g_hostRegistered = !(argc > 1 && std::string(argv[1]) == "--no-host");
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0], &kVTable, nullptr,
                                      nullptr, nullptr);
    g_dbus_connection_signal_subscribe(connection, nullptr, "org.kde.StatusNotifierItem", nullptr, "/StatusNotifierItem",
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, ItemSignal, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name_on_connection(
        connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar*, gpointer) { Report("ready"); },
        [](GDBusConnection*, const gchar*, gpointer data) {
            std::fprintf(stderr, "the watcher's name is taken or the bus went\n");
            g_main_loop_quit(static_cast<GMainLoop*>(data));
        },
        loop, nullptr);
    g_main_loop_run(loop);
    return 1;
}
