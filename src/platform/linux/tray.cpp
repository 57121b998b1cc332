// The tray icon as a StatusNotifierItem, spoken directly over D-Bus (GDBus):
// org.kde.StatusNotifierItem at /StatusNotifierItem, its menu as
// com.canonical.dbusmenu at /MenuBar. Speaking the protocol ourselves (rather
// than through an indicator library) is what lets a left click arrive: tray
// hosts call Activate for it, which indicator libraries do not pass on.
//
// Without a tray host (no org.kde.StatusNotifierWatcher on the session bus) the
// item stays exported and unregistered; it registers as soon as a watcher
// appears. Closing the window still hides it; starting the program again
// brings it back (single instance).
#include "core/assets.hpp"
#include "core/tray_logic.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/glib_ptr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zl::gtk {
namespace {

// The item and its menu are exported at these object paths; the item's Menu property points hosts
// to menu_path.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
// Used both as the watcher's bus name and as its interface name in the registration call.
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
// The brand mark among the embedded assets, drawn at the tray's 44 x 44.
constexpr const char* brand_asset = "/img/mark-192.png";
constexpr int icon_size = 44;

// Parsed once in start, where interfaces[0] is taken as the item and interfaces[1] as the menu, so
// the order of the two interfaces here matters.
constexpr const char* introspection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
</node>)XML";

// The window and page as the tray logic reaches them.
class AppWindow final : public TrayWindow {
  public:
    // Keeps only a reference, so each call reaches the live App.
    explicit AppWindow(App& app) : app_(app) {}
    bool exists() const override { return app_.window() != nullptr; }
    std::optional<bool> in_front() const override { return app_.main_window_in_front(); }
    void show() override { app_.show_main_window(); }
    void hide() override { app_.hide_main_window(); }
    void emit_event(std::string_view name, const Json& payload) override {
        app_.emit_event(name, payload);
    }
    void quit(int code) override { app_.quit(code); }

  private:
    App& app_;
};

struct Pixmap {
    int width = 0;
    int height = 0;
    // Four bytes per pixel, alpha first.
    std::vector<guchar> argb; // ARGB32 in network byte order, as the protocol wants
};

// Finds the mark among the embedded assets, decompresses it, decodes it as PNG and scales it to
// icon_size square. Any failed step returns null, so tray_image falls back.
GObjectPtr<GdkPixbuf> decode_brand_mark() {
    AssetIndex index(embedded_assets());
    const Asset* asset = index.find(brand_asset);
    if (asset == nullptr)
        return nullptr;
    auto png = decompress_asset(*asset);
    if (!png)
        return nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader)
        return nullptr;
    GErrorOut error;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()),
                                 png->size(), &error) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr))
        return nullptr;
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (decoded == nullptr)
        return nullptr;
    return GObjectPtr<GdkPixbuf>(
        gdk_pixbuf_scale_simple(decoded, icon_size, icon_size, GDK_INTERP_BILINEAR));
}

// The brand mark; when it cannot be decoded, the window's (or the default) icon.
GObjectPtr<GdkPixbuf> tray_image(GtkWindow* window) {
    if (auto brand = decode_brand_mark())
        return brand;
    // gtk_window_get_icon does not hand over a reference, so one is taken before the pointer is
    // wrapped.
    GdkPixbuf* icon = window != nullptr ? gtk_window_get_icon(window) : nullptr;
    if (icon != nullptr)
        return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(icon)));
    // The list is freed, but the first pixbuf keeps the reference taken here.
    GList* defaults = gtk_window_get_default_icon_list();
    GObjectPtr<GdkPixbuf> first;
    if (defaults != nullptr)
        first.reset(GDK_PIXBUF(g_object_ref(defaults->data)));
    g_list_free(defaults);
    return first;
}

// add_alpha gives four bytes per pixel, so each pixel can be read at x * 4. Rows are located by
// rowstride because padding may follow a row. Each RGBA pixel is reordered to A, R, G, B, so
// 10,20,30,255 becomes 255,10,20,30. A null source or a failed conversion gives an empty pixmap.
Pixmap to_pixmap(GdkPixbuf* source) {
    Pixmap p;
    if (source == nullptr)
        return p;
    GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
    if (!rgba)
        return p;
    p.width = gdk_pixbuf_get_width(rgba.get());
    p.height = gdk_pixbuf_get_height(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
    p.argb.reserve(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < p.width; ++x) {
            const guchar* px = row + x * 4;
            p.argb.insert(p.argb.end(), {px[3], px[0], px[1], px[2]});
        }
    }
    return p;
}

