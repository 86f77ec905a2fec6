/*
 * Decides whether a package carries a valid minisign signature of the configured key.
 * verify_package initialises libsodium, decodes the key and then the signature, compares their key
 * ids and ends with the Ed25519 checks; the first step that fails gives the returned reason. Both
 * decoders work alike: text is trimmed, split into lines and base64-decoded, and the length is
 * checked before fixed offsets are read. Nothing is kept between calls.
 */
#include "host/updater/update_signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/text/ascii_text.h"

namespace zk::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

// With a non-null end pointer libsodium stops at the first character it cannot use and reports
// where, so the comparison with the end of the text is what refuses trailing characters. The
// buffer size rounds up: 100 characters give room for 78 bytes, enough for the 74 of a signature
// line.
std::optional<std::string> base64_decode(std::string_view text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

// The lines are views into the argument, so the caller's text must outlive them. "a\r\nb\n" gives
// "a" and "b": a final newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string key_id_hex(const KeyId& id) {
  // Shown as minisign shows it: the id read as a little-endian number.
  std::string out;
  char buf[3];
  // The index is tested before it is decremented, so the unsigned counter runs from 7 to 0 without
  // wrapping; bytes 01 02 03 04 05 06 07 08 print as 0807060504030201.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

Failure undecodable(std::string_view why) {
  return failure("the update signature could not be decoded: " + std::string(why));
}

Result<MinisignSignature> decode_signature_line(std::string_view line) {
  auto raw = base64_decode(trim(line));
  // The exact length keeps the copies below in range: bytes 0-1 are the algorithm, 2-9 the key id,
  // 10-73 the signature.
  if (!raw || raw->size() != kSignatureLineBytes) return undecodable("the signature line is not base64 of 74 bytes");
  MinisignSignature sig;
  if (raw->compare(0, 2, "Ed") == 0) {
    sig.prehashed = false;
  } else if (raw->compare(0, 2, "ED") == 0) {
    sig.prehashed = true;
  } else {
    return undecodable("unsupported signature algorithm");
  }
  std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
  return sig;
}

Result<MinisignSignature> decode_signature_file(std::string_view text) {
  auto lines = lines_of(trim(text));
  if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix)
    return undecodable("expected four lines: untrusted comment, signature, trusted comment, global signature");
  ZK_TRY_ASSIGN(MinisignSignature sig, decode_signature_line(lines[1]));
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != sig.global_signature.size())
    return undecodable("the global signature line is not base64 of 64 bytes");
  std::copy(global->begin(), global->end(), sig.global_signature.begin());
  // Not trimmed here, because the global signature covers the comment's own bytes.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  return sig;
}

bool ed25519_ok(const std::uint8_t* signature, std::string_view message, const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.key.data()) == 0;
}

}  // namespace

Result<MinisignPublicKey> decode_public_key(std::string_view setting) {
  // The reasons appended below do not mention a signature themselves, so this prefix supplies the
  // word the header promises.
  const std::string prefix = "invalid public key for signature verification: ";
  auto text = base64_decode(trim(setting));
  if (!text) return failure(prefix + "the setting is not base64 text");
  auto lines = lines_of(trim(*text));
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix)
    return failure(prefix + "expected a comment line and a key line");
  auto raw = base64_decode(trim(lines[1]));
  if (!raw || raw->size() != kKeyLineBytes || raw->compare(0, 2, "Ed") != 0)
    return failure(prefix + "the key line is not base64 of an Ed25519 key");
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> decode_signature(std::string_view text) {
  std::string_view trimmed = trim(text);
  if (trimmed.find(kUntrustedPrefix) != std::string_view::npos) return decode_signature_file(trimmed);
  auto decoded = base64_decode(trimmed);
  // A bare signature line is valid base64 too, but its decoded bytes lack the comment prefix, so
  // it falls through to the last case.
  if (decoded && decoded->find(kUntrustedPrefix) != std::string::npos) return decode_signature_file(*decoded);
  return decode_signature_line(trimmed);
}

Result<void> verify_package(std::string_view package, std::string_view signature_text,
                            std::string_view public_key_setting) {
  if (sodium_init() < 0) return failure("the signature library could not be initialised");
  ZK_TRY_ASSIGN(const MinisignPublicKey key, decode_public_key(public_key_setting));
  ZK_TRY_ASSIGN(const MinisignSignature sig, decode_signature(signature_text));

  if (sig.key_id != key.key_id)
    return failure("the signature was made with key id " + key_id_hex(sig.key_id) + ", but the public key has id " +
                   key_id_hex(key.key_id));

  // The message may end up as a view of this string, so it is declared outside the branch and
  // lives until the check.
  std::string hash;
  std::string_view message = package;
  if (sig.prehashed) {
    hash.assign(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(package.data()), package.size(), nullptr, 0);
    message = hash;
  }
  if (!ed25519_ok(sig.signature.data(), message, key)) return failure(std::string(kSignatureMismatch));

  if (sig.trusted_comment) {
    // The global signature is made over the 64 signature bytes followed by the comment text, which
    // ties the comment to this signature.
    std::string signed_comment(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    signed_comment += *sig.trusted_comment;
    if (!ed25519_ok(sig.global_signature.data(), signed_comment, key)) return failure(std::string(kSignatureMismatch));
  }
  return {};
}

}  // namespace zk::updater
