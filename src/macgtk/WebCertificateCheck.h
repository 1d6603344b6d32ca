#pragma once
// Which certificates a web view may accept beyond the system's authorities. The simulated services present
// certificates of the platform root's own authority (HttpGate::trustStore), which WebKit, checking against the
// host's authorities, refuses. A certificate is accepted for a host only when the URL is https to a destination
// the HTTP gate maps and the certificate's chain verifies, for that host name, against the root's trust store.
// Nothing else is let through: TLS checks stay on for every other host and certificate.

#include <gio/gio.h>

#include <string>

namespace macgtk {

struct WebCertificateDecision {
    bool allowed = false;
    std::string host;   // the URL's host, for which the certificate may be accepted
    std::string reason; // why it was refused
};

class WebCertificateCheck {
public:
    static WebCertificateDecision decide(const std::string& url, GTlsCertificate* certificate);
};

} // namespace macgtk
