/*
 * Saves each page download into the Downloads folder and reports the outcome to the page as an
 * event. attach hooks the web context's download-started signal. Each download then gets a heap
 * Transfer stored on the download object, plus three handlers. decide-destination reserves an
 * empty new file and points WebKit at it. failed removes that file and reports the error, and
 * finished reports the save only if nothing failed. The Transfer is freed together with the
 * download object.
 */
#include "platform/linux/downloads.hpp"

#include "core/pdf_save.hpp"
#include "platform/linux/glib_ptr.hpp"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zl::gtk {
namespace {

constexpr std::string_view saved_event = "zl-desktop:file-saved";
constexpr std::string_view failed_event = "zl-desktop:file-failed";

// What one download keeps between its signals.
struct Transfer {
    DownloadSaver* saver = nullptr;
    std::string name;                  // the name the user asked for, as saved
    std::filesystem::path file;        // the reserved file in Downloads
    bool failed = false;
};

// Destroy notify for the "zl-transfer" data: the Transfer lives exactly as long as the download
// object it is attached to.
void forget(gpointer data) {
    delete static_cast<Transfer*>(data);
}

Transfer* transfer_of(WebKitDownload* download) {
    return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), "zl-transfer"));
}

// The flag keeps each download to one failure event. A cancel made in on_decide_destination is
// followed by WebKit's own failed signal, which must not report a second time.
void report_failure(Transfer* transfer, const std::string& error) {
    if (transfer->failed)
        return;
    transfer->failed = true;
    transfer->saver->emit(failed_event, Json{{"name", transfer->name}, {"error", error}});
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    Transfer* transfer = transfer_of(download);
    const Folders& folders = transfer->saver->folders();
    transfer->name = download_file_name(suggested != nullptr ? suggested : "");
    std::error_code ec;
    // A relative path would resolve against the working directory rather than a real Downloads
    // folder, so it is refused like a missing one.
    if (folders.downloads.empty() || folders.downloads.is_relative()) {
        report_failure(transfer, "تعذر تجهيز مجلد التنزيلات: no Downloads folder");
        webkit_download_cancel(download);
        return TRUE;
    }
    std::filesystem::create_directories(folders.downloads, ec);
    // The name is taken now, empty, so that no other save can take it; WebKit
    // then writes over this one file of ours and nothing else.
    auto reserved = ec ? Result<std::filesystem::path>(fail(ec.message()))
                       : save_new_file(folders.downloads, transfer->name, {},
                                       std::chrono::system_clock::now(), "{}");
    if (!reserved) {
        report_failure(transfer, "تعذر حفظ الملف: " + reserved.error());
        webkit_download_cancel(download);
        return TRUE;
    }
    transfer->file = *reserved;
    // Events name the file as it was reserved on disk, not as it was asked for.
    transfer->name = reserved->filename().string();
    GCharPtr uri(g_filename_to_uri(reserved->c_str(), nullptr, nullptr));
    // The reserved file already exists, so without overwrite WebKit would refuse the destination
    // and fail the download.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    // TRUE marks the destination as decided, so WebKit's default choice of destination is not
    // used.
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Transfer* transfer = transfer_of(download);
    // A half-written or still empty reserved file is no saved file.
    if (!transfer->file.empty()) {
        std::error_code ec;
        std::filesystem::remove(transfer->file, ec);
    }
    report_failure(transfer, std::string("تعذر حفظ الملف: ") +
                                 (error != nullptr ? error->message : "unknown"));
}

void on_finished(WebKitDownload* download, gpointer) {
    Transfer* transfer = transfer_of(download);
    // finished also follows a failed download. The flag stops a saved event after a failure event,
    // and an empty file means no reservation was ever made.
    if (transfer->failed || transfer->file.empty())
        return;
    transfer->saver->emit(saved_event,
                          Json{{"name", transfer->name}, {"path", transfer->file.string()}});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer saver_ptr) {
    auto* transfer = new Transfer;
    transfer->saver = static_cast<DownloadSaver*>(saver_ptr);
    g_object_set_data_full(G_OBJECT(download), "zl-transfer", transfer, forget);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

} // namespace

void DownloadSaver::attach(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), this);
}

} // namespace zl::gtk
