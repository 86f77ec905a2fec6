// Password hashing with Argon2id (libsodium crypto_pwhash_str), random tokens and their stored hashes.
// Hashes run on dedicated threads (one per two cores) at a lowered scheduling priority (a burst of sign-ins
// cannot take the processor from order taking); at most kHashQueue more wait for them, shared fairly between
// clients (a client is whatever the caller names: the sign-in group of an address), and past that the call
// fails with HashingBusy, which the API answers with 429.
#pragma once

#include <stdexcept>
#include <string>

#include "service/core/ids.h"

namespace zk::service {

inline constexpr int kHashQueue = 16;

class HashingBusy : public std::runtime_error {
 public:
  HashingBusy() : std::runtime_error("Too many sign-in attempts at once. Please try again shortly.") {}
};

// Must be called once before any other function here.
void init_crypto();

// Whether a hash asked for now by `client` would find a place in the queue (a hint: the queue may fill meanwhile).
bool hashing_has_room(const std::string& client = "");

std::string hash_password(const std::string& password);
bool verify_password(const std::string& password, const std::string& stored_hash, const std::string& client = "");
// Spends the same work as a real verification; used when no account matches, so timing tells nothing.
void verify_password_decoy(const std::string& password, const std::string& client = "");

// 256 random bits, URL-safe base64 without padding.
std::string new_token();
// Hex BLAKE2b-256 of a token: what the database keeps instead of the token.
std::string token_hash(const std::string& token);

// A random password of printable letters and digits.
std::string random_password(size_t length = 16);

}  // namespace zk::service
