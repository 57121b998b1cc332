// Argument extraction: exact names, types, and errors that name the argument
// and the command.
#include "core/args.hpp"

#include <gtest/gtest.h>

using zl::Json;

namespace {

// Command name passed to every extraction here; the error texts are checked for containing it.
constexpr const char* command = "test_network_printer";

// One parameterised case: `ok` says whether extraction should succeed, and `value` is checked only
// when it does.
struct PortCase {
    const char* name;
    Json args;
    bool ok;
    std::uint16_t value;
};

class PortArgument : public ::testing::TestWithParam<PortCase> {};

// The error is streamed on the ASSERT so an unexpected rejection shows its reason. On failure the
// text must name both the argument and the command.
TEST_P(PortArgument, ReadsWholeNumbersFrom0To65535Only) {
    auto port = zl::arg<std::uint16_t>(GetParam().args, "port", command);
    ASSERT_EQ(port.has_value(), GetParam().ok) << (port ? "" : port.error());
    if (port) {
        EXPECT_EQ(*port, GetParam().value);
    } else {
        EXPECT_NE(port.error().find("port"), std::string::npos);
        EXPECT_NE(port.error().find(command), std::string::npos);
    }
}

// The cases cover the range edges 0 and 65535 and one past each, a fraction, wrong JSON types,
// missing and null members, a key in a different case, args that are not an object, and extra
// members that are ignored. The lambda names each instance after `name`, so names must be unique
// and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Values, PortArgument,
    ::testing::Values(PortCase{"typical", Json{{"port", 9100}}, true, 9100},
                      PortCase{"zero", Json{{"port", 0}}, true, 0},
                      PortCase{"largest", Json{{"port", 65535}}, true, 65535},
                      PortCase{"too_large", Json{{"port", 65536}}, false, 0},
                      PortCase{"negative", Json{{"port", -1}}, false, 0},
                      PortCase{"fraction", Json{{"port", 91.5}}, false, 0},
                      PortCase{"text", Json{{"port", "9100"}}, false, 0},
                      PortCase{"boolean", Json{{"port", true}}, false, 0},
                      PortCase{"missing", Json::object(), false, 0},
                      PortCase{"null", Json{{"port", nullptr}}, false, 0},
                      PortCase{"other_case", Json{{"Port", 9100}}, false, 0},
                      PortCase{"args_not_an_object", Json::array({9100}), false, 0},
                      PortCase{"unknown_members_ignored",
                               Json{{"port", 80}, {"host", "x"}, {"PORT", "y"}}, true, 80}),
    [](const auto& p) { return std::string(p.param.name); });

// Both texts are pinned exactly: a missing argument and a wrong type get different messages, and
// each includes the argument name and the command name.
TEST(Args, ErrorTextsNameTheArgumentAndTheCommand) {
    auto missing = zl::arg<std::string>(Json::object(), "host", command);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "الوسيط host مطلوب للأمر test_network_printer");

    auto wrong = zl::arg<std::string>(Json{{"host", 5}}, "host", command);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "قيمة غير صالحة للوسيط host في الأمر test_network_printer: متوقع نص");
}

// base64Data and base64data both exist, so the first lookup shows there is no case folding, and
// asking for Base64Data fails.
TEST(Args, MatchesNamesExactlyWhateverTheirStyle) {
    const Json args{{"base64Data", "QUJD"}, {"base64data", "other"}, {"saveDownloads", true}};
    EXPECT_EQ(zl::arg<std::string>(args, "base64Data", "save_and_open_pdf").value(), "QUJD");
    EXPECT_EQ(zl::optional_arg<bool>(args, "saveDownloads", "save_and_open_pdf").value(), true);
    EXPECT_FALSE(zl::arg<std::string>(args, "Base64Data", "save_and_open_pdf"));
}

// Missing and null both give a successful Result holding nullopt, but a string where a bool is
// expected is still an error naming the argument and the command.
TEST(Args, OptionalArgumentsTreatMissingAndNullAlikeButNotWrongTypes) {
    EXPECT_EQ(zl::optional_arg<bool>(Json::object(), "saveDownloads", "save_and_open_pdf").value(),
              std::nullopt);
    EXPECT_EQ(zl::optional_arg<bool>(Json{{"saveDownloads", nullptr}}, "saveDownloads",
                                     "save_and_open_pdf")
                  .value(),
              std::nullopt);
    auto wrong = zl::optional_arg<bool>(Json{{"saveDownloads", "true"}}, "saveDownloads",
                                        "save_and_open_pdf");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("saveDownloads"), std::string::npos);
    EXPECT_NE(wrong.error().find("save_and_open_pdf"), std::string::npos);
}

// arg_as leaves the type check to the caller's decoder and wraps the decoder's message in the
// standard invalid-value text; the number 3 is refused, while an empty object decodes to 1.
TEST(Args, RecordArgumentsUseTheCallersDecoderAndKeepItsReason) {
    auto decode = [](const Json& v) -> zl::Result<int> {
        if (!v.is_object())
            return zl::fail("متوقع كائن");
        return 1;
    };
    auto bad = zl::arg_as<int>(Json{{"req", 3}}, "req", "print_thermal_job", decode);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "قيمة غير صالحة للوسيط req في الأمر print_thermal_job: متوقع كائن");
    EXPECT_EQ(
        zl::arg_as<int>(Json{{"req", Json::object()}}, "req", "print_thermal_job", decode).value(),
        1);
}

} // namespace
