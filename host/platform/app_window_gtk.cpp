// GTK 3 + WebKitGTK 4.1 backend of the main window.
#include "host/platform/app_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "build_config.h"
#include "host/dispatcher.h"
#include "host/navigation_policy.h"
#include "host/page_globals.h"
#include "host/platform/gio_uri_opener.h"
#include "host/platform/glib_ptr.h"
#include "host/platform/main_thread.h"
#include "host/task_pool.h"

namespace zk {

namespace {

constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 900;
constexpr std::size_t kBackgroundWorkers = 2;

// Everything the window's callbacks share. Created once and never destroyed: the process ends
// when the window closes, without waiting for background tasks still running.
struct MainWindowApp {
  AppContext context;
  TaskPool pool{kBackgroundWorkers};
  std::unique_ptr<Dispatcher> dispatcher;
  // Taken at construction, so the object must be created on the thread that runs the GTK loop;
  // on_invoke_message compares against it.
  std::thread::id ui_thread = std::this_thread::get_id();
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // True from the end of the window's set-up until its destroy signal. It guards `view` and
  // `window`, whose pointers are not reset when the widgets go.
  bool window_open = false;

  std::shared_ptr<ExternalUriOpener> uri_opener;

  // Reads the member `context`, not `c`, which has been moved from by then. This relies on
  // `context` being declared before `uri_opener`, since members are initialised in declaration
  // order.
  explicit MainWindowApp(AppContext c)
      : context(std::move(c)), uri_opener(context.uri_opener ? context.uri_opener : std::make_shared<GioUriOpener>()) {}

