#pragma once
// The web view on screen: a WebKitGTK view for a mac::WebView. Every request of the engine goes through
// WebNavigationPolicy with the view's web folder before anything is read or connected; a refusal is journalled.
// The model decides every address the program gives it; every navigation a page starts (links, scripts,
// frames, redirects of the main document) is decided again here, in WebKit's policy handler; the requests
// themselves, sub-resources included, reach one of two places that decide each again:
// - files: the engine is never given a file URL. Files are "web-folder:///<Mac path>" URLs, served here from
//   the view's web folder only (the path the policy resolved, its links followed); a page's relative
//   addresses stay in that scheme. WebKit lets no page of another scheme load a file URL, and a page's
//   navigation to one is refused.
// - http(s), loopback included: all web views share one ephemeral context whose proxy, for every host, is the
//   WebGateProxy on loopback. It takes a destination the gate maps to its loopback endpoint and refuses any
//   other, so neither a name lookup nor a connection reaches past loopback or to a loopback port the gate does
//   not map.
// New windows are never opened.
//
// The window's native-widget layer (NativeViewLayer) makes one for every web view in the window and places its
// widget at the view's frame; clicks and keys inside it reach WebKit.
//
// https to a name the gate maps: the simulated services present certificates of the platform root's own
// authority, which WebKit does not know. When WebKit refuses a page's certificate, the certificate is accepted
// for that host only if WebCertificateCheck verifies it against the root's trust store for the host, and the
// page is loaded again, once; otherwise the load stays failed and the refusal is journalled like the
// navigation policy's.
//
// WebKit's sandbox (bubblewrap) is used when this machine can make user namespaces; in containers that cannot,
// the web process runs without it.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mac/appkit/WebView.h"
#include "macgtk/NativeViewLayer.h"

namespace macgtk {

class GtkWebViewPeer : public NativePeer {
public:
    explicit GtkWebViewPeer(std::shared_ptr<mac::WebView> view);
    ~GtkWebViewPeer() override;
    GtkWebViewPeer(const GtkWebViewPeer&) = delete;
    GtkWebViewPeer& operator=(const GtkWebViewPeer&) = delete;

    // The WebKitWebView, sized to the view's frame, for the window's native-widget layer.
    GtkWidget* widget() const override { return webView_; }
    // The page shows itself; the model's settings reach WebKit as they change.
    void update() override {}
    void takeFocus() override { gtk_widget_grab_focus(webView_); }
    // A page takes the keys a form or a link needs (Return, Escape); only Tab and back-tab leave it.
    bool takesWindowKeys() const override { return true; }
    const std::shared_ptr<mac::WebView>& view() const { return view_; }
    // Main-frame loads finished (successfully or not) so far.
    int finishedLoads() const { return finishedLoads_; }
    // Why the last failed load failed ("<URL>: <message>"); empty when none failed.
    const std::string& lastLoadError() const { return lastLoadError_; }

    // Whether the web processes run in WebKit's sandbox.
    static bool sandboxed();
    // Whether this machine can run the sandbox: bubblewrap and its D-Bus proxy installed and user
    // namespaces allowed.
    static bool sandboxAvailable();

private:
    static gboolean onDecidePolicy(GtkWidget*, gpointer decision, int type, gpointer self);
    static void onLoadChanged(GtkWidget*, int event, gpointer self);
    static gboolean onLoadFailed(GtkWidget*, int event, const char* uri, GError* error, gpointer self);
    static gboolean onTlsErrors(GtkWidget*, const char* uri, GTlsCertificate* certificate, int errors, gpointer self);
    void applySettings();

    std::shared_ptr<mac::WebView> view_;
    GtkWidget* webView_;
    int finishedLoads_ = 0;
    std::string lastLoadError_;
    // The certificates this view has accepted, with their hosts: WebKit refusing one of them again ends the
    // tries for it (the page loads again once per certificate).
    std::vector<std::pair<std::string, GTlsCertificate*>> accepted_;
    static gboolean reload(gpointer self);
    std::string reloadURL_;
    guint reloadSource_ = 0;
};

} // namespace macgtk
