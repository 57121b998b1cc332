/*
 * Decides whether an address from the page may go to the browser, and names it for the log without
 * its path or credentials. is_outside_address checks the scheme and the characters, and
 * judge_outside adds the recent-input rule on top. outside_refusal_text turns a verdict into the
 * user's text. add_outside_commands registers the page command that hands the address to the
 * host's OutsideOpener.
 */
#include "core/outside.hpp"

#include "core/args.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"

#include <algorithm>
#include <array>

namespace zl {
namespace {

// Lowers ASCII letters only; other bytes, UTF-8 included, pass unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so the prefix must already be lowercase, as every entry of schemes is.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix,
                              [](char a, char b) { return lower(a) == b; });
}

constexpr std::array<std::string_view, 4> schemes{"https://", "http://", "mailto:", "tel:"};

// Answers the list's lowercase entry, not the address's own spelling, or empty when no scheme
// matches.
std::string_view scheme_of(std::string_view uri) {
    for (auto scheme : schemes)
        if (starts_with_nocase(uri, scheme))
            return scheme;
    return {};
}

} // namespace

bool is_outside_address(std::string_view uri) {
    const auto scheme = scheme_of(uri);
    // A bare scheme such as "tel:" names nothing.
    if (scheme.empty() || uri.size() == scheme.size())
        return false;
    // A browser would read a blank or a control character differently from
    // what the page showed the user.
    if (std::ranges::any_of(uri, [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        }))
        return false;
    if (scheme.ends_with("//")) {
        const auto rest = uri.substr(scheme.size());
        // A web address needs a host: "https:///x" or "https://?x" name none.
        return rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
    }
    return true;
}

std::string outside_log_name(std::string_view uri) {
    const auto scheme = scheme_of(uri);
    if (scheme.empty()) {
        // An unknown scheme is logged up to its colon only when the colon lies within the first 17
        // characters. So "javascript:alert(1)" logs as "javascript:", and a long string with no
        // early colon logs as "(no scheme)".
        const auto colon = uri.find(':');
        return colon == std::string_view::npos || colon > 16 ? std::string("(no scheme)")
                                                           : std::string(uri.substr(0, colon + 1));
    }
    std::string name;
    for (char c : scheme)
        name += lower(c);
    if (!scheme.ends_with("//"))
        return name;
    const auto rest = uri.substr(scheme.size());
    const auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    // Credentials in front of the host never reach the log.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    return name + std::string(authority);
}

OutsideVerdict judge_outside(std::string_view uri,
                             std::optional<std::chrono::steady_clock::time_point> last_input,
                             std::chrono::steady_clock::time_point now) {
    if (!is_outside_address(uri))
        return OutsideVerdict::not_outside;
    // Exactly 5000 ms after the input still opens. A last input later than now counts as no input.
    if (!last_input || *last_input > now || now - *last_input > outside_input_window)
        return OutsideVerdict::no_recent_input;
    return OutsideVerdict::open;
}

std::string_view outside_refusal_text(OutsideVerdict verdict) {
    switch (verdict) {
    case OutsideVerdict::open:
        return "";
    case OutsideVerdict::not_outside:
        return "العنوان ده مش لينك ينفع يتفتح في المتصفح";
    case OutsideVerdict::no_recent_input:
        return "اللينك ما اتفتحش لأن البرنامج ما لقاش ضغطة منك قبلها. دوس على الزرار تاني";
    }
    // Reached only for a value outside the enum.
    return "";
}

void add_outside_commands(CommandTable& table) {
    table.add("open_outside", [](const Json& args, HostServices& host) -> Result<Json> {
        auto url = arg<std::string>(args, "url", "open_outside");
        if (!url)
            return fail(url.error());
        if (host.outside == nullptr)
            return fail("فتح اللينكات في المتصفح مش متاح هنا");
        // This command does not apply the recent-input rule itself. A refusal from the opener is
        // passed through as the failure text.
        if (auto opened = host.outside->open_outside(*url); !opened)
            return fail(opened.error());
        return Json(true);
    });
}

} // namespace zl
