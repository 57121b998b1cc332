#pragma once
// The page reaches the host only through named commands. A command gets the
// object of named arguments and the host's services, and answers one JSON value
// or the user's error text. Unknown names are refused by the caller of dispatch.
#include "core/json.hpp"
#include "core/result.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zl {

struct HostServices;

using CommandHandler = std::function<Result<Json>(const Json& args, HostServices& host)>;

class CommandTable {
  public:
    void add(std::string name, CommandHandler handler) { handlers_[std::move(name)] = std::move(handler); }
    bool has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }
    // An unknown name answers the error "أمر غير معروف: {name}".
    Result<Json> dispatch(std::string_view name, const Json& args, HostServices& host) const;
    std::size_t size() const { return handlers_.size(); }

  private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

} // namespace zl