  // Must run on the UI thread. The flag is tested first because `view` may point to a destroyed
  // widget once the window has closed; the address is null until something has been loaded.
  bool showing_interface() const {
    if (!window_open) return false;
    const char* uri = webkit_web_view_get_uri(view);
    return uri && is_interface_uri(uri);
  }
};

// A missing or non-string property reads as empty text, so a message without a token fails the
// token comparison.
std::string value_property_string(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  const GCharPtr raw(jsc_value_to_string(value.get()));
  return raw ? raw.get() : "";
}

// Takes just a real boolean true; the string "true" or the number 1 counts as false.
bool value_property_true(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

// A pending answer to the page: the reply handle and the JavaScript context of the message it
// answers, in which the reply value is made. (A context of our own in this process would stall
// WebKit's page loads.)
struct PendingReply {
  // Both pointers are owned references, yet copying the struct does not add to them: among all
  // copies, one return_reply call must release them.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// The answer may come after the signal handler has returned, when WebKit's own references may be
// gone, so the handle and the context are kept alive here.
PendingReply hold_reply(WebKitScriptMessageReply* reply, JSCValue* message) {
  return {webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
}

// Ends the life of `pending`: it sends the text and drops both references, so a second call with
// the same reply would use freed objects. Call it on the UI thread.
void return_reply(const PendingReply& pending, const std::string& text) {
  const GObjectPtr<JSCValue> value(jsc_value_new_string(pending.context, text.c_str()));
  webkit_script_message_reply_return_value(pending.reply, value.get());
  g_object_unref(pending.context);
  webkit_script_message_reply_unref(pending.reply);
}

// One invocation from the page: {command, args: JSON text, token} or {command, bytes: true, token}. The
// message handler can be reached from every frame; only the page globals of the interface's main frame hold
// the token.
gboolean on_invoke_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* app = static_cast<MainWindowApp*>(data);
  // Taken before the checks because refusals are sent through return_reply too, which releases
  // these references.
  const PendingReply pending = hold_reply(reply, message);
  // The order matters: the message must be known to be an object before its token property is
  // read.
  if (!app->showing_interface() || !jsc_value_is_object(message) ||
      !invocation_token_matches(app->context.invocation_token, value_property_string(message, "token"))) {
    return_reply(pending, page_reply_json(false, "invocations are accepted only from the interface"));
    return TRUE;
  }
  std::string command = value_property_string(message, "command");
  InvocationPayload payload;
  // A bytes message says merely that the argument was binary; the page script does not send the
  // contents, and `args` is not read.
  if (value_property_true(message, "bytes")) {
    payload = InvocationPayload::bytes();
  } else {
    auto parsed = parse_invocation_arguments(value_property_string(message, "args"));
    if (!parsed) {
      return_reply(pending, page_reply_json(false, "invalid invocation arguments: " + parsed.error()));
      return TRUE;
    }
    payload = InvocationPayload::from_json(std::move(parsed).value());
  }
  // The callback may run on this thread or on a pool worker, possibly after this function has
  // returned, so it captures `pending` by value. `app` is a plain pointer, valid because the
  // object is never deleted.
  app->dispatcher->dispatch(std::move(command), std::move(payload), [app, pending](const InvocationReply& answer) {
    std::string text = page_reply_json(answer.ok, answer.body);
    // WebKit and JavaScript objects are touched on the UI thread alone. An answer given there goes
    // out directly; one from a worker has its text built on the worker and is then posted.
    if (std::this_thread::get_id() == app->ui_thread) return return_reply(pending, text);
    post_to_main_thread([pending, text = std::move(text)] { return_reply(pending, text); });
  });
  // TRUE tells WebKit that the reply is handled, now or later through the reference held above.
  return TRUE;
}

// Can be called from a worker: the script text is built on the calling thread, and the view is
// used in the posted task.
void send_event_to_page(MainWindowApp* app, const std::string& event, const std::string& payload_json) {
  post_to_main_thread([app, script = page_event_script(event, payload_json)] {
    // Tested when the task runs, not when it is posted, since the window may close or the view
    // change in between. The event is then dropped, not kept for later.
    if (!app->showing_interface()) return;
    webkit_web_view_evaluate_javascript(app->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

// Requests on the private scheme are answered from the embedded table only.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<MainWindowApp*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The lookup gives the decompressed body and its media type, or nothing for an unknown path; a
  // null path is looked up as empty text.
  auto file = serve_embedded_file(*app->context.interface_files, path ? path : "");
  if (!file) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file in the interface"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // Read before the next line moves the body out of `file`; media_type is not moved and stays
  // usable below.
  const auto size = static_cast<gint64>(file->body.size());
  // The string moves to the heap so that GBytes can serve its memory without a copy. The free
  // function deletes it when the last reference to the bytes goes, which can be after this
  // function returns.
  auto* body = new std::string(std::move(file->body));
  const GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), file->media_type.c_str());
  // Also as a header, so that the page's own fetches see the type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->media_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Files dragged in from outside the program are not dropped into the page (the web view would
// otherwise navigate away to them); drags inside the page keep working.
gboolean refuse_external_file_drag(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  // GTK knows the source widget just for drags that began in this program, so null means the drag
  // came from outside.
  if (gtk_drag_get_source_widget(drag)) return FALSE;
  for (GList* target = gdk_drag_context_list_targets(drag); target; target = target->next) {
    const GCharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(target->data)));
    // Files are offered as "text/uri-list". An outside drag without that target, such as plain
    // text, goes on to the web view's own handler.
    if (g_strcmp0(name.get(), "text/uri-list") == 0) {
      // An action of 0 tells the source that a drop would not be accepted here, and TRUE keeps the
      // web view's default handler from running.
      gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
      return TRUE;
    }
  }
  return FALSE;
}

// Applies the same test as the motion handler, so the two agree on what is refused.
gboolean refuse_external_file_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
  if (!refuse_external_file_drag(widget, drag, x, y, time, data)) return FALSE;
  // Ends the drag for the source: the first FALSE reports that the drop failed, the second that
  // the source must not delete its data.
  gtk_drag_finish(drag, FALSE, FALSE, time);
  return TRUE;
}

// The view stays on the interface: links that leave it go to the desktop's default handler or nowhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;  // responses: the default
  auto* app = static_cast<MainWindowApp*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  // A link without a target to an https page arrives with new_window false, is not the interface's
  // own, and so is opened externally.
  switch (navigation_verdict(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    case NavigationVerdict::kLoad:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::kOpenExternally:
      // Ignoring the decision keeps the view on its page while the opener receives the address.
      webkit_policy_decision_ignore(decision);
      app->uri_opener->open(uri);
      break;
    case NavigationVerdict::kRefuse:
      webkit_policy_decision_ignore(decision);
      // The address comes from the page and may be very long (a data: link, say), so at most 200
      // bytes are printed.
      std::fprintf(stderr, "zaykora: refused to open %s\n", uri.substr(0, 200).c_str());
      break;
  }
  // All three verdicts have used or ignored the decision, so WebKit must not apply its default as
  // well.
  return TRUE;
}

// Writes the reason to standard error and does nothing more: the window stays open and the page is
// not reloaded.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "zaykora: the web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or terminated");
}

void set_window_icons(GtkWindow* window, const EmbeddedTable& icons) {
  GList* list = nullptr;
  for (std::size_t i = 0; i < icons.count; ++i) {
    auto png = brotli_decompress(icons.files[i].compressed);
    // An icon that does not decompress is left out and the others are still used.
    if (!png) continue;
    const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    // Closing the loader completes the decoding, so the image is taken after both calls have
    // succeeded.
    if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
        // The loader owns the pixbuf and is released at the end of this round, so the list takes a
        // reference of its own.
        list = g_list_append(list, g_object_ref(pixbuf));
      }
    } else {
      gdk_pixbuf_loader_close(loader.get(), nullptr);
    }
  }
  if (list) gtk_window_set_icon_list(window, list);
  // GTK holds its own references by now, so the list and those it took are released. For an empty
  // list this does nothing.
  g_list_free_full(list, g_object_unref);
}

