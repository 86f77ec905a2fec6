#include "host/platform/cups_printer_access.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace zk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kJobTitle = "ZaykoraJob";

std::string job_failure(const std::string& description) { return "Print job failed: " + description; }

// CUPS's own wording for a destination that refuses work.
std::string destination_refusal(const std::string& printer_name, const char* reason) {
  std::string text = "Destination \"";
  text.append(printer_name).append("\" ").append(reason);
  return text;
}

constexpr const char* kSchedulerDown = "scheduler is not running";

std::string last_cups_error() {
  // libcups describes an unreachable scheduler with the errno of its failed socket call.
  if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return kSchedulerDown;
  return cupsLastErrorString() ? cupsLastErrorString() : "unknown CUPS error";
}

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// The moment by which a call to the scheduler must be over.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit) : at_(Clock::now() + limit) {}
  bool passed() const { return Clock::now() >= at_; }
  int ms_left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 1));
  }

 private:
  Clock::time_point at_;
};

// libcups asks this after every quiet interval of a wait on the connection: 0 ends the wait as failed.
int wait_until_deadline(http_t*, void* deadline) { return static_cast<const Deadline*>(deadline)->passed() ? 0 : 1; }

// A connection of the call's own (CUPS_HTTP_DEFAULT cannot be given a deadline), whose every read and write
// gives up at the deadline. Null when the scheduler cannot be reached.
std::unique_ptr<http_t, HttpClose> connect_scheduler(const Deadline& deadline) {
  std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, deadline.ms_left(), nullptr));
  if (http) httpSetTimeout(http.get(), 0.2, wait_until_deadline, const_cast<Deadline*>(&deadline));
  return http;
}

// The cause of the call that just failed on `http`: no answer in time, the connection's own error (libcups
// forgets it when it drops a broken connection, so the caller passes the errno it saw), or what the call itself
// reported. Never the status of an earlier call, which libcups keeps until a later IPP answer.
std::string cause(http_t* http, const Deadline& deadline, const std::string& reported, int call_errno = 0) {
  if (deadline.passed()) return kPrinterNoAnswer;
  const int error = httpError(http) != 0 ? httpError(http) : call_errno;
  if (error == ETIMEDOUT) return kPrinterNoAnswer;
  if (error != 0) return std::strerror(error);
  return reported.empty() ? "unknown CUPS error" : reported;
}

// The scheduler's address of a destination (a printer or a class).
std::string printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  return uri;
}

// One IPP request and its answer, on the call's own connection only: libcups's convenience calls
// (cupsCreateJob, cupsGetNamedDest, cupsGetDests2) open connections of their own that no deadline reaches.
std::unique_ptr<ipp_t, IppDelete> ask(http_t* http, ipp_t* request, const std::string& resource) {
  return std::unique_ptr<ipp_t, IppDelete>(cupsDoRequest(http, request, resource.c_str()));
}

std::string ipp_call_error() { return cupsLastErrorString() ? cupsLastErrorString() : ""; }

}  // namespace

Result<std::vector<std::string>> CupsPrinterAccess::list_printers() {
  const Deadline deadline(job_limit_);
  auto http = connect_scheduler(deadline);
  if (!http) return failure(std::string("Failed to list printers: ") + kSchedulerDown);
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  auto answer = ask(http.get(), request, "/");
  // "Not found" is the scheduler's answer when it has no printers.
  if (answer && ippGetStatusCode(answer.get()) == IPP_STATUS_ERROR_NOT_FOUND) return std::vector<std::string>{};
  if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return failure("Failed to list printers: " + cause(http.get(), deadline, last_cups_error()));
  }
  // Printers and classes, in the scheduler's order (by name).
  std::vector<std::string> names;
  for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a != nullptr; a = ippNextAttribute(answer.get())) {
    const char* attribute = ippGetName(a);
    if (attribute && std::string_view(attribute) == "printer-name" && ippGetValueTag(a) == IPP_TAG_NAME)
      names.emplace_back(ippGetString(a, 0, nullptr));
  }
  return names;
}

Result<void> CupsPrinterAccess::check_printer(const std::string& printer_name) {
  // An empty name would make CUPS pick the default destination.
  if (printer_name.empty()) return failure(job_failure("The printer or class does not exist."));
  const Deadline deadline(job_limit_ / 3);
  // A lookup without a scheduler would answer "does not exist"; say what is really wrong.
  auto http = connect_scheduler(deadline);
  if (!http) return failure(job_failure(deadline.passed() ? kPrinterNoAnswer : kSchedulerDown));
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer_name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
  auto answer = ask(http.get(), request, "/");
  if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return failure(job_failure(cause(http.get(), deadline, last_cups_error())));
  }
  ipp_attribute_t* accepting = ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* state = ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM);
  // A stopped queue would take the job and hold it: the kitchen would never see the ticket.
  if (accepting && !ippGetBoolean(accepting, 0)) {
    return failure(job_failure(destination_refusal(printer_name, "is not accepting jobs.")));
  }
  if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    return failure(job_failure(destination_refusal(printer_name, "is stopped.")));
  }
  return {};
}

Result<void> CupsPrinterAccess::submit_raw_job(const std::string& printer_name, std::string_view bytes) {
  const Deadline deadline(job_limit_ - job_limit_ / 3);
  auto http = connect_scheduler(deadline);
  if (!http) return failure(job_failure(deadline.passed() ? kPrinterNoAnswer : kSchedulerDown));
  const char* name = printer_name.c_str();
  const std::string resource = "/printers/" + printer_name;
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer_name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobTitle);
  auto created = ask(http.get(), request, resource);
  ipp_attribute_t* id = created ? ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  const int job_id = id && ippGetStatusCode(created.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE ? ippGetInteger(id, 0) : 0;
  if (job_id == 0) return failure(job_failure(cause(http.get(), deadline, ipp_call_error())));

  // Every step answers the cause of its own failure.
  std::string failed;
  errno = 0;
  const http_status_t started = cupsStartDocument(http.get(), name, job_id, kJobTitle, CUPS_FORMAT_RAW, 1);
  if (started != HTTP_STATUS_CONTINUE) {
    const int error = errno;
    failed = cause(http.get(), deadline, started == HTTP_STATUS_ERROR ? ipp_call_error() : httpStatus(started), error);
  } else {
    errno = 0;
    const http_status_t written = cupsWriteRequestData(http.get(), bytes.data(), bytes.size());
    if (written != HTTP_STATUS_CONTINUE) {
      const int error = errno;
      failed = cause(http.get(), deadline, written == HTTP_STATUS_ERROR ? "" : httpStatus(written), error);
    } else {
      // Every byte is with the scheduler now; only its answer can tell whether the job was taken.
      std::unique_ptr<ipp_t, IppDelete> answer(cupsGetResponse(http.get(), resource.c_str()));
      if (answer && ippGetStatusCode(answer.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
      const http_status_t status = httpGetStatus(http.get());
      const bool refused = answer != nullptr || (status >= HTTP_STATUS_BAD_REQUEST && !deadline.passed());
      if (!refused) return failure(kPrintOutcomeUnknown);
      failed = ipp_call_error();
      if (failed.empty()) failed = httpStatus(status);
    }
  }
  // A job left without its document would wait in the queue; cancel it while there is time.
  http.reset();
  if (!deadline.passed()) {
    if (auto cancel = connect_scheduler(deadline)) cupsCancelJob2(cancel.get(), name, job_id, 0);
  }
  return failure(job_failure(failed));
}

}  // namespace zk
