/*
 * Derives the host's addresses and its content security policy from the build-time service origin,
 * and names the build's operating system and architecture. build_config strips trailing slashes
 * from the origin, so the derived addresses can join it with a path without doubling a slash.
 */
#include "core/config.hpp"

#include <algorithm>
#include <cctype>

#ifndef ZL_SERVICE_ORIGIN
#error "ZL_SERVICE_ORIGIN must be set by the build"
#endif

namespace zl {
namespace {

std::string_view origin_host(std::string_view origin) {
    auto start = origin.find("://");
    if (start == std::string_view::npos)
        return {};
    auto host = origin.substr(start + 3);
    if (host.starts_with('['))
        return {}; // IPv6 literal: no subdomains
    return host.substr(0, host.find(':'));
}

bool is_ip_or_single_label(std::string_view host) {
    if (host.find('.') == std::string_view::npos)
        return true; // localhost
    // A host made only of digits and dots is taken as an IPv4 address.
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

// "https://*.zellamo.example" for a named service host; nothing for an IP
// address or localhost, which have no subdomains.
std::string service_subdomains(const AppConfig& config) {
    auto host = origin_host(config.service_origin);
    if (host.empty() || is_ip_or_single_label(host))
        return {};
    // The leading space lets the result be appended straight after another source.
    return " https://*." + std::string(host);
}

} // namespace

AppConfig build_config() {
    AppConfig config;
    config.service_origin = ZL_SERVICE_ORIGIN;
    while (config.service_origin.ends_with('/'))
        config.service_origin.pop_back();
    return config;
}

std::string page_origin(const AppConfig& config) {
    return config.asset_scheme + "://" + config.asset_host;
}

std::string start_url(const AppConfig& config) {
    return page_origin(config) + config.start_path;
}

std::string update_endpoint(const AppConfig& config) {
    return config.service_origin + "/app/download/desktop/latest.json";
}

std::string api_base(const AppConfig& config) {
    return config.service_origin + "/api/v1";
}

std::string content_security_policy(const AppConfig& config) {
    const std::string& service = config.service_origin;
    const std::string subdomains = service_subdomains(config);
    const std::string scheme = config.asset_scheme + ":";
    std::string policy;
    // Directives are joined with "; ", and each one is its name, a space and its sources.
    auto directive = [&](std::string_view name, const std::string& sources) {
        if (!policy.empty())
            policy += "; ";
        policy += name;
        policy += ' ';
        policy += sources;
    };
    directive("default-src", "'self' " + scheme + " " + service);
    directive("script-src", "'self' 'unsafe-inline'");
    directive("style-src", "'self' 'unsafe-inline'");
    directive("style-src-attr", "'unsafe-inline'");
    directive("img-src", "'self' data: blob: " + service + " https:");
    directive("font-src", "'self' data:");
    // connect-src allows the service, its subdomains when it has a named host, and both download
    // hosts.
    directive("connect-src", "'self' " + service + subdomains + " " + config.download_hosts[0] +
                                 " " + config.download_hosts[1]);
    directive("media-src", "'self' blob: data:");
    directive("frame-src", "'self' blob: " + service + subdomains + " https:");
    return policy;
}

std::string_view build_os() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

std::string_view build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
    return "unknown";
#endif
}

} // namespace zl
