#include "host/platform/cups_printer_access.h"

#include <cups/cups.h>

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

}  // namespace

PrinterListing CupsPrinterAccess::list_printers() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  PrinterListing listing;
  // cupsGetDests2 answers 0 both for "no printers" (status not-found) and for an unreachable
  // scheduler; only the second is a failure.
  if (count == 0 && last_call_failed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    listing = {false, {}, "Failed to list printers: " + last_cups_error()};
  }
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance == nullptr) listing.names.emplace_back(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return listing;
}

std::optional<std::string> CupsPrinterAccess::check_printer(const std::string& printer_name) {
  // An empty name would make CUPS pick the default destination.
  if (printer_name.empty()) return job_failure("The printer or class does not exist.");
  // A lookup without a scheduler would answer "does not exist"; say what is really wrong.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
  if (http == nullptr) return job_failure(kSchedulerDown);
  cups_dest_t* dest = cupsGetNamedDest(http, printer_name.c_str(), nullptr);
  httpClose(http);
  if (dest == nullptr) return job_failure(last_cups_error());
  std::optional<std::string> refusal;
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  // A stopped queue would take the job and hold it: the kitchen would never see the ticket.
  if (accepting && std::string_view(accepting) == "false") {
    refusal = job_failure(destination_refusal(printer_name, "is not accepting jobs."));
  } else if (state && std::string_view(state) == std::to_string(IPP_PSTATE_STOPPED)) {
    refusal = job_failure(destination_refusal(printer_name, "is stopped."));
  }
  cupsFreeDests(1, dest);
  return refusal;
}

std::optional<std::string> CupsPrinterAccess::submit_raw_job(const std::string& printer_name, std::string_view bytes) {
  const char* name = printer_name.c_str();
  const int job_id = cupsCreateJob(CUPS_HTTP_DEFAULT, name, kJobTitle, 0, nullptr);
  if (job_id == 0) return job_failure(last_cups_error());

  std::optional<std::string> failure;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job_id, kJobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    failure = job_failure(last_cups_error());
  } else {
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // The document must be finished even after a failed write, to read the scheduler's answer.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) failure = job_failure(last_cups_error());
  }
  if (failure) cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job_id, 0);
  return failure;
}

}  // namespace zk
