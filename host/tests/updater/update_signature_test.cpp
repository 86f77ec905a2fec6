// Package verification against keys and signatures made by the real minisign tool.
#include <gtest/gtest.h>

#include "host/tests/update_test_support.h"
#include "host/updater/update_signature.h"

namespace zk::updater {
namespace {

using test::SignatureForm;

// Why the package is refused, or nothing when it is accepted.
std::optional<std::string> refusal(std::string_view package, std::string_view signature, std::string_view key) {
  // Both outcomes become one optional string, so a test compares the full message with EXPECT_EQ
  // and an accepted package equals std::nullopt.
  const auto verified = verify_package(package, signature, key);
  if (verified) return std::nullopt;
  return verified.error();
}

// The keys, package and signatures are made once and shared by the tests below. Those tests alter
// copies, because a change to the shared strings would leak into whichever test runs next.
class UpdateSignature : public ::testing::Test {
 protected:
  // The order matters: the keys are generated inside the folder, and the package must be on disk
  // before signing because sign() takes a path. The tests then verify the in-memory package_, so
  // it must hold the same bytes as the file.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    keys_ = new test::MinisignKeys(test::MinisignKeys::generate(dir_->path()));
    other_keys_ = new test::MinisignKeys(test::MinisignKeys::generate(dir_->path(), "other"));
    package_ = std::string("#!/bin/sh\necho installer\n") + std::string(100000, '\x7f');
    test::write_file(dir_->path() / "package", package_);
    // The flag picks the algorithm: false gives the tool's default prehashed signature, true the
    // legacy one.
    prehashed_ = keys_->sign(dir_->path() / "package", false);
    legacy_ = keys_->sign(dir_->path() / "package", true);
  }
  // The folder goes last because both key pairs were made inside it.
  static void TearDownTestSuite() {
    delete keys_;
    delete other_keys_;
    delete dir_;
  }

  // These are static because gtest builds a new fixture object for each test, while the suite
  // set-up runs without one.
  static inline test::TempDir* dir_ = nullptr;
  static inline test::MinisignKeys* keys_ = nullptr;
  static inline test::MinisignKeys* other_keys_ = nullptr;
  static inline std::string package_, prehashed_, legacy_;
};

TEST_F(UpdateSignature, BothAlgorithmsVerifyInEveryForm) {
  // The tool's default signs the BLAKE2b-512 hash ("ED"); -l signs the file itself ("Ed").
  ASSERT_EQ(test::signature_in_form(prehashed_, SignatureForm::SignatureLine).substr(0, 2), "RU");
  // Base64 packs six bits per character, so "Ed" (0x45 0x64) starts "RW" and "ED" (0x45 0x44)
  // starts "RU". Without these checks the loop could run twice over the same algorithm unnoticed.
  ASSERT_EQ(test::signature_in_form(legacy_, SignatureForm::SignatureLine).substr(0, 2), "RW");
  for (const auto* file : {&prehashed_, &legacy_}) {
    for (auto form : {SignatureForm::Base64OfFile, SignatureForm::FileText, SignatureForm::SignatureLine}) {
      std::string sig = test::signature_in_form(*file, form);
      EXPECT_EQ(refusal(package_, sig, keys_->key_setting()), std::nullopt)
          << (file == &legacy_ ? "Ed" : "ED") << " form " << static_cast<int>(form);
      // The same signature with CRLF line ends and surrounding blanks, as pasted texts arrive.
      std::string pasted = "  ";
      for (char c : sig) pasted += c == '\n' ? std::string("\r\n") : std::string(1, c);
      pasted += "\r\n ";
      EXPECT_EQ(refusal(package_, pasted, keys_->key_setting()), std::nullopt);
    }
  }
}

TEST_F(UpdateSignature, RejectsWhatDoesNotMatch) {
  std::string tampered = package_;
  // Flipping one bit in the middle keeps the size at 100025 bytes, so the refusal cannot come from
  // a length check.
  tampered[tampered.size() / 2] ^= 1;
  // The trusted comment is covered by the global signature in both algorithms.
  const auto comment_edited = [](std::string file) {
    // The leading newline in the search matters: "untrusted comment: " on the first line also
    // contains "trusted comment: ". The match is 18 characters long, so +18 lands on the comment's
    // text, where nine characters replace nine. The parameter is a copy, so the shared signature
    // stays intact.
    return file.replace(file.find("\ntrusted comment: ") + 18, 9, "TIMESTAMP");
  };

  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    std::string key;
    std::string expected;
  };
  const std::string key = keys_->key_setting();
  // The rows with an edited comment keep the genuine package, so its own signature still matches
  // and the global signature has to give the change away. The bare line carries no trusted
  // comment, so that row rests on the package signature alone.
  const Case cases[] = {
      {"tampered, ED", tampered, test::base64(prehashed_), key, std::string(kSignatureMismatch)},
      {"tampered, Ed", tampered, test::base64(legacy_), key, std::string(kSignatureMismatch)},
      {"tampered, bare line", tampered, test::signature_in_form(legacy_, SignatureForm::SignatureLine), key,
       std::string(kSignatureMismatch)},
      {"trusted comment edited, ED", package_, comment_edited(prehashed_), key, std::string(kSignatureMismatch)},
      {"trusted comment edited, Ed", package_, comment_edited(legacy_), key, std::string(kSignatureMismatch)},
      {"trusted comment edited, Ed, as base64", package_, test::base64(comment_edited(legacy_)), key,
       std::string(kSignatureMismatch)},
      {"empty package", "", test::base64(prehashed_), key, std::string(kSignatureMismatch)},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.package, c.signature, c.key), c.expected) << c.name;

  // Another key: the ids differ.
  auto other = refusal(package_, test::base64(prehashed_), other_keys_->key_setting());
  // An assertion that stops the test is needed here, since the next line dereferences the
  // optional.
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->rfind("the signature was made with key id ", 0), 0u) << *other;
}

