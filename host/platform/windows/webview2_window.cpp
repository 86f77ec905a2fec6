// The main window on Windows: a Win32 window holding a WebView2 web view. The embedded interface is served
// through resource requests on the interface's origin, and the page's invocations travel over
// chrome.webview.postMessage / WebMessageReceived with the same JSON envelope as on Linux.
#include "host/platform/windows/webview2_window.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "WebView2.h"
#include "build_config.h"
#include "host/dispatcher.h"
#include "host/navigation_policy.h"
#include "host/page_globals.h"
#include "host/platform/main_thread.h"
#include "host/platform/windows/main_thread_win32.h"
#include "host/platform/windows/win32_text.h"
#include "host/task_pool.h"

namespace zk {
namespace {

constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 900;
constexpr std::size_t kBackgroundWorkers = 2;
constexpr wchar_t kWindowClass[] = L"ZaykoraMainWindow";
constexpr wchar_t kRuntimeDownload[] = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";

// WebView2's handlers are COM objects with one Invoke; this one runs a function.
template <typename Interface, typename... Args>
class Handler final : public Interface {
 public:
  Handler(const IID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == iid_) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object may be gone by the time of the return.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  const IID iid_;
  std::function<HRESULT(Args...)> body_;
  // Starts at 1 for the creator. After handing the handler to the web view the creator calls
  // Release, which leaves the web view's own reference to decide how long it lives.
  std::atomic<ULONG> references_{1};
};

// One reference to a COM object, released on every path.
template <typename T>
class Com {
 public:
  Com() = default;
  // Takes over a reference without adding one. A pointer that is only borrowed, such as a callback
  // argument, needs AddRef first.
  explicit Com(T* p) : p_(p) {}
  // A copy would release the same single reference twice.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { reset(); }
  // Holds `p` (a reference already counted) instead.
  void reset(T* p = nullptr) {
    if (p_) p_->Release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // For out-parameters that return a reference already counted. The holder must be empty, since
  // the old pointer would be overwritten without a Release.
  T** put() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A string the web view allocated with CoTaskMemAlloc, as UTF-8.
std::string take_string(LPWSTR text) {
  if (!text) return {};
  std::string out = win32::utf8(text);
  ::CoTaskMemFree(text);
  return out;
}

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

// The loader beside the executable, loaded at run time: its import library is MSVC's.
struct Loader {
  CreateEnvironment create = nullptr;
  AvailableVersion version = nullptr;
};

// GetModuleFileNameW returns the full buffer size when the path was cut off, so only a smaller
// result means that it fitted. The buffer starts at 260 characters and doubles to 520, 1040 and so
// on.
std::filesystem::path executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

// Gives nothing when the DLL cannot be loaded or lacks either function. The module is not freed
// after success, because the returned pointers lead into its code; a second call only raises its
// load count.
std::optional<Loader> load_loader() {
  const auto dll = executable_folder() / L"WebView2Loader.dll";
  // With a full path this flag makes the DLL's own dependencies be looked up from its folder
  // instead of the executable's search order.
  HMODULE module = ::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return std::nullopt;
  Loader loader;
  loader.create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(::GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  loader.version = reinterpret_cast<AvailableVersion>(
      reinterpret_cast<void*>(::GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!loader.create || !loader.version) return std::nullopt;
  return loader;
}

// Everything the window's callbacks share. Created once and never destroyed: the process ends when the window
// closes, without waiting for background tasks still running.
struct WebViewApp {
  AppContext context;
  TaskPool pool{kBackgroundWorkers};
  std::unique_ptr<Dispatcher> dispatcher;
  // Taken at construction, so the object must be created on the thread that runs the message loop;
  // on_web_message compares against it to choose how to reply.
  std::thread::id ui_thread = std::this_thread::get_id();
  HWND window = nullptr;
  Com<ICoreWebView2Environment> environment;
  Com<ICoreWebView2Controller> controller;
  Com<ICoreWebView2> view;
  std::shared_ptr<ExternalUriOpener> uri_opener;
  // Set by the start-up callbacks before they destroy the window. run_webview2_window reads it
  // after the message loop to tell a failed start from an ordinary close.
  HRESULT failure = S_OK;

  // The opener is read from the member, not from the moved-from parameter; this relies on context
  // being declared before uri_opener.
  explicit WebViewApp(AppContext c) : context(std::move(c)), uri_opener(context.uri_opener) {}

  // Empty while there is no view yet, or when the view cannot give its address. Like other calls
  // on the view, it belongs on the UI thread.
  std::string current_uri() const {
    LPWSTR source = nullptr;
    if (!view || FAILED(view->get_Source(&source))) return {};
    return take_string(source);
  }
  bool showing_interface() const { return window && is_interface_uri(current_uri()); }
};

// Gives the page the webkit.messageHandlers channel the page globals use, over chrome.webview: each message
// carries a number, and the host's answer comes back as {reply: number, text}.
std::string bridge_script(const std::string& channel) {
  // Dumping the name as JSON yields a quoted and escaped string literal that can stand directly in
  // the script.
  const std::string name = nlohmann::json(channel).dump();
  // The script does nothing where chrome.webview is missing or the page already has a webkit
  // property. Each postMessage keeps its resolve function under the next number, 1, 2 and so on,
  // and the reply with that number removes it, so a repeated or unknown reply is ignored. The
  // promise is never rejected here: failures travel inside the reply text.
  return R"JS((function () {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || Object.prototype.hasOwnProperty.call(window, 'webkit')) return;
  var pending = new Map();
  var next = 1;
  webview.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || typeof data.reply !== 'number' || !pending.has(data.reply)) return;
    var resolve = pending.get(data.reply);
    pending.delete(data.reply);
    resolve(data.text);
  });
  var handlers = {};
  handlers[)JS" +
         name + R"JS(] = Object.freeze({
    postMessage: function (message) {
      return new Promise(function (resolve) {
        var id = next++;
        pending.set(id, resolve);
        webview.postMessage({ id: id, message: message });
      });
    }
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }), writable: false, configurable: false
  });
})();
)JS";
}