class Tray {
  public:
    // Builds the pixmap once and exports the item and menu objects, then asks for a pid-based bus
    // name. Registration with a tray host waits until that name is owned.
    Result<void> start(App& app) {
        // window_ is set before any object is exported, so every D-Bus callback finds it.
        window_ = std::make_unique<AppWindow>(app);
        pixmap_ = to_pixmap(tray_image(app.window()).get());
        GErrorOut error;
        bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        // No session bus means no tray host can ever show us: run without a tray.
        if (!bus_)
            return {};
        node_ = g_dbus_node_info_new_for_xml(introspection, &error);
        if (node_ == nullptr)
            return fail(std::string("تعذر تجهيز أيقونة الشريط: ") + error.message());
        // One vtable serves both objects; on_property picks a source by interface name. With no
        // set_property, every property is read-only.
        static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
        item_id_ = g_dbus_connection_register_object(bus_.get(), item_path, node_->interfaces[0],
                                                     &vtable, this, nullptr, &error);
        if (item_id_ == 0)
            return fail(std::string("تعذر تجهيز أيقونة الشريط: ") + error.message());
        menu_id_ = g_dbus_connection_register_object(bus_.get(), menu_path, node_->interfaces[1],
                                                     &vtable, this, nullptr, &error);
        if (menu_id_ == 0)
            return fail(std::string("تعذر تجهيز قائمة الشريط: ") + error.message());
        // The pid makes the name unique per running process, for example
        // org.kde.StatusNotifierItem-1234-1.
        bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
        g_bus_own_name_on_connection(bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     on_name_acquired, nullptr, this, nullptr);
        return {};
    }

