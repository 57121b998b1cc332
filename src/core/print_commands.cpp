/*
 * Registers four print commands in the command table. print_thermal_job parses its request, takes
 * the request's own settings or else the stored ones, and branches on the mode. network_tcp sends
 * the decoded ESC/POS bytes over the network. system_raw and system_image decode their payload and
 * pass it to spool, which writes a temporary file, submits it to the spooler, removes the file and
 * turns a failure into the user's text. save_and_open_pdf decodes the PDF, saves it through
 * save_pdf and opens the saved file when the host has an opener.
 */
#include "core/print_commands.hpp"

#include "core/fill.hpp"

#include "core/args.hpp"
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/file_opener.hpp"
#include "core/file_write.hpp"
#include "core/host_services.hpp"
#include "core/network_printer.hpp"
#include "core/pdf_save.hpp"
#include "core/printer_store.hpp"
#include "core/spooler.hpp"
#include "core/trim.hpp"

#include <chrono>
#include <filesystem>

namespace zl {

namespace {

// Passed to arg_as as the command name, so an error about the "req" member names this command.
constexpr std::string_view print_job = "print_thermal_job";

// Answers the host's printer when one is set, else a function-local static that is built on first
// use and shared by every later call.
const NetworkPrinter& network_of(const HostServices& host) {
    // Network delivery needs nothing from the platform; the production limits
    // apply unless a test put its own printer in.
    static const NetworkPrinter standard;
    return host.network != nullptr ? *host.network : standard;
}

// Milliseconds since the epoch as decimal digits; spool puts them between the prefix and the
// extension, such as "zl-escpos-" plus digits plus ".bin".
std::string millis_now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The per-kind texts that let a single spool routine serve both raw and picture jobs.
struct SpoolTexts {
    std::string_view prefix;       // "zl-escpos-" / "zl-receipt-"
    std::string_view extension;    // ".bin" / ".png"
    std::string_view write_failed; // the temp-file error text, "{}" for the reason
    std::string_view done;         // the success text, "{}" for the configured name
};

constexpr SpoolTexts raw_texts{"zl-escpos-", ".bin", "تعذر تجهيز ملف الطباعة المؤقت: {}",
                               "تمت الطباعة الحرارية الصامتة على {}"};
constexpr SpoolTexts image_texts{"zl-receipt-", ".png", "تعذر حفظ صورة الإيصال المؤقتة: {}",
                                 "تمت الطباعة الصامتة على {}"};

// Steps shared by raw and picture jobs once the payload is decoded: the
// printer name, the temporary file, the spooler, the file's removal.
Result<Json> spool(HostServices& host, const PrinterConfig& config, const Bytes& bytes,
                   const SpoolTexts& texts, bool image) {
    // The trimmed name is what the spooler gets, so a name of spaces only counts as no printer and
    // is refused before any file is written.
    const std::string printer(trim(config.printer_name));
    if (printer.empty())
        return fail("اختر الطابعة المثبتة على الجهاز أولاً");

    // An empty temporary folder is refused here, before a file name would be joined to it.
    if (host.folders.temp.empty())
        return fail(fill(texts.write_failed, {"no temporary folder"}));
    const auto file = host.folders.temp /
                      (std::string(texts.prefix) + millis_now() + std::string(texts.extension));
    // Replace mode: a leftover file with the same name is overwritten.
    if (auto written = write_file(file, bytes, WriteMode::replace); !written)
        return fail(fill(texts.write_failed, {written.error()}));

    SpoolResult outcome;
    // A host without a spooler gets the unavailable kind, so it is answered with the same text as
    // a spooler that could not be started.
    if (host.spooler == nullptr)
        outcome =
            std::unexpected(SpoolFailure{SpoolFailure::Kind::unavailable, "no print spooler"});
    else if (image)
        outcome = host.spooler->submit_image(printer, file);
    else
        outcome = host.spooler->submit_raw(printer, file);

    // The receipt's bytes must not pile up in the temporary folder, whatever
    // became of the job.
    std::error_code ignored;
    // Removal happens before the outcome is examined, so success and failure both clean up. Its
    // own error is ignored so that the print result is what gets reported.
    std::filesystem::remove(file, ignored);

    if (!outcome) {
        const auto& reason = outcome.error().reason;
        // An unavailable spooler's reason is shown as it is; a refusal is trimmed and shown after
        // the printer name.
        if (outcome.error().kind == SpoolFailure::Kind::unavailable)
            return fail(fill("تعذر تشغيل الطباعة الصامتة: {}", {reason}));
        return fail(fill("فشلت الطباعة على {}: {}", {printer, trim(reason)}));
    }
    return Json(fill(texts.done, {config.printer_name}));
}

// Network mode reads only the ESC/POS payload and the host and port from the settings; the text
// the network printer answers becomes the result.
Result<Json> print_network(HostServices& host, const PrinterConfig& config,
                           const PrintJobReq& req) {
    if (!req.escpos_base64)
        return fail("بيانات الطباعة ESC/POS غير موجودة");
    // White space around the base64 text is trimmed before decoding.
    auto bytes = base64_decode(trim(*req.escpos_base64));
    if (!bytes)
        return fail(fill("بيانات base64 غير صالحة: {}", {bytes.error()}));
    auto done = network_of(host).print(config.network_host, config.network_port, *bytes);
    if (!done)
        return fail(done.error());
    return Json(*done);
}

Result<Json> print_raw(HostServices& host, const PrinterConfig& config, const PrintJobReq& req) {
    if (!req.escpos_base64)
        return fail("بيانات الطباعة ESC/POS غير موجودة");
    auto bytes = base64_decode(trim(*req.escpos_base64));
    if (!bytes)
        return fail(fill("بيانات base64 غير صالحة: {}", {bytes.error()}));
    return spool(host, config, *bytes, raw_texts, false);
}

// Picture mode needs png_base64 and ignores any ESC/POS payload.
Result<Json> print_image(HostServices& host, const PrinterConfig& config, const PrintJobReq& req) {
    if (!req.png_base64)
        return fail("صورة الإيصال غير موجودة");
    auto bytes = base64_decode(trim(*req.png_base64));
    if (!bytes)
        return fail(fill("بيانات PNG غير صالحة: {}", {bytes.error()}));
    return spool(host, config, *bytes, image_texts, true);
}

Result<Json> print_thermal_job(const Json& args, HostServices& host) {
    auto req = arg_as<PrintJobReq>(args, "req", print_job, print_job_req_from_json);
    if (!req)
        return fail(req.error());
    // The stored settings are loaded only when the request carries none. Loading never fails, so a
    // missing file gives mode "disabled", which reaches the final failure.
    const PrinterConfig config = req->config ? *req->config : load_printer_config(host.folders);
    if (config.mode == "network_tcp")
        return print_network(host, config, *req);
    if (config.mode == "system_raw")
        return print_raw(host, config, *req);
    if (config.mode == "system_image")
        return print_image(host, config, *req);
    // Reached by "disabled" and by any mode text that matches none of the three.
    return fail("الطباعة الحرارية الصامتة غير مفعّلة");
}

Result<Json> test_network_printer(const Json& args, HostServices& host) {
    constexpr std::string_view command = "test_network_printer";
    auto target = arg<std::string>(args, "host", command);
    if (!target)
        return fail(target.error());
    auto port = arg<std::uint16_t>(args, "port", command);
    if (!port)
        return fail(port.error());
    auto done = network_of(host).test(*target, *port);
    if (!done)
        return fail(done.error());
    return Json(*done);
}

// Never fails: without a spooler the answer is an empty array, the same as a spooler that cannot
// be reached.
Result<Json> list_system_printers(const Json&, HostServices& host) {
    Json names = Json::array();
    if (host.spooler != nullptr)
        for (auto& name : host.spooler->list_printers())
            names.push_back(std::move(name));
    return names;
}

Result<Json> save_and_open_pdf(const Json& args, HostServices& host) {
    constexpr std::string_view command = "save_and_open_pdf";
    auto filename = arg<std::string>(args, "filename", command);
    if (!filename)
        return fail(filename.error());
    auto data = arg<std::string>(args, "base64Data", command);
    if (!data)
        return fail(data.error());
    // saveDownloads is optional; when it is absent, value_or(false) sends the file to the
    // temporary folder.
    auto to_downloads = optional_arg<bool>(args, "saveDownloads", command);
    if (!to_downloads)
        return fail(to_downloads.error());

    auto bytes = base64_decode(trim(*data));
    if (!bytes)
        return fail(fill("بيانات PDF غير صالحة: {}", {bytes.error()}));
    auto saved = save_pdf(host.folders, *filename, *bytes, to_downloads->value_or(false));
    if (!saved)
        return fail(saved.error());
    // Opening is best effort: whatever open answers is not examined and does not change the
    // answer.
    if (host.opener != nullptr)
        host.opener->open(*saved);
    return Json(saved->string());
}

} // namespace

// A non-object is refused. A null or absent config leaves the optional empty, which means the
// stored settings. A null or absent payload is skipped. A wrong type is reported after the
// member's name, such as "png_base64: " followed by the reason.
Result<PrintJobReq> print_job_req_from_json(const Json& value) {
    if (!value.is_object())
        return fail("متوقع كائن");
    PrintJobReq req;
    if (const Json* config = find_arg(value, "config"); config && !config->is_null()) {
        auto parsed = printer_config_from_json(*config);
        if (!parsed)
            return fail(fill("config: {}", {parsed.error()}));
        req.config = std::move(*parsed);
    }
    // Pairs each member name with a pointer to its optional, so both payloads go through one loop.
    for (auto [name, target] : {std::pair{"escpos_base64", &req.escpos_base64},
                                std::pair{"png_base64", &req.png_base64}}) {
        const Json* member = find_arg(value, name);
        if (member == nullptr || member->is_null())
            continue;
        auto text = decode_value<std::string>(*member);
        if (!text)
            return fail(fill("{}: {}", {name, text.error()}));
        *target = std::move(*text);
    }
    return req;
}

// These names are what the page invokes; each maps to one of the handlers above.
void add_print_commands(CommandTable& table) {
    table.add("print_thermal_job", print_thermal_job);
    table.add("test_network_printer", test_network_printer);
    table.add("list_system_printers", list_system_printers);
    table.add("save_and_open_pdf", save_and_open_pdf);
}

} // namespace zl