WebKitWebContext* create_web_context(MainWindowApp* app) {
  // The profile (local storage among it) lives in the user's data folder named after the identifier.
  const GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), config::kIdentifier, nullptr));
  const GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), config::kIdentifier, nullptr));
  const GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  const WebViewTuning& tuning = app->context.web_tuning;
  // Stays null without a configured limit, which leaves WebKit's own memory handling in place.
  WebKitMemoryPressureSettings* pressure = nullptr;
  if (tuning.memory_limit_mb) {
    pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, *tuning.memory_limit_mb);
  }
  // The data manager and the pressure settings can be given just while the context is being
  // constructed, so both are prepared above.
  auto* web_context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                      "memory-pressure-settings", pressure, nullptr));
  // The context has copied the settings, so this copy is freed here.
  if (pressure) webkit_memory_pressure_settings_free(pressure);
  switch (tuning.cache_model) {
    case WebViewTuning::CacheModel::kWebBrowser:
      webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
      break;
    case WebViewTuning::CacheModel::kDocumentBrowser:
      webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
      break;
    case WebViewTuning::CacheModel::kDocumentViewer:
      webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
      break;
  }

  // Registered before the view loads its first page, which uses this scheme. The null destroy
  // function leaves `app` alone, as it lives until the process ends.
  webkit_web_context_register_uri_scheme(web_context, kInterfaceScheme, on_scheme_request, app, nullptr);
  // Secure: the page is a secure context (crypto.randomUUID, clipboard). CORS-enabled: the page's
  // cross-origin requests to the cloud service carry the scheme's origin.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kInterfaceScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kInterfaceScheme);
  return web_context;
}

// A third acceleration setting matches neither branch and leaves WebKit's default policy.
void apply_view_tuning(WebKitSettings* settings, const WebViewTuning& tuning) {
  if (tuning.acceleration == WebViewTuning::Acceleration::kAlways) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else if (tuning.acceleration == WebViewTuning::Acceleration::kNever) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_page_cache(settings, tuning.back_forward_cache);
  // Works one way: the features are switched off when the tuning says so, and otherwise keep
  // WebKit's defaults rather than being switched on.
  if (!tuning.media_and_webgl) {
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
  }
}

// Injects `source` at document start, before the page's own scripts, into the top frame of
// addresses that match `patterns`. The globals script holds the token, so widening the frames or
// the patterns would hand the token to other documents.
void add_page_script(WebKitUserContentManager* manager, const std::string& source,
                     const std::vector<std::string>& patterns) {
  std::vector<const gchar*> allow;
  for (const auto& pattern : patterns) allow.push_back(pattern.c_str());
  // WebKit reads the list up to a null pointer. The entries borrow their text from `patterns`,
  // which must live until the script has been created.
  allow.push_back(nullptr);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference to the script, so this one is dropped.
  webkit_user_script_unref(script);
}

