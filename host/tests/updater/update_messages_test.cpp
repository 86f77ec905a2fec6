/*
 * Pins the exact texts and progress data that the updater hands to its caller. Failure
 * descriptions are matched against fixed sentences by the words they contain, setup and check
 * errors are wrapped in their own texts, and byte counts become a small JSON object. The expected
 * strings are spelled out in full, so a change of wording has to be made here too.
 */
#include <gtest/gtest.h>

#include "host/updater/update_messages.h"
#include "host/updater/update_progress.h"

namespace zk::updater {
namespace {

// Each sentence ends in "Detail: ", so the expected text is the sentence followed by the unchanged
// description.
const std::string kSignatureText =
    "Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again or contact "
    "support.\nDetail: ";
const std::string kNotFoundText =
    "Update file not found on server (404). The release may not have been uploaded yet. Please try again "
    "later.\nDetail: ";
const std::string kNetworkText =
    "Network error during download. Please check your internet connection and try again.\nDetail: ";
const std::string kInstallText = "Update installation failed.\nDetail: ";

// Several descriptions hold words of more than one class, and the earliest class wins. "signature
// missing after 404 network timeout" matches three and gets the signature text; "object not found;
// connect later" counts as not found before "connect" is considered.
TEST(UpdateMessages, InstallFailuresAreClassifiedInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"The signature verification failed", kSignatureText},
      {"invalid URL", kSignatureText},  // "invalid" is tested first, whatever its reason
      {"signature missing after 404 network timeout", kSignatureText},
      {"Download request failed with status: 404 Not Found", kNotFoundText},
      {"object not found; connect later", kNotFoundText},
      {"network error: Failed to connect to 127.0.0.1 port 9", kNetworkText},
      {"read timeout", kNetworkText},
      {"Connection refused", kInstallText},  // the tests are case-sensitive
      {"Invalid package", kInstallText},
      {"Not Found", kInstallText},
      {"cannot write the installer file: No space left on device", kInstallText},
  };
  for (const auto& [description, sentence] : cases)
    EXPECT_EQ(install_failure_text(description), sentence + description) << description;
}

TEST(UpdateMessages, CheckAndSetupTexts) {
  EXPECT_EQ(init_error_text("x"), "Updater init error: x");
  EXPECT_EQ(availability_check_failed_text(kNoReleaseJson),
            "Update check failed \u2014 cannot reach server.\nDetail: Could not fetch a valid release JSON from the "
            "remote");
  EXPECT_EQ(install_check_failed_text("d"),
            "Update check failed \u2014 cannot reach server. Please check your internet connection.\nDetail: d");
  EXPECT_EQ(download_status_description(404), "Download request failed with status: 404 Not Found");
  // The reason phrase is looked up from the number. 599 has none, so its text ends after the
  // number with no trailing space.
  EXPECT_EQ(download_status_description(503), "Download request failed with status: 503 Service Unavailable");
  EXPECT_EQ(download_status_description(599), "Download request failed with status: 599");
}

TEST(UpdateMessages, ProgressPayload) {
  struct Case {
    std::uint64_t downloaded;
    std::optional<std::uint64_t> total;
    const char* json;
  };
  // 512 of 2048 gives 25.0. An unknown total and a total of 0 both give 0.0, which avoids a
  // division by zero, but they stay distinct as null and 0 in `total`.
  const Case cases[] = {
      {512, 2048, R"({"downloaded":512,"percent":25.0,"total":2048})"},
      {2048, 2048, R"({"downloaded":2048,"percent":100.0,"total":2048})"},
      {700, std::nullopt, R"({"downloaded":700,"percent":0.0,"total":null})"},
      {700, 0, R"({"downloaded":700,"percent":0.0,"total":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_payload(c.downloaded, c.total).dump(), c.json);
  // One third has no exact binary form, so this row is compared with a tolerance of a few last
  // bits, not as printed text.
  EXPECT_DOUBLE_EQ(progress_payload(1, 3)["percent"].get<double>(), 1.0 / 3.0 * 100.0);
}

}  // namespace
}  // namespace zk::updater