TEST_F(UpdateSignature, UndecodableInputsNameTheSignature) {
  const std::string key = keys_->key_setting();
  // Searching back from size - 2 skips the final newline and finds the one before the last line.
  // For "a\nb\nc\nd\n" it finds index 5 and keeps "a\nb\nc".
  std::string three_lines = prehashed_.substr(0, prehashed_.rfind('\n', prehashed_.size() - 2));
  // Two algorithm bytes plus 72 others make the expected 74, so the length check passes and the
  // algorithm check is reached.
  std::string bad_algorithm = test::base64("XX" + std::string(72, 'a'));
  const std::pair<std::string, std::string> bad_signatures[] = {
      {"", "the update signature could not be decoded: the signature line is not base64 of 74 bytes"},
      {"not a signature", "the update signature could not be decoded: the signature line is not base64 of 74 bytes"},
      {bad_algorithm, "the update signature could not be decoded: unsupported signature algorithm"},
      {three_lines,
       "the update signature could not be decoded: expected four lines: untrusted comment, signature, trusted "
       "comment, global signature"},
  };
  for (const auto& [sig, expected] : bad_signatures) EXPECT_EQ(refusal(package_, sig, key), expected) << sig;

  // Here the signature is good and the key is broken, the reverse of the list above. In the last
  // row the outer base64 decodes to two lines, but "RWQ" holds just two whole bytes.
  const std::pair<std::string, std::string> bad_keys[] = {
      {"", "invalid public key for signature verification: expected a comment line and a key line"},
      {"%%%", "invalid public key for signature verification: the setting is not base64 text"},
      {test::base64("untrusted comment: x\nRWQ\n"),
       "invalid public key for signature verification: the key line is not base64 of an Ed25519 key"},
  };
  for (const auto& [bad_key, expected] : bad_keys)
    EXPECT_EQ(refusal(package_, test::base64(prehashed_), bad_key), expected) << bad_key;
}

TEST_F(UpdateSignature, KeySettingLengthIsNotFixed) {
  // The comment's id drops leading zeros, so the setting is not always 152 characters: only the key line counts.
  std::string file = test::read_file(keys_->public_file);
  std::string shortened = "untrusted comment: minisign public key 1234\n" + file.substr(file.find('\n') + 1);
  // A 16-digit id gives a 113-byte file and 152 base64 characters; this four-digit one gives 101
  // bytes and 136. If the size were still 152, the acceptance below would prove nothing.
  EXPECT_NE(test::base64(shortened).size(), 152u);
  EXPECT_EQ(refusal(package_, test::base64(prehashed_), test::base64(shortened)), std::nullopt);
}

}  // namespace
}  // namespace zk::updater