WebKitUserContentManager* create_content_manager(MainWindowApp* app) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The part after "::" is the signal detail and must equal the handler name registered below, or
  // on_invoke_message would not be called.
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageChannel;
  // Connected before the handler is registered, so that no message can arrive without a receiver.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_invoke_message), app);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageChannel, nullptr);
  const auto patterns = interface_uri_patterns();
  // The globals go in before the test script, which can then rely on them.
  add_page_script(manager, app->context.page_globals, patterns);
  if (app->context.test_page_script) add_page_script(manager, *app->context.test_page_script, patterns);
  return manager;
}

// GLib runs this from the main loop and not inside the signal handler itself, so GTK calls are
// allowed here.
gboolean close_on_signal(gpointer data) {
  auto* app = static_cast<MainWindowApp*>(data);
  // A further signal after the window has gone finds the flag false and does not destroy it twice.
  if (app->window_open) gtk_widget_destroy(app->window);
  // Keeps the source installed, so that later signals come here too.
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool run_main_window(AppContext context, int* argc, char*** argv) {
  g_set_prgname(config::kPackageName);
  g_set_application_name(config::kProductName);
  // Comes before the shared state and its worker pool are created, so a start without a display
  // leaves nothing behind.
  if (!gtk_init_check(argc, argv)) return false;

  // Deliberately without an owner: callbacks, posted tasks and pool workers hold this pointer,
  // some of them after gtk_main has returned.
  auto* app = new MainWindowApp(std::move(context));
  // Made after `app` because its two callbacks need the pointer: the first runs tasks on the pool,
  // the second carries events to the page.
  app->dispatcher = std::make_unique<Dispatcher>(
      app->context.handlers, [app](std::function<void()> task) { app->pool.submit(std::move(task)); },
      [app](const std::string& event, const std::string& payload_json) {
        send_event_to_page(app, event, payload_json);
      });

  // The web context and the content manager come first because the view takes both at
  // construction. By then the scheme, the page scripts and the message handler are in place.
  WebKitWebContext* web_context = create_web_context(app);
  // The view takes its own reference; the one held here is dropped on return.
  const GObjectPtr<WebKitUserContentManager> content_manager(create_content_manager(app));
  app->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                           content_manager.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(app->view);
  if (app->context.test_page_script) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  apply_view_tuning(settings, app->context.web_tuning);
  g_signal_connect(app->view, "decide-policy", G_CALLBACK(on_decide_policy), app);
  g_signal_connect(app->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(app->view, "drag-motion", G_CALLBACK(refuse_external_file_drag), nullptr);
  g_signal_connect(app->view, "drag-drop", G_CALLBACK(refuse_external_file_drop), nullptr);

  // The title stays the product name: the page's document title is not shown.
  app->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(app->window);
  gtk_widget_set_name(app->window, kMainWindowLabel);
  gtk_window_set_title(window, config::kProductName);
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  set_window_icons(window, *app->context.icons);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app->view));
  // Closing by the user and by a signal both end here. The flag is cleared before the loop is told
  // to quit, so tasks that still run find the window closed and leave the view alone.
  g_signal_connect(app->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<MainWindowApp*>(data)->window_open = false;
                     gtk_main_quit();
                   }),
                   app);
  // Set before the page is loaded: while it is false, showing_interface refuses the page's
  // invocations and drops events.
  app->window_open = true;

  // A request to terminate closes the window the same way the user does.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, close_on_signal, app);

  // Loading starts once the handlers are connected, so the first navigation already passes through
  // on_decide_policy.
  webkit_web_view_load_uri(app->view, app->context.start_url.c_str());
  gtk_widget_show_all(app->window);
  gtk_window_present(window);
  // Blocks until the destroy handler calls gtk_main_quit; page messages, posted tasks and signals
  // are handled inside this call.
  gtk_main();
  return true;
}

}  // namespace zk
