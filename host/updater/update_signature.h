// Minisign keys and signatures, and the check of a downloaded package against them.
//
// Public-key setting: base64 of the key file's text ("untrusted comment: ..." line, then the base64 of
// "Ed" + 8-byte key id + 32-byte Ed25519 key).
// Signature: the signature file (untrusted comment, base64 of algorithm + key id + 64-byte signature,
// "trusted comment: <text>", base64 of the global signature over signature + text), accepted as the file's
// text, as base64 of that text, or as the signature line alone. "Ed" signs the package itself, "ED" its
// BLAKE2b-512 hash.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the package
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  // Absent when only the signature line was given.
  std::optional<std::string> trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Every description below contains "signature", so the install-failure classification names the signature.
Result<MinisignPublicKey> decode_public_key(std::string_view setting);
Result<MinisignSignature> decode_signature(std::string_view text);

inline constexpr std::string_view kSignatureMismatch = "The signature verification failed";

// Succeeds when the package carries a valid signature of the key; otherwise fails with the description.
Result<void> verify_package(std::string_view package, std::string_view signature_text,
                            std::string_view public_key_setting);

}  // namespace zk::updater