  private:
    // The watch starts only once the name is owned, so the watcher is always told a name that
    // already exists.
    static void on_name_acquired(GDBusConnection* bus, const gchar*, gpointer self) {
        // Registers now if a tray host is there, and again whenever one (re)starts.
        g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, nullptr, self, nullptr);
    }

    static void on_watcher_appeared(GDBusConnection* bus, const gchar*, const gchar*,
                                    gpointer self) {
        auto* tray = static_cast<Tray*>(self);
        // The call's reply and any error are ignored; -1 keeps the default timeout.
        g_dbus_connection_call(bus, watcher_name, "/StatusNotifierWatcher", watcher_name,
                               "RegisterStatusNotifierItem",
                               g_variant_new("(s)", tray->bus_name_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

    // --- org.kde.StatusNotifierItem and com.canonical.dbusmenu properties ---

    GVariant* pixmap_variant() const {
        // With no pixmap the array is empty, and IconName supplies a theme icon instead.
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
        if (!pixmap_.argb.empty())
            g_variant_builder_add(&b, "(ii@ay)", pixmap_.width, pixmap_.height,
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE,
                                                            pixmap_.argb.data(),
                                                            pixmap_.argb.size(), 1));
        return g_variant_builder_end(&b);
    }

    static GVariant* no_pixmap() {
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    }

    GVariant* item_property(std::string_view name) const {
        // Copied into a std::string because the C calls below need a NUL-terminated string.
        const std::string tooltip(tray_tooltip);
        if (name == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (name == "Id")
            return g_variant_new_string(std::string(tray_identifier).c_str());
        if (name == "Title")
            return g_variant_new_string(tooltip.c_str());
        if (name == "Status")
            return g_variant_new_string("Active");
        if (name == "WindowId")
            return g_variant_new_int32(0);
        if (name == "IconName")
            return g_variant_new_string(pixmap_.argb.empty() ? "application-x-executable" : "");
        if (name == "IconPixmap")
            return pixmap_variant();
        if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
            name == "AttentionMovieName")
            return g_variant_new_string("");
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
            return no_pixmap();
        // Icon name, icon pixmap, title and description, in that order; only the title is filled.
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", no_pixmap(), tooltip.c_str(), "");
        if (name == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        if (name == "Menu")
            return g_variant_new_object_path(menu_path);
        // Null makes on_property answer with an unknown-property error.
        return nullptr;
    }

    static GVariant* menu_property(std::string_view name) {
        // Declares dbusmenu version 3 and right-to-left text for the menu.
        if (name == "Version")
            return g_variant_new_uint32(3);
        if (name == "TextDirection")
            return g_variant_new_string("rtl");
        if (name == "Status")
            return g_variant_new_string("normal");
        if (name == "IconThemePath")
            return g_variant_new_strv(nullptr, 0);
        return nullptr;
    }

    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar* iface,
                                 const gchar* name, GError** error, gpointer self) {
        auto* tray = static_cast<Tray*>(self);
        GVariant* value = std::string_view(iface) == "com.canonical.dbusmenu"
                              ? menu_property(name)
                              : tray->item_property(name);
        if (value == nullptr)
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    // --- the menu: root 0, entries 1..n in order ---

    static const TrayEntry* entry(gint32 id) {
        // Ids are 1-based positions in tray_menu(), and 0 or anything out of range gives null.
        // With three entries, id 3 gives menu[2] and id 4 gives null.
        auto menu = tray_menu();
        if (id < 1 || static_cast<std::size_t>(id) > menu.size())
            return nullptr;
        return &menu[static_cast<std::size_t>(id - 1)];
    }

    // A missing or empty list of names means every property is wanted.
    static bool wanted(GVariant* names, const char* name) {
        if (names == nullptr || g_variant_n_children(names) == 0)
            return true;
        GVariantIter it;
        const gchar* n = nullptr;
        g_variant_iter_init(&it, names);
        while (g_variant_iter_next(&it, "&s", &n))
            if (g_strcmp0(n, name) == 0)
                return true;
        return false;
    }

    static GVariant* entry_properties(gint32 id, GVariant* names) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        // Values that are not wanted are still floating, so they are sunk and released instead of
        // leaking.
        auto add = [&](const char* key, GVariant* v) {
            if (wanted(names, key))
                g_variant_builder_add(&b, "{sv}", key, v);
            else
                g_variant_unref(g_variant_ref_sink(v));
        };
        // The root carries only children-display. Separators get a type, and other entries get a
        // label and enabled. Every entry is visible, and an unknown id gives an empty dictionary.
        if (id == 0) {
            add("children-display", g_variant_new_string("submenu"));
        } else if (const TrayEntry* e = entry(id)) {
            if (e->separator()) {
                add("type", g_variant_new_string("separator"));
            } else {
                add("label", g_variant_new_string(std::string(e->label).c_str()));
                add("enabled", g_variant_new_boolean(TRUE));
            }
            add("visible", g_variant_new_boolean(TRUE));
        }
        return g_variant_builder_end(&b);
    }

    // Only the root has children. Depth 0 returns the root alone and 1 adds the entries. A
    // negative depth never reaches 0 by decrementing, so -1 means unlimited.
    static GVariant* layout(gint32 id, gint32 depth, GVariant* names) {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (id == 0 && depth != 0)
            for (gint32 child = 1; child <= static_cast<gint32>(tray_menu().size()); ++child)
                g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
        return g_variant_new("(i@a{sv}@av)", id, entry_properties(id, names),
                             g_variant_builder_end(&children));
    }

    // Actions run after the D-Bus answer has gone out, from the main loop.
    void later(std::function<void(TrayWindow&)> action) {
        // Bundles the tray and the action into the single pointer that the idle callback receives.
        struct Job {
            Tray* tray;
            std::function<void(TrayWindow&)> action;
        };
        auto job = std::make_unique<Job>(Job{this, std::move(action)});
        // The main loop owns the job until it runs, then hands it back here.
        g_idle_add(
            [](gpointer data) -> gboolean {
                // Taking ownership here frees the job once its action has run.
                std::unique_ptr<Job> owned(static_cast<Job*>(data));
                owned->action(*owned->tray->window_);
                return G_SOURCE_REMOVE;
            },
            job.release());
    }

    // Returns false only for an unknown nonzero id. The root and separators accept any event but
    // do nothing. Only "clicked" on a real entry queues an action, which captures a copy of the
    // entry's id rather than a pointer into the menu.
    bool menu_event(gint32 id, const gchar* event) {
        const TrayEntry* e = entry(id);
        if (id != 0 && e == nullptr)
            return false;
        if (e != nullptr && !e->separator() && g_strcmp0(event, "clicked") == 0) {
            std::string chosen(e->id);
            later([chosen](TrayWindow& w) { handle_tray_menu(chosen, w); });
        }
        return true;
    }

    static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* params, GDBusMethodInvocation* call,
                          gpointer self) {
        auto* tray = static_cast<Tray*>(self);
        const std::string_view m(method);
        // Replies first so the host's call returns at once; the click is handled later, always as
        // a release.
        auto click = [&](TrayButton button) {
            g_dbus_method_invocation_return_value(call, nullptr);
            tray->later([button](TrayWindow& w) {
                handle_tray_click({button, TrayClickKind::release}, w);
            });
        };
        if (m == "Activate")
            return click(TrayButton::left);
        if (m == "SecondaryActivate")
            return click(TrayButton::middle);
        // The host draws the menu itself from /MenuBar; a right click has no action of its own.
        if (m == "ContextMenu")
            return click(TrayButton::right);
        // Scrolling is accepted and ignored.
        if (m == "Scroll")
            return g_dbus_method_invocation_return_value(call, nullptr);

        if (m == "GetLayout") {
            gint32 parent = 0, depth = 0;
            GVariant* names = nullptr;
            // @as hands back a reference to names, so every path below releases it.
            g_variant_get(params, "(ii@as)", &parent, &depth, &names);
            if (parent != 0 && entry(parent) == nullptr) {
                g_variant_unref(names);
                return g_dbus_method_invocation_return_error(
                    call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", parent);
            }
            GVariant* tree = layout(parent, depth, names);
            g_variant_unref(names);
            // The revision stays 1, and nothing in this file emits LayoutUpdated.
            return g_dbus_method_invocation_return_value(call,
                                                         g_variant_new("(u@(ia{sv}av))", 1u, tree));
        }
        if (m == "GetGroupProperties") {
            GVariant* ids = nullptr;
            GVariant* names = nullptr;
            g_variant_get(params, "(@ai@as)", &ids, &names);
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
            gsize n = 0;
            // Ids are read as a fixed int32 array; an unknown id is left out of the answer rather
            // than reported.
            const auto* list =
                static_cast<const gint32*>(g_variant_get_fixed_array(ids, &n, sizeof(gint32)));
            for (gsize i = 0; i < n; ++i)
                if (list[i] == 0 || entry(list[i]) != nullptr)
                    g_variant_builder_add(&b, "(i@a{sv})", list[i],
                                          entry_properties(list[i], names));
            g_variant_unref(ids);
            g_variant_unref(names);
            return g_dbus_method_invocation_return_value(
                call, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
        }
        if (m == "GetProperty") {
            gint32 id = 0;
            const gchar* name = nullptr;
            g_variant_get(params, "(i&s)", &id, &name);
            // Builds every property of the item and then picks one. The floating dictionary is
            // sunk and released, while the extracted value carries its own reference.
            GVariant* props = entry_properties(id, nullptr);
            GVariant* value = g_variant_lookup_value(props, name, nullptr);
            g_variant_unref(g_variant_ref_sink(props));
            if (value == nullptr)
                return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR,
                                                             G_DBUS_ERROR_INVALID_ARGS,
                                                             "no property %s on item %d", name, id);
            return g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
        }
        if (m == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            // The data and timestamp are skipped by passing null for them.
            g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
            if (!tray->menu_event(id, event))
                return g_dbus_method_invocation_return_error(
                    call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
            return g_dbus_method_invocation_return_value(call, nullptr);
        }
        if (m == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(params, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            gint32 id = 0;
            const gchar* event = nullptr;
            // Ids of unknown items go into idErrors; valid events in the same group are still
            // handled.
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr))
                if (!tray->menu_event(id, event))
                    g_variant_builder_add(&errors, "i", id);
            g_variant_iter_free(events);
            return g_dbus_method_invocation_return_value(
                call, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
        }
        // The menu's contents come from tray_menu() alone, so no update is reported before
        // showing.
        if (m == "AboutToShow")
            return g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
        if (m == "AboutToShowGroup")
            return g_dbus_method_invocation_return_value(
                call,
                g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                              g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        // Any method not matched above gets an unknown-method error.
        g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method);
    }

    std::unique_ptr<AppWindow> window_;
    Pixmap pixmap_;
    GObjectPtr<GDBusConnection> bus_;
    GDBusNodeInfo* node_ = nullptr; // lives as long as the program
    // Registration ids; 0 means the object was never registered.
    guint item_id_ = 0;
    guint menu_id_ = 0;
    std::string bus_name_;
};

// The one Tray whose address every D-Bus and idle callback receives as user data, so it stays at a
// fixed address for the life of the program.
Tray& tray() {
    static Tray instance;
    return instance;
}

// An error from start fails setup, while a missing session bus lets setup succeed with no tray.
[[maybe_unused]] const bool registered = register_plugin({
    .name = "tray",
    .register_services = {},
    .setup = [](App& app) { return tray().start(app); },
    .closed = {},
});

} // namespace

} // namespace zl::gtk
