#include "platform/linux/desktop_app.hpp"

#include "core/bridge_protocol.hpp"
#include "core/window_commands.hpp"
#include "platform/linux/asset_scheme.hpp"
#include "platform/linux/folders.hpp"
#include "platform/linux/glib_ptr.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>


namespace zl::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer app_ptr) {
    auto* app = static_cast<DesktopApp*>(app_ptr);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The page opens no second window of the host; an outside address goes
        // to the browser when the user's input asked for it (the rule of
        // core/outside.hpp, which also logs a refusal).
        (void)app->outside().open_outside(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return app->decide_navigation(action, uri, decision) ? TRUE : FALSE;
}

// Loads that fetch nothing (about:blank) never start a main resource; once such
// a document is committed in the main frame, the application comes back.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer app_ptr) {
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<DesktopApp*>(app_ptr)->return_to_app(view);
}

// The policy API cannot tell a frame from the main frame; the main resource
// of a load can, and it starts before anything of the document arrives.
void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer app_ptr) {
    if (webkit_web_view_get_main_resource(view) != resource)
        return;
    static_cast<DesktopApp*>(app_ptr)->hold_main_frame(webkit_uri_request_get_uri(request));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    // Only editing entries: "Reload", "Back" or "Open link in new window"
    // would take the page away or open windows the host does not have.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* it = items; it != nullptr; it = it->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(it->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
            break;
        default:
            webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer app_ptr) {
    static_cast<DesktopApp*>(app_ptr)->request_close();
    return TRUE; // hiding or ending is decided above, never by GTK's default
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer app_ptr) {
    // A crashed page would leave an empty window: bring the application back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* app = static_cast<DesktopApp*>(app_ptr);
    webkit_web_view_load_uri(view, app->start_uri().c_str());
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer app_ptr) {
    return static_cast<DesktopApp*>(app_ptr)->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer app_ptr) {
    auto* app = static_cast<DesktopApp*>(app_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Zellamo");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

} // namespace

DesktopApp::DesktopApp(const AppContext& context, CommandTable table, HostServices services)
    : context_(context), table_(std::move(table)), services_(std::move(services)),
      bridge_(context_, table_, services_),
      downloads_(services_.folders,
                 [this](std::string_view name, const Json& payload) { emit_event(name, payload); }) {}

DesktopApp::~DesktopApp() {
    services_.window = nullptr;
    services_.outside = nullptr;
    main_window_.reset();
    if (window_ != nullptr)
        gtk_widget_destroy(window_);
    if (web_context_ != nullptr)
        g_object_unref(web_context_);
}

std::string DesktopApp::start_uri() const {
    return start_url(context_.config);
}

WebKitWebView* DesktopApp::automation_view() {
    // The driver gets the one main window; it may not open others.
    if (automation_view_given_)
        return nullptr;
    automation_view_given_ = true;
    return view_;
}

bool DesktopApp::decide_navigation(WebKitNavigationAction* action, const char* uri,
                                   WebKitPolicyDecision* decision) {
    // Frames are governed by the content security policy, which WebKit checks
    // before this point; the main frame is held on its own page by
    // hold_main_frame once its load shows which frame it is.
    leaving_by_user_.clear();
    if (!is_app_page(uri, context_.config) &&
        webkit_navigation_action_get_navigation_type(action) ==
            WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        webkit_navigation_action_is_user_gesture(action))
        leaving_by_user_ = uri;
    webkit_policy_decision_use(decision);
    return true;
}

void DesktopApp::hold_main_frame(const char* uri) {
    if (uri == nullptr || is_app_page(uri, context_.config))
        return;
    // The main frame never leaves the application: the load stops and the
    // page stays as it was; a link the user followed opens in the browser.
    const bool followed_link = leaving_by_user_ == uri;
    const std::string target = uri;
    webkit_web_view_stop_loading(view_);
    if (followed_link)
        (void)outside_.open_outside(target);
    leaving_by_user_.clear();
}

void DesktopApp::return_to_app(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && is_app_page(uri, context_.config))
        return;
    if (webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    else
        webkit_web_view_load_uri(view, start_uri().c_str());
}

GtkWindow* DesktopApp::window() {
    return GTK_WINDOW(window_);
}

Result<void> DesktopApp::build_window() {
    const AppConfig& config = context_.config;
    const std::string data = data_folder(config.identifier).string();
    const std::string cache = cache_folder(config.identifier).string();
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr)));
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager.get());
    register_asset_scheme(web_context_, context_);
    downloads_.attach(web_context_);

    // Automation exists only when WebKitWebDriver started this process (it sets
    // the inspector server address); an ordinary start never allows it.
    automation_ = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    if (automation_) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    bridge_.install(content.get());
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    g_object_set(settings.get(), "enable-developer-extras", automation_,
                 "javascript-can-access-clipboard", TRUE, "enable-back-forward-navigation-gestures",
                 FALSE, "enable-write-console-messages-to-stdout", automation_, nullptr);
    // Pages ask for outside addresses after awaited answers too; the engine's
    // pop-up blocker would drop those without a word, so every request reaches
    // decide-policy, where the host's input rule decides (no window ever opens).
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content.get(),
        "settings", settings.get(), "is-controlled-by-automation", automation_, nullptr));
    bridge_.attach(view_);
    outside_.watch(GTK_WIDGET(view_));
    bridge_.on_input([this] { outside_.note_input(); });
    services_.outside = &outside_;
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &transparent);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "resource-load-started", G_CALLBACK(on_resource_load_started), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config.window_title.c_str());
    gtk_window_set_role(window, config.window_label.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    // An RGBA visual lets the page's rounded corners show the desktop behind.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
        gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry limits{};
    limits.min_width = config.min_width;
    limits.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_widget_set_size_request(GTK_WIDGET(view_), config.min_width, config.min_height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);

    main_window_ = std::make_unique<MainWindow>(
        window, view_, [this](CloseOutcome outcome) { after_close(outcome); });
    services_.window = main_window_.get();

    gtk_widget_show_all(window_);
    gtk_window_present(window);
    return {};
}