// Must run on the UI thread, which owns the view. The number goes back as a double, so 7 may be
// written as 7.0, which the page parses as the same number and finds in its map.
void post_reply(WebViewApp* app, double id, const std::string& text) {
  if (!app->view) return;
  const std::string json = nlohmann::json{{"reply", id}, {"text", text}}.dump();
  app->view->PostWebMessageAsJson(win32::wide(json).c_str());
}

// One invocation: {id, message: {command, args: JSON text, token} or {command, bytes: true, token}}.
HRESULT on_web_message(WebViewApp* app, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&raw))) return S_OK;
  // Parsing with exceptions turned off gives a discarded value for bad JSON, which the object
  // check below rejects.
  const auto envelope = nlohmann::json::parse(take_string(raw), nullptr, false);
  // Without a numeric id no waiting promise can be named, so such a message is dropped. Failures
  // after this point are answered, or the page would wait forever.
  if (!envelope.is_object() || !envelope.contains("id") || !envelope["id"].is_number()) return S_OK;
  const double id = envelope["id"].get<double>();
  // A missing message becomes null, for which the text helper returns empty strings.
  const nlohmann::json& message = envelope.contains("message") ? envelope["message"] : nlohmann::json();
  LPWSTR source = nullptr;
  const std::string sender = SUCCEEDED(args->get_Source(&source)) ? take_string(source) : std::string();
  const auto text = [&](const char* key) {
    return message.is_object() && message.contains(key) && message[key].is_string() ? message[key].get<std::string>()
                                                                                    : std::string();
  };
  // Three things must hold: the message came from an interface address, the view still shows one
  // now, and the token matches. The second differs from the first when the view has navigated
  // since the message was sent.
  if (!is_interface_uri(sender) || !app->showing_interface() ||
      !invocation_token_matches(app->context.invocation_token, text("token"))) {
    post_reply(app, id, page_reply_json(false, "invocations are accepted only from the interface"));
    return S_OK;
  }
  InvocationPayload payload;
  // Only a literal true selects the bytes form, in which args is not read at all.
  if (message.contains("bytes") && message["bytes"] == true) {
    payload = InvocationPayload::bytes();
  } else {
    auto parsed = parse_invocation_arguments(text("args"));
    if (!parsed) {
      post_reply(app, id, page_reply_json(false, "invalid invocation arguments: " + parsed.error()));
      return S_OK;
    }
    payload = InvocationPayload::from_json(std::move(parsed).value());
  }
  // The answer may come later and on a pool thread, so the callback captures only the app pointer
  // and the id by value, nothing of this call's locals or of args.
  app->dispatcher->dispatch(text("command"), std::move(payload), [app, id](const InvocationReply& answer) {
    std::string reply = page_reply_json(answer.ok, answer.body);
    // An answer given on the UI thread is posted directly; from any other thread it goes through
    // the main-thread queue, because the view may be used only on its own thread.
    if (std::this_thread::get_id() == app->ui_thread) return post_reply(app, id, reply);
    post_to_main_thread([app, id, reply = std::move(reply)] { post_reply(app, id, reply); });
  });
  return S_OK;
}

