#include "host/platform/cups_printer_access.h"

#include <cups/cups.h>

#include <memory>

namespace zk {
namespace {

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

bool last_call_failed() { return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE; }

// Destinations from libcups, freed on every path.
class Destinations {
 public:
  Destinations(int count, cups_dest_t* dests) : count_(count), dests_(dests) {}
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
  ~Destinations() {
    if (dests_ != nullptr) cupsFreeDests(count_, dests_);
  }
  int count() const { return count_; }
  const cups_dest_t* get() const { return dests_; }

 private:
  int count_;
  cups_dest_t* dests_;
};

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

}  // namespace

Result<std::vector<std::string>> CupsPrinterAccess::list_printers() {
  cups_dest_t* found = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &found);
  const Destinations dests(count, found);
  // cupsGetDests2 answers 0 both for "no printers" (status not-found) and for an unreachable
  // scheduler; only the second is a failure.
  if (count == 0 && last_call_failed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    return failure("Failed to list printers: " + last_cups_error());
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    if (dests.get()[i].instance == nullptr) names.emplace_back(dests.get()[i].name);
  }
  return names;
}

Result<void> CupsPrinterAccess::check_printer(const std::string& printer_name) {
  // An empty name would make CUPS pick the default destination.
  if (printer_name.empty()) return failure(job_failure("The printer or class does not exist."));
  // A lookup without a scheduler would answer "does not exist"; say what is really wrong.
  std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr));
  if (!http) return failure(job_failure(kSchedulerDown));
  const Destinations dest(1, cupsGetNamedDest(http.get(), printer_name.c_str(), nullptr));
  http.reset();
  if (dest.get() == nullptr) return failure(job_failure(last_cups_error()));
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest.get()->num_options, dest.get()->options);
  const char* state = cupsGetOption("printer-state", dest.get()->num_options, dest.get()->options);
  // A stopped queue would take the job and hold it: the kitchen would never see the ticket.
  if (accepting && std::string_view(accepting) == "false") {
    return failure(job_failure(destination_refusal(printer_name, "is not accepting jobs.")));
  }
  if (state && std::string_view(state) == std::to_string(IPP_PSTATE_STOPPED)) {
    return failure(job_failure(destination_refusal(printer_name, "is stopped.")));
  }
  return {};
}

Result<void> CupsPrinterAccess::submit_raw_job(const std::string& printer_name, std::string_view bytes) {
  const char* name = printer_name.c_str();
  const int job_id = cupsCreateJob(CUPS_HTTP_DEFAULT, name, kJobTitle, 0, nullptr);
  if (job_id == 0) return failure(job_failure(last_cups_error()));

  bool sent = false;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job_id, kJobTitle, CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE) {
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // The document must be finished even after a failed write, to read the scheduler's answer.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
    sent = written && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
  }
  if (sent) return {};
  const std::string text = job_failure(last_cups_error());
  cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job_id, 0);
  return failure(text);
}

}  // namespace zk
