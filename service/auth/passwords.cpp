#include "service/auth/passwords.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <semaphore>
#include <stdexcept>

namespace zk::service {
namespace {

// Argon2id takes 64 MiB per hash; at most two run at once on this service so a burst of sign-ins cannot
// exhaust memory.
std::counting_semaphore<2>& hash_slots() {
  static std::counting_semaphore<2> slots(2);
  return slots;
}

struct SlotGuard {
  SlotGuard() { hash_slots().acquire(); }
  ~SlotGuard() { hash_slots().release(); }
};

std::string& decoy_hash() {
  static std::string h;
  return h;
}

}  // namespace

void init_crypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  if (decoy_hash().empty()) decoy_hash() = hash_password(random_password(24));
}

std::string hash_password(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard g;
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(const std::string& password, const std::string& stored_hash) {
  SlotGuard g;
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

void verify_password_decoy(const std::string& password) { (void)verify_password(password, decoy_hash()); }

std::string new_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string token_hash(const std::string& token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string new_uuid() {
  // Version 7: 48 bits of milliseconds, then random bits. Ids made here sort by time, so index inserts land at
  // the end of their index instead of on a random page.
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  using namespace std::chrono;
  auto ms = static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x70);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s;
}

std::string random_password(size_t length) {
  static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string s;
  for (size_t i = 0; i < length; ++i) s += alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
  return s;
}

}  // namespace zk::service
