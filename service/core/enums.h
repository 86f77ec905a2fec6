// The fixed vocabularies of the protocol and the database: order status, payment method, table status and role.
// Texts are read into these once, where a request or a row is read; the rest of the service compares enums.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace zk::service {

enum class OrderStatus { pending, completed };
enum class PaymentMethod { cash, upi, card };
enum class TableStatus { empty, occupied };
enum class Role { super_admin, admin, staff };

// The one spelling of each value, exactly as sent and stored (upper case).
template <class E>
struct EnumTexts;
template <>
struct EnumTexts<OrderStatus> {
  static constexpr std::array<std::pair<OrderStatus, const char*>, 2> values{
      {{OrderStatus::pending, "PENDING"}, {OrderStatus::completed, "COMPLETED"}}};
};
template <>
struct EnumTexts<PaymentMethod> {
  static constexpr std::array<std::pair<PaymentMethod, const char*>, 3> values{
      {{PaymentMethod::cash, "CASH"}, {PaymentMethod::upi, "UPI"}, {PaymentMethod::card, "CARD"}}};
};
template <>
struct EnumTexts<TableStatus> {
  static constexpr std::array<std::pair<TableStatus, const char*>, 2> values{
      {{TableStatus::empty, "EMPTY"}, {TableStatus::occupied, "OCCUPIED"}}};
};
template <>
struct EnumTexts<Role> {
  static constexpr std::array<std::pair<Role, const char*>, 3> values{
      {{Role::super_admin, "SUPER_ADMIN"}, {Role::admin, "ADMIN"}, {Role::staff, "STAFF"}}};
};

// Exact match only: other case, spaces or unknown words are nullopt.
template <class E>
constexpr std::optional<E> parse_enum(std::string_view text) {
  for (const auto& [value, name] : EnumTexts<E>::values)
    if (text == name) return value;
  return std::nullopt;
}

template <class E>
constexpr const char* to_text(E value) {
  for (const auto& [v, name] : EnumTexts<E>::values)
    if (v == value) return name;
  return "";
}

constexpr std::optional<OrderStatus> parse_order_status(std::string_view t) { return parse_enum<OrderStatus>(t); }
constexpr std::optional<PaymentMethod> parse_payment_method(std::string_view t) { return parse_enum<PaymentMethod>(t); }
constexpr std::optional<TableStatus> parse_table_status(std::string_view t) { return parse_enum<TableStatus>(t); }
constexpr std::optional<Role> parse_role(std::string_view t) { return parse_enum<Role>(t); }

}  // namespace zk::service
