#pragma once
// Outside addresses (WhatsApp, payment pages, router links, mail and telephone)
// open in the user's browser, never in the window. Pages often ask for them
// after an awaited answer, long after the press that started it, so the rule is
// the user's last real input in the window rather than the engine's gesture
// flag: a request within a few seconds of it opens, one without it is refused
// and written to the log, so a page can never open the browser on its own.
#include "core/result.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

class CommandTable;

// How long after the user's last press or key an outside address may open.
inline constexpr std::chrono::milliseconds outside_input_window{5000};

// http://, https:// (with a host), mailto: or tel: with something after the
// scheme; the scheme in any letter case. Blanks and control characters refuse.
bool is_outside_address(std::string_view uri);

// "scheme://host" (or just the scheme for mailto:/tel:) for the log; the path
// and query of a payment page or a message may carry what the log must not.
std::string outside_log_name(std::string_view uri);

enum class OutsideVerdict { open, not_outside, no_recent_input };

// `last_input` is the monotonic time of the user's last real input, if any.
OutsideVerdict judge_outside(std::string_view uri,
                             std::optional<std::chrono::steady_clock::time_point> last_input,
                             std::chrono::steady_clock::time_point now);

// The user's text for a refusal ("" for open).
std::string_view outside_refusal_text(OutsideVerdict verdict);

// The platform's browser hand-over, ruled by judge_outside.
class OutsideOpener {
  public:
    virtual ~OutsideOpener() = default;
    // Opens the address in the default browser, or answers why it did not.
    virtual Result<void> open_outside(std::string_view uri) = 0;
};

// open_outside {url}: answers true once the browser was asked, else fails with
// the refusal's text.
void add_outside_commands(CommandTable& table);

} // namespace zl
