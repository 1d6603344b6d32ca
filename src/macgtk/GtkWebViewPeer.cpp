/*
 * Runs a WebKit view for a web view model and passes page navigations, file requests and
 * certificate refusals through decisions made elsewhere. The views share one lazily built context,
 * which holds the proxy, the sandbox choice and the file scheme; a scheme request finds its view's
 * peer through a pointer stored on the widget. The constructor connects the signals and the
 * model's callbacks before it starts a load, and the destructor undoes both before the widget
 * goes. A certificate accepted after a refusal leads to one more load, started from the main
 * loop's idle time.
 */
#include "macgtk/GtkWebViewPeer.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string>

#include "macgtk/WebCertificateCheck.h"
#include "macgtk/WebGateProxy.h"

namespace macgtk {

namespace {

// The peer of a WebKitWebView, kept on the widget for the web-folder scheme's requests.
constexpr const char* kPeerKey = "rs-web-view-peer";

void serveWebFolder(WebKitURISchemeRequest* request, gpointer);

// The probe forks a child, so its answer is kept for the life of the process. The context setup
// and sandboxed() therefore agree on one value.
bool useSandbox() {
    static const bool use = GtkWebViewPeer::sandboxAvailable();
    return use;
}

// Built on the first call and never released. The whole setup runs inside the initialiser, so no
// view can be made on a context that still lacks its proxy or scheme. The sandbox switch in
// particular has to be set before the context starts a web process.
WebKitWebContext* sharedContext() {
    static WebKitWebContext* const context = [] {
        WebKitWebContext* made = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        if (useSandbox())
            webkit_web_context_set_sandbox_enabled(made, TRUE);
        // Should the proxy fail to start, a loopback port nobody opened takes its place: still nothing leaves.
        std::string proxyURL = WebGateProxy::shared().url();
        if (proxyURL.empty())
            proxyURL = "http://127.0.0.1:9";
        // No host goes direct, loopback neither: the proxy reaches only the endpoints the gate maps.
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(proxyURL.c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(made),
                                                               WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
        // Files reach the engine only through this scheme, each request decided on its own.
        webkit_web_context_register_uri_scheme(made, mac::kWebFolderScheme, serveWebFolder, nullptr, nullptr);
        return made;
    }();
    return context;
}

// A web-folder request of any view: the policy's decision, then the file's bytes.
void serveWebFolder(WebKitURISchemeRequest* request, gpointer) {
    WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request);
    // The scheme is registered once for the shared context with no user data, so the view that
    // made the request is the only way to the right web folder.
    const auto* peer = webView ? static_cast<GtkWebViewPeer*>(g_object_get_data(G_OBJECT(webView), kPeerKey)) : nullptr;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // A view whose peer is gone has no web folder: nothing is served.
    const mac::WebNavigation navigation = mac::WebNavigationPolicy::decide(
        uri ? uri : "", mac::WebNavigationPolicy::Origin::Page, peer ? peer->view()->webFolder() : std::string());
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    // The path the decision resolved (its links were followed there) is the one read.
    const bool read =
        navigation.allowed && g_file_get_contents(navigation.hostPath.c_str(), &contents, &length, &error);
    if (!navigation.allowed)
        error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, navigation.reason.c_str());
    // Both ways of failing arrive here with error set: by g_file_get_contents when the read
    // failed, or by the refusal above. The request must be finished in either case, or the page
    // would keep waiting for it.
    if (!read) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes take over contents, so it is not freed separately. The stream holds its own
    // reference to them, which lets both local references be dropped once the request has been
    // finished with the stream.
    GBytes* bytes = g_bytes_new_take(contents, length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    gchar* type = g_content_type_guess(navigation.hostPath.c_str(),
                                       static_cast<const guchar*>(g_bytes_get_data(bytes, nullptr)), length, nullptr);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime);
    g_free(mime);
    g_free(type);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

// Both programs must be on the path before the namespace is tried; with either missing no child is
// forked. The paths themselves are not used, and g_free accepts the null of a program that was not
// found.
bool GtkWebViewPeer::sandboxAvailable() {
    gchar* bwrap = g_find_program_in_path("bwrap");
    gchar* dbusProxy = g_find_program_in_path("xdg-dbus-proxy");
    const bool installed = bwrap && dbusProxy;
    g_free(bwrap);
    g_free(dbusProxy);
    if (!installed)
        return false;
    // bubblewrap needs a new user namespace; containers often refuse one. Try in a child that does nothing else.
    const pid_t child = fork();
    if (child < 0)
        return false;
    // A successful unshare would move the calling process into the new namespace, and the call
    // fails in a process with several threads; the forked child has just one. _exit skips the exit
    // handlers and buffered output inherited from the parent.
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    // A signal may interrupt the wait, which is then repeated. Any other failure counts as no
    // sandbox, as does a child that was killed instead of exiting with 0.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool GtkWebViewPeer::sandboxed() {
    return useSandbox();
}

GtkWebViewPeer::GtkWebViewPeer(std::shared_ptr<mac::WebView> view)
    : view_(std::move(view)), webView_(webkit_web_view_new_with_context(sharedContext())) {
    // A new widget's reference is floating. Sinking it gives the peer its own reference, so
    // webView_ stays valid even if its container drops the widget; the destructor releases it.
    g_object_ref_sink(webView_);
    g_object_set_data(G_OBJECT(webView_), kPeerKey, this);
    const mac::Size size = view_->frame().size;
    gtk_widget_set_size_request(webView_, static_cast<int>(size.width), static_cast<int>(size.height));
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(webView_));
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    applySettings();
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(webView_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(webView_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(webView_, "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors), this);
    view_->setPeer({[this](const mac::WebNavigation& navigation) {
                        // The program's load replaces a pending second try.
                        if (reloadSource_) {
                            g_source_remove(reloadSource_);
                            reloadSource_ = 0;
                        }
                        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(webView_), navigation.loadURL.c_str());
                    },
                    [this] { applySettings(); }});
    // The model may have been given an address before this peer existed. The callback above sees
    // only later loads, so that first one is started here.
    if (!view_->mainFrameURL().empty())
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(webView_), view_->mainFrameURL().c_str());
}

GtkWebViewPeer::~GtkWebViewPeer() {
    // The model is shared and may outlive this peer, and its callbacks capture this, so they are
    // cleared first. The pending reload holds the same bare pointer and is removed next.
    view_->setPeer({});
    if (reloadSource_)
        g_source_remove(reloadSource_);
    // Stopping a load or destroying the widget can emit signals. The handlers are disconnected
    // beforehand so that none runs on a half-destroyed peer, and the cleared key makes a late
    // scheme request find no peer.
    g_signal_handlers_disconnect_by_data(webView_, this);
    g_object_set_data(G_OBJECT(webView_), kPeerKey, nullptr);
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(webView_));
    gtk_widget_destroy(webView_);
    g_object_unref(webView_);
    for (auto& [host, certificate] : accepted_)
        g_object_unref(certificate);
}

void GtkWebViewPeer::applySettings() {
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(webView_));
    const std::string& name = view_->applicationNameForUserAgent();
    // A null name leaves WebKit's standard user agent, so clearing the model's name also removes
    // one set earlier.
    webkit_settings_set_user_agent_with_application_details(settings, name.empty() ? nullptr : name.c_str(), nullptr);
    // Without a back-forward list, the back and forward gestures have nowhere to go.
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, view_->maintainsBackForwardList());
}

// TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's default. A
// null address is decided as an empty one.
gboolean GtkWebViewPeer::onDecidePolicy(GtkWidget*, gpointer decision, int type, gpointer self) {
    switch (static_cast<WebKitPolicyDecisionType>(type)) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const mac::WebNavigation navigation =
            mac::WebNavigationPolicy::decide(uri ? uri : "", mac::WebNavigationPolicy::Origin::Page,
                                             static_cast<GtkWebViewPeer*>(self)->view_->webFolder());
        if (navigation.allowed)
            webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        else
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    // Ignored without asking the policy, so even an address that it would allow opens no window.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        break;
    }
    return FALSE;
}

void GtkWebViewPeer::onLoadChanged(GtkWidget*, int event, gpointer self) {
    if (static_cast<WebKitLoadEvent>(event) == WEBKIT_LOAD_FINISHED)
        ++static_cast<GtkWebViewPeer*>(self)->finishedLoads_;
}

// Only records the reason; FALSE lets WebKit carry on with its own failure handling. A later
// successful load does not clear the text.
gboolean GtkWebViewPeer::onLoadFailed(GtkWidget*, int, const char* uri, GError* error, gpointer self) {
    static_cast<GtkWebViewPeer*>(self)->lastLoadError_ =
        std::string(uri ? uri : "") + ": " + (error ? error->message : "failed");
    return FALSE;
}

gboolean GtkWebViewPeer::onTlsErrors(GtkWidget*, const char* uri, GTlsCertificate* certificate, int, gpointer self) {
    auto* peer = static_cast<GtkWebViewPeer*>(self);
    const std::string url = uri ? uri : "";
    const WebCertificateDecision decision = WebCertificateCheck::decide(url, certificate);
    bool again = false;
    // Host and certificate must both match. If certificate A is refused for a host, it is accepted
    // and the page reloaded; a second refusal of A there ends the tries, while a different
    // certificate B for that host still gets one of its own.
    for (const auto& [host, accepted] : peer->accepted_)
        again = again || (host == decision.host && g_tls_certificate_is_same(accepted, certificate));
    if (!decision.allowed || again) {
        mac::WebNavigationPolicy::journalRefusal(url, decision.allowed ? "the accepted certificate was refused again"
                                                                       : decision.reason);
        // WebKit reports the load as failed.
        return FALSE;
    }
    // The list keeps a reference to the certificate for later comparisons, released in the
    // destructor. The list belongs to this view, but the exception on the next line is set on the
    // shared context and so holds for the other views too.
    peer->accepted_.emplace_back(decision.host, G_TLS_CERTIFICATE(g_object_ref(certificate)));
    webkit_web_context_allow_tls_certificate_for_host(sharedContext(), certificate, decision.host.c_str());
    // Once the failed load has finished.
    peer->reloadURL_ = url;
    if (!peer->reloadSource_)
        peer->reloadSource_ = g_idle_add(reload, peer);
    return TRUE;
}

gboolean GtkWebViewPeer::reload(gpointer self) {
    auto* peer = static_cast<GtkWebViewPeer*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first. Otherwise the
    // destructor or the next program load would try to remove a source that is gone, and
    // onTlsErrors would never schedule another.
    peer->reloadSource_ = 0;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(peer->webView_), peer->reloadURL_.c_str());
    return G_SOURCE_REMOVE;
}

} // namespace macgtk
