#pragma once
// The host's fixed configuration, decided at build time. The service origin is
// the one build setting (CMake ZL_SERVICE_ORIGIN); the content security policy,
// the update endpoint and the page globals of the entry document follow from it.
#include <string>
#include <string_view>

namespace zl {

struct AppConfig {
    std::string product_name = "Zellamo";
    std::string version = "1.0.0";
    // Also names the settings folder under the XDG config directory and the
    // single-instance socket folder under the XDG runtime directory.
    std::string identifier = "com.zellamo.desktop";
    std::string window_label = "main";
    std::string window_title = "Zellamo — مدير الشبكة والمكان";
    int width = 1340;
    int height = 860;
    int min_width = 1000;
    int min_height = 680;
    // The page loads as zellamo://app/index.html, so its origin is zellamo://app.
    std::string asset_scheme = "zellamo";
    std::string asset_host = "app";
    std::string start_path = "/index.html";
    std::string service_origin;
    // Where published installers are downloaded from (allowed by connect-src).
    std::string download_hosts[2] = {"https://github.com", "https://objects.githubusercontent.com"};
};

// The configuration of this build (service origin from ZL_SERVICE_ORIGIN).
AppConfig build_config();

// The start address of the page: zellamo://app/index.html.
std::string start_url(const AppConfig& config);
// The page's own origin: zellamo://app.
std::string page_origin(const AppConfig& config);
std::string update_endpoint(const AppConfig& config);
std::string api_base(const AppConfig& config);

// The Content-Security-Policy header value sent with every embedded asset.
std::string content_security_policy(const AppConfig& config);

// The operating-system family and processor architecture of this build
// ("linux", "x86_64"), as get_desktop_info reports them.
std::string_view build_os();
std::string_view build_arch();

} // namespace zl