// Can be called from any thread. The script is built at once, but the page is checked on the UI
// thread just before it runs, so an event that arrives while another page is shown is dropped, not
// kept for later.
void send_event_to_page(WebViewApp* app, const std::string& event, const std::string& payload_json) {
  post_to_main_thread([app, script = page_event_script(event, payload_json)] {
    if (!app->showing_interface()) return;
    app->view->ExecuteScript(win32::wide(script).c_str(), nullptr);
  });
}

// Requests on the interface's origin are answered from the embedded table only.
HRESULT on_resource_request(WebViewApp* app, ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  // Returning without put_Response leaves the request to the web view's normal handling, as do the
  // early returns below.
  if (FAILED(args->get_Request(request.put()))) return S_OK;
  LPWSTR raw = nullptr;
  if (FAILED(request->get_Uri(&raw))) return S_OK;
  const std::string uri = take_string(raw);
  const std::string origin = kInterfaceOrigin;
  if (uri.compare(0, origin.size(), origin) != 0) return S_OK;
  std::string path = uri.substr(origin.size());
  // Query and fragment are not part of the lookup: "/index.html?v=2#top" is looked up as
  // "/index.html".
  path = path.substr(0, path.find_first_of("?#"));
  const auto file = serve_embedded_file(*app->context.interface_files, path);
  Com<IStream> body;
  std::wstring headers;
  // A path absent from the table keeps this 404 with no body and is still answered here, so it
  // does not go on to the network.
  int status = 404;
  const wchar_t* reason = L"Not Found";
  if (file) {
    // SHCreateMemStream copies the bytes, so the stream does not depend on the table entry. The
    // reference it returns passes to body.
    body.reset(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(file->body.data()), static_cast<UINT>(file->body.size())));
    headers = L"Content-Type: " + win32::wide(file->media_type);
    status = 200;
    reason = L"OK";
  }
  Com<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(
          app->environment->CreateWebResourceResponse(body.get(), status, reason, headers.c_str(), response.put()))) {
    args->put_Response(response.get());
  }
  return S_OK;
}