Result<int> DesktopApp::run() {
    if (!gtk_init_check(nullptr, nullptr))
        return fail("cannot open the display");
    if (auto built = build_window(); !built)
        return fail(built.error());
    for (Plugin& plugin : registered_plugins()) {
        if (!plugin.setup)
            continue;
        if (auto ready = plugin.setup(*this); !ready)
            return fail(std::string(plugin.name) + ": " + ready.error());
    }
    webkit_web_view_load_uri(view_, start_uri().c_str());
    if (!quitting_)
        gtk_main();
    return exit_code_;
}

void DesktopApp::show_main_window() {
    if (main_window_)
        main_window_->show_and_focus();
}

void DesktopApp::hide_main_window() {
    if (window_ != nullptr)
        gtk_widget_hide(window_);
}

bool DesktopApp::main_window_in_front() const {
    return main_window_ && main_window_->in_front();
}

void DesktopApp::emit_event(std::string_view name, const Json& payload) {
    bridge_.emit_event(name, payload);
}

CloseOutcome DesktopApp::request_close() {
    const CloseOutcome outcome = close_hides_to_tray(services_.folders)
                                     ? CloseOutcome::hidden_to_tray
                                     : CloseOutcome::ending;
    if (outcome == CloseOutcome::hidden_to_tray)
        hide_main_window();
    after_close(outcome);
    return outcome;
}

void DesktopApp::after_close(CloseOutcome outcome) {
    for (Plugin& plugin : registered_plugins())
        if (plugin.closed)
            plugin.closed(*this, outcome);
    if (outcome == CloseOutcome::ending)
        quit(0);
}

void DesktopApp::quit(int exit_code) {
    exit_code_ = exit_code;
    if (quitting_)
        return;
    quitting_ = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

} // namespace zl::gtk
