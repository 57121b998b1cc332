#pragma once
// Files the page downloads (a CSV export, an <a download> of a blob) go into
// the user's Downloads folder under the PDF naming rule, never over an existing
// file, and the page hears where each one went: "zl-desktop:file-saved" with
// {name, path}, or "zl-desktop:file-failed" with {name, error}.
#include "core/folders.hpp"
#include "core/json.hpp"

#include <functional>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace zl::gtk {

using EmitEvent = std::function<void(std::string_view name, const Json& payload)>;

class DownloadSaver {
  public:
    DownloadSaver(const Folders& folders, EmitEvent emit) : folders_(folders), emit_(std::move(emit)) {}
    DownloadSaver(const DownloadSaver&) = delete;
    DownloadSaver& operator=(const DownloadSaver&) = delete;

    void attach(WebKitWebContext* context);

    // Internal to the download's signal handlers.
    const Folders& folders() const { return folders_; }
    void emit(std::string_view name, const Json& payload) const { emit_(name, payload); }

  private:
    const Folders& folders_;
    EmitEvent emit_;
};

} // namespace zl::gtk
