#pragma once
// Small owners for GLib/GObject values, so no unref or g_free is ever missed.
#include <glib-object.h>

#include <memory>

namespace zl::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error != nullptr)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes != nullptr)
            g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Fills a GError* out-parameter and owns what it receives.
class GErrorOut {
  public:
    ~GErrorOut() { GErrorFree{}(error_); }
    GError** operator&() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    const char* message() const { return error_ != nullptr ? error_->message : ""; }

  private:
    GError* error_ = nullptr;
};

} // namespace zl::gtk
