// The order and the `zaykora invoke` print arguments the program-level printing tests send (Linux through CUPS,
// and the Windows build under Wine), so both builds are checked against the same job.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zk::test {

inline const std::string kPrintOrder =
    R"({"id":"0f6a1c2e-77aa","billNumber":"OFF-17","table":{"number":"T4"},"discountAmount":20,"items":[)"
    R"({"menuItem":{"name":"Masala Dosa"},"quantity":2,"kotPrintedQuantity":2,"price":120},)"
    R"({"name":"Filter Coffee","quantity":3,"kotPrintedQuantity":1,"price":80}]})";

// The JSON of a print command for `printer`; with the header, the restaurant's name, phone and GST rate too.
inline std::string print_request(const std::string& printer, bool with_header) {
  nlohmann::json args = {{"printer_name", printer}, {"order_json", kPrintOrder}, {"staff_name", "Asha"}};
  if (with_header) {
    args["restaurant_name"] = "Spice Route";
    args["restaurant_phone"] = "020-5551234";
    args["gst_percent"] = 12;
  }
  return nlohmann::json{{"args", args}}.dump();
}

}  // namespace zk::test