// An opener supplied through the context replaces the system shell entirely.
void open_externally(WebViewApp* app, const std::string& uri) {
  if (app->uri_opener) return app->uri_opener->open(uri);
  ::ShellExecuteW(app->window, L"open", win32::wide(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HRESULT on_navigation_starting(WebViewApp* app, ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw = nullptr;
  if (FAILED(args->get_Uri(&raw))) return S_OK;
  const std::string uri = take_string(raw);
  switch (navigation_verdict(uri, false)) {
    // The only verdict that leaves the navigation alone; the other two reach put_Cancel below.
    case NavigationVerdict::kLoad:
      return S_OK;
    case NavigationVerdict::kOpenExternally:
      open_externally(app, uri);
      break;
    case NavigationVerdict::kRefuse:
      break;
  }
  // Cancelling also after an external open keeps the interface in the window while the address
  // opens elsewhere.
  args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT on_new_window(WebViewApp* app, ICoreWebView2NewWindowRequestedEventArgs* args) {
  LPWSTR raw = nullptr;
  // Set before the address is read, so that a failed read does not let the web view open a window
  // of its own.
  args->put_Handled(TRUE);  // the program has one window
  if (FAILED(args->get_Uri(&raw))) return S_OK;
  const std::string uri = take_string(raw);
  if (navigation_verdict(uri, true) == NavigationVerdict::kOpenExternally) open_externally(app, uri);
  return S_OK;
}

// Size messages can arrive before the controller exists and are ignored then; on_view_ready calls
// this again once it does.
void fit_view(WebViewApp* app) {
  if (!app->controller) return;
  RECT bounds{};
  ::GetClientRect(app->window, &bounds);
  app->controller->put_Bounds(bounds);
}

// Last step of the start-up chain, run once the view exists. The scripts, the request filter and
// the handlers must be in place before Navigate, or the first page could load without its globals
// and without the embedded files.
void on_view_ready(WebViewApp* app) {
  ICoreWebView2* view = app->view.get();
  Com<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(settings.put()))) {
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    // Developer tools keep their default setting only when a test page script is supplied.
    if (!app->context.test_page_script) settings->put_AreDevToolsEnabled(FALSE);
  }
  // The globals reach the interface's pages only, before their own scripts.
  const std::string guard =
      "if (window.location.origin === " + nlohmann::json(std::string(kInterfaceOrigin)).dump() + ") ";
  // The guard is an if without a body, so each part needs its own braces. The bridge comes first
  // because the page globals talk through the channel it defines.
  std::string script = guard + "{\n" + bridge_script(kMessageChannel) + app->context.page_globals + "\n}";
  if (app->context.test_page_script) script += "\n" + guard + "{\n" + *app->context.test_page_script + "\n}";
  view->AddScriptToExecuteOnDocumentCreated(win32::wide(script).c_str(), nullptr);

  // Each registration overwrites this token. That loses nothing, since the handlers are never
  // removed.
  EventRegistrationToken token{};
  // WebResourceRequested is raised only for addresses that match a filter, so without this line
  // on_resource_request would not run.
  view->AddWebResourceRequestedFilter(win32::wide(std::string(kInterfaceOrigin) + "/*").c_str(),
                                      COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto* resources = new Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                ICoreWebView2WebResourceRequestedEventArgs*>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [app](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return on_resource_request(app, args);
      });
  view->add_WebResourceRequested(resources, &token);
  resources->Release();
  auto* messages = new Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                               ICoreWebView2WebMessageReceivedEventArgs*>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [app](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return on_web_message(app, args); });
  view->add_WebMessageReceived(messages, &token);
  messages->Release();
  auto* navigation = new Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [app](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return on_navigation_starting(app, args);
      });
  view->add_NavigationStarting(navigation, &token);
  navigation->Release();
  auto* windows = new Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                              ICoreWebView2NewWindowRequestedEventArgs*>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [app](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return on_new_window(app, args); });
  view->add_NewWindowRequested(windows, &token);
  windows->Release();

  fit_view(app);
  view->Navigate(win32::wide(app->context.start_url).c_str());
}

// Third step of the start-up: keeps the controller, gets the view from it and goes on to
// on_view_ready. On failure it destroys the window, which posts the quit message and so ends the
// loop in run_webview2_window.
HRESULT on_controller_created(WebViewApp* app, HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    // A success code with a null controller is recorded as E_FAIL, because the final check looks
    // only for a failing code.
    app->failure = FAILED(result) ? result : E_FAIL;
    ::DestroyWindow(app->window);
    return S_OK;
  }
  // The argument is borrowed for the length of the callback, while Com releases what it holds, so
  // a reference is added first.
  controller->AddRef();
  app->controller.reset(controller);
  if (FAILED(controller->get_CoreWebView2(app->view.put())) || !app->view) {
    app->failure = E_FAIL;
    ::DestroyWindow(app->window);
    return S_OK;
  }
  on_view_ready(app);
  return S_OK;
}

// Second step of the start-up: keeps the environment, which on_resource_request later needs to
// build responses, and asks it for a controller in the window.
HRESULT on_environment_created(WebViewApp* app, HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    app->failure = FAILED(result) ? result : E_FAIL;
    ::DestroyWindow(app->window);
    return S_OK;
  }
  environment->AddRef();
  app->environment.reset(environment);
  auto* created =
      new Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [app](HRESULT r, ICoreWebView2Controller* c) { return on_controller_created(app, r, c); });
  // This result only says whether the request was accepted. The controller, or the reason for its
  // absence, comes later through the handler, so both places record a failure.
  const HRESULT started = environment->CreateCoreWebView2Controller(app->window, created);
  created->Release();
  if (FAILED(started)) {
    app->failure = started;
    ::DestroyWindow(app->window);
  }
  return S_OK;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Null until create_main_window stores the pointer. CreateWindowExW already sends messages
  // before it returns, hence the check under WM_SIZE.
  auto* app = reinterpret_cast<WebViewApp*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (app) fit_view(app);
      return 0;
    // Reached both when the user closes the window and when a start-up callback destroys it; the
    // quit message ends the message loop.
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, w, l);
  }
}

