#pragma once
// Desktop notifications as the page sees them: a permission that the platform may
// or may not model, and showing one notification with a title and a body.
#include "core/result.hpp"

#include <string>
#include <string_view>

namespace zl {

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual bool permission_granted() = 0;
    // "granted", "denied" or "default".
    virtual std::string request_permission() = 0;
    virtual Result<void> notify(std::string_view title, std::string_view body) = 0;
};

} // namespace zl
