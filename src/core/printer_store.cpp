/*
 * Keeps the printer settings record as a JSON file in the user's configuration folder. Loading
 * goes from the file text through parse_printer_config, which refuses a byte order mark, duplicate
 * keys and JSON errors, and then through printer_config_from_json, which lays each known member
 * over the defaults. Saving goes from the record to JSON, then to strictly formatted text, then to
 * replace_file, which writes a ".tmp" file and renames it over the target. Both paths first call
 * locate_printer_config, which creates the folder. load_printer_config swallows every error and
 * returns the default record, while save reports each failure.
 */
#include "core/printer_store.hpp"

#include "core/args.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

namespace zl {
namespace {

namespace fs = std::filesystem;

// Reads one member when present; a wrong type names the member.
template <class T> Result<void> read_member(const Json& object, std::string_view name, T& into) {
    // An absent member leaves `into` at its default and counts as success.
    auto it = object.find(name);
    if (it == object.end())
        return {};
    auto value = decode_value<T>(*it);
    if (!value)
        return fail(std::string(name) + ": " + value.error());
    into = std::move(*value);
    return {};
}

// Opened in binary mode so the bytes arrive unchanged; failing to open and failing to read give
// different texts.
Result<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot open");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail("cannot read");
    return text;
}

// Writes beside the file and renames over it, so a crash or a full disk never
// leaves a half-written settings file behind.
Result<void> replace_file(const fs::path& path, const std::string& text) {
    // The temporary file sits beside the target, for example "desktop-printer.json.tmp", so the
    // rename stays inside one folder.
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail(std::error_code(errno, std::generic_category()).message());
        out << text;
        // The flush makes write errors show on the stream while the temporary file can still be
        // removed.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return fail(std::error_code(errno, std::generic_category()).message());
        }
    }
    std::error_code ec;
    // rename replaces an existing settings file with the new one.
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fail(ec.message());
    }
    return {};
}

} // namespace

// A host without a configuration folder fails here; create_directories does not treat an existing
// folder as an error.
Result<fs::path> locate_printer_config(const Folders& folders) {
    if (folders.config.empty())
        return fail("تعذر الوصول لمجلد الإعدادات: لا يوجد مجلد إعدادات للمستخدم");
    std::error_code ec;
    fs::create_directories(folders.config, ec);
    if (ec)
        return fail("تعذر إنشاء مجلد الإعدادات: " + ec.message());
    return folders.config / printer_config_file_name;
}

Result<PrinterConfig> printer_config_from_json(const Json& value) {
    if (!value.is_object())
        return fail("متوقع كائن إعدادات");
    PrinterConfig config;
    // The initializer list evaluates all eight reads in member order, and each failed read leaves
    // its field untouched. The loop then reports the first failure in that order.
    for (auto step : {
             read_member(value, "mode", config.mode),
             read_member(value, "printer_name", config.printer_name),
             read_member(value, "network_host", config.network_host),
             read_member(value, "network_port", config.network_port),
             read_member(value, "paper_mm", config.paper_mm),
             read_member(value, "auto_cut", config.auto_cut),
             read_member(value, "open_drawer", config.open_drawer),
             read_member(value, "minimize_to_tray", config.minimize_to_tray),
         }) {
        if (!step)
            return fail(step.error());
    }
    return config;
}

Json printer_config_to_json(const PrinterConfig& config) {
    return Json{
        {"mode", config.mode},
        {"printer_name", config.printer_name},
        {"network_host", config.network_host},
        {"network_port", config.network_port},
        {"paper_mm", config.paper_mm},
        {"auto_cut", config.auto_cut},
        {"open_drawer", config.open_drawer},
        {"minimize_to_tray", config.minimize_to_tray},
    };
}

Result<PrinterConfig> parse_printer_config(std::string_view text) {
    // The JSON reader would skip a byte order mark silently; the file allows
    // nothing but white space around its one value.
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("byte order mark");

    // Later duplicates would silently win in the reader; the file is refused instead.
    std::vector<std::set<std::string>> keys_per_object;
    bool duplicated = false;
    // Each open object gets its own key set, so the same key in two different nested objects is
    // not a duplicate. Returning true keeps every parsed value.
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys_per_object.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            keys_per_object.pop_back();
            break;
        case Json::parse_event_t::key:
            // insert answers false for `second` when this object already had the key.
            if (!keys_per_object.back().insert(parsed.get<std::string>()).second)
                duplicated = true;
            break;
        default:
            break;
        }
        return true;
    };
    Json value;
    try {
        // Any syntax error, including anything but white space after the single value, throws and
        // becomes the error text.
        value = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::exception& e) {
        return fail(e.what());
    }
    // Checked only after the whole parse, once every object's keys have been seen.
    if (duplicated)
        return fail("duplicated member");
    return printer_config_from_json(value);
}

Result<std::string> format_printer_config(const PrinterConfig& config) {
    try {
        // Uses an indent of two spaces, writes non-ASCII text as it is, and with the strict
        // handler throws on invalid UTF-8 in a string, which is returned as the user's text.
        return printer_config_to_json(config).dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        return fail(std::string("خطأ في حفظ الإعدادات: ") + e.what());
    }
}

// Each failure along the way, whether the folder, the read or the parse, falls back to the default
// record.
PrinterConfig load_printer_config(const Folders& folders) {
    auto path = locate_printer_config(folders);
    if (!path)
        return {};
    auto text = read_file(*path);
    if (!text)
        return {};
    return parse_printer_config(*text).value_or(PrinterConfig{});
}

Result<PrinterConfig> save_printer_config(const Folders& folders, const PrinterConfig& config) {
    auto path = locate_printer_config(folders);
    if (!path)
        return fail(path.error());
    auto text = format_printer_config(config);
    if (!text)
        return fail(text.error());
    if (auto written = replace_file(*path, *text); !written)
        return fail("تعذر كتابة ملف الإعدادات: " + written.error());
    return config;
}

void add_printer_config_commands(CommandTable& table) {
    // The load command cannot fail: it always answers a full record.
    table.add("load_printer_config", [](const Json&, HostServices& host) -> Result<Json> {
        return printer_config_to_json(load_printer_config(host.folders));
    });
    table.add("save_printer_config", [](const Json& args, HostServices& host) -> Result<Json> {
        // The "config" argument is parsed with the same member rules as the file.
        auto config =
            arg_as<PrinterConfig>(args, "config", "save_printer_config", printer_config_from_json);
        if (!config)
            return fail(config.error());
        auto saved = save_printer_config(host.folders, *config);
        if (!saved)
            return fail(saved.error());
        return printer_config_to_json(*saved);
    });
}

} // namespace zl
