#include "host/updater/update_messages.h"

#include <initializer_list>

namespace zk::updater {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (text.find(n) != std::string_view::npos) return true;
  return false;
}

std::string with_detail(std::string_view sentence, std::string_view description) {
  return std::string(sentence) + "\nDetail: " + std::string(description);
}

}  // namespace

std::string init_error_text(std::string_view description) { return "Updater init error: " + std::string(description); }

std::string availability_check_failed_text(std::string_view description) {
  return with_detail("Update check failed \u2014 cannot reach server.", description);
}

std::string install_check_failed_text(std::string_view description) {
  return with_detail("Update check failed \u2014 cannot reach server. Please check your internet connection.",
                     description);
}

std::string install_failure_text(std::string_view description) {
  // Case-sensitive tests in this order; the first match decides.
  if (contains_any(description, {"signature", "invalid"}))
    return with_detail(
        "Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again or "
        "contact support.",
        description);
  if (contains_any(description, {"404", "not found"}))
    return with_detail(
        "Update file not found on server (404). The release may not have been uploaded yet. Please try again later.",
        description);
  if (contains_any(description, {"network", "connect", "timeout"}))
    return with_detail("Network error during download. Please check your internet connection and try again.",
                       description);
  return with_detail("Update installation failed.", description);
}

std::string download_status_description(int status) {
  std::string text = "Download request failed with status: " + std::to_string(status);
  if (auto reason = reason_phrase(status); !reason.empty()) {
    text += ' ';
    text += reason;
  }
  return text;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return {};
  }
}

}  // namespace zk::updater