// The window centred on the primary screen, its inner size 1400 × 900 logical pixels.
HWND create_main_window(WebViewApp* app) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  type.hIcon = ::LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
  type.lpszClassName = kWindowClass;
  ::RegisterClassExW(&type);
  const UINT dpi = ::GetDpiForSystem();
  // Scales from 96 dpi: at 144 dpi the inner size becomes 1400 * 144 / 96 = 2100 by 900 * 144 / 96
  // = 1350 pixels. AdjustWindowRectEx then adds the borders and title bar around it.
  RECT frame{0, 0, ::MulDiv(kWindowWidth, static_cast<int>(dpi), 96),
             ::MulDiv(kWindowHeight, static_cast<int>(dpi), 96)};
  ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // The adjusted rectangle may start at negative coordinates, so the outer size is the difference
  // of its edges and not right and bottom alone.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Negative when the window is larger than the screen, and replaced by 0 below. A width of 1416
  // on a 1366-pixel screen gives -25, so the window starts at the left edge.
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND window =
      ::CreateWindowExW(0, kWindowClass, win32::wide(config::kProductName).c_str(), WS_OVERLAPPEDWINDOW, x > 0 ? x : 0,
                        y > 0 ? y : 0, width, height, nullptr, nullptr, type.hInstance, nullptr);
  if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
  return window;
}

}  // namespace

// Returns an empty path when the system cannot name the local data folder; run_webview2_window
// then passes null, and WebView2 chooses its default place.
std::filesystem::path windows_data_folder() {
  PWSTR local = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) && local) {
    folder = std::filesystem::path(local) / win32::wide(config::kProductName);
  }
  // The string is released whether or not the lookup succeeded, as SHGetKnownFolderPath requires.
  if (local) ::CoTaskMemFree(local);
  return folder;
}

bool webview2_runtime_installed() {
  const auto loader = load_loader();
  if (!loader) return false;
  LPWSTR version = nullptr;
  // The version is asked for only as proof: a runtime counts as installed when the call succeeds
  // and gives a string.
  const bool found = SUCCEEDED(loader->version(nullptr, &version)) && version != nullptr;
  if (version) ::CoTaskMemFree(version);
  return found;
}

WindowOutcome run_webview2_window(AppContext context) {
  const auto loader = load_loader();
  // Checked before any window is created, so a missing runtime ends in a message box and not in an
  // empty window.
  if (!loader || !webview2_runtime_installed()) {
    const std::wstring text =
        L"Zaykora needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC.\n\n"
        L"Install it from " +
        std::wstring(kRuntimeDownload) + L" and start Zaykora again.";
    ::MessageBoxW(nullptr, text.c_str(), L"Zaykora", MB_OK | MB_ICONERROR);
    return WindowOutcome::kNoRuntime;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Must happen on this thread, because a window's messages go to the thread that created it and
  // the loop below runs here.
  start_main_thread_queue();

  auto* app = new WebViewApp(std::move(context));
  // Created after app because both functions capture the pointer: the first sends tasks to the
  // pool, the second sends events to the page.
  app->dispatcher = std::make_unique<Dispatcher>(
      app->context.handlers, [app](std::function<void()> task) { app->pool.submit(std::move(task)); },
      [app](const std::string& event, const std::string& payload_json) {
        send_event_to_page(app, event, payload_json);
      });
  app->window = create_main_window(app);
  if (!app->window) return WindowOutcome::kFailed;

  const std::filesystem::path data = windows_data_folder();
  auto* created =
      new Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [app](HRESULT r, ICoreWebView2Environment* e) { return on_environment_created(app, r, e); });
  // The work finishes asynchronously: the handler is called from the message loop below, so the
  // window is shown before it has any page.
  const HRESULT started = loader->create(nullptr, data.empty() ? nullptr : data.c_str(), nullptr, created);
  created->Release();
  if (FAILED(started)) return WindowOutcome::kFailed;

  ::ShowWindow(app->window, SW_SHOWNORMAL);
  ::UpdateWindow(app->window);
  ::SetForegroundWindow(app->window);
  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error, and both end the loop. The same
  // loop carries the web view's callbacks and the messages that wake the main-thread queue.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // A failed start and an ordinary close leave the loop in the same way; only the recorded code
  // tells them apart.
  return FAILED(app->failure) ? WindowOutcome::kFailed : WindowOutcome::kClosed;
}

}  // namespace zk
