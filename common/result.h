// The outcome of a fallible operation: a value, or one error text that says what went wrong.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zk {

// The error side of a Result. Spelled out, because a Result<std::string> must tell a value from an error.
struct Failure {
  std::string text;
};

inline Failure failure(std::string text) { return Failure{std::move(text)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Anything a T is made from, as std::optional allows: `return "text";` for a Result<nlohmann::json>.
  template <typename U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, Failure> && !std::is_same_v<std::remove_cvref_t<U>, Result>)
      Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Failure error) : state_(std::in_place_index<1>, std::move(error.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // The error text; empty when ok().
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_);
  }

 private:
  std::variant<T, std::string> state_;
};

// Success without a value, or an error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure error) : error_(std::move(error.text)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool ok_ = true;
};

// The error of a failed Result, passed on unchanged.
template <typename T>
Failure failure_of(const Result<T>& result) {
  return Failure{result.error()};
}

}  // namespace zk

#define ZK_RESULT_CONCAT_INNER(a, b) a##b
#define ZK_RESULT_CONCAT(a, b) ZK_RESULT_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result) from the enclosing function when it failed.
#define ZK_TRY(expr)                                                   \
  do {                                                                 \
    auto&& zk_try_result_ = (expr);                                    \
    if (!zk_try_result_.ok()) return ::zk::failure_of(zk_try_result_); \
  } while (0)

// Declares `decl` from the value of `expr` (a Result), or returns its error from the enclosing function.
#define ZK_TRY_ASSIGN(decl, expr) ZK_TRY_ASSIGN_IMPL(ZK_RESULT_CONCAT(zk_try_value_, __LINE__), decl, expr)
#define ZK_TRY_ASSIGN_IMPL(temporary, decl, expr)          \
  auto temporary = (expr);                                 \
  if (!temporary.ok()) return ::zk::failure_of(temporary); \
  decl = std::move(temporary).value()
