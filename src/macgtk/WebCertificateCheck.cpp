/*
 * Turns a URL and the certificate presented for it into an accept or refuse decision. The gate
 * resolves the URL first, so the trust store is opened only for a mapped https destination with a
 * certificate; each failed step returns its own reason.
 */
#include "macgtk/WebCertificateCheck.h"

#include "mac/HttpGate.h"

namespace macgtk {

namespace {

// The decision's allowed keeps its default of false, so no refusal has to set it.
WebCertificateDecision refuse(std::string host, std::string reason) {
    WebCertificateDecision decision;
    decision.host = std::move(host);
    decision.reason = std::move(reason);
    return decision;
}

} // namespace

WebCertificateDecision WebCertificateCheck::decide(const std::string& url, GTlsCertificate* certificate) {
    const mac::HttpDestination destination = mac::HttpGate::resolve(url.c_str());
    if (destination.scheme != "https")
        return refuse(destination.host, "not an https address");
    if (!destination.allowed || destination.connectTo.empty())
        return refuse(destination.host, "a certificate for a host the gate does not map");
    if (!certificate)
        return refuse(destination.host, "no certificate");

    GError* error = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(mac::HttpGate::trustStore().c_str(), &error);
    if (!database) {
        g_clear_error(&error);
        return refuse(destination.host, "the platform root has no trust store");
    }
    GSocketConnectable* identity = g_network_address_new(destination.host.c_str(), destination.port);
    const GTlsCertificateFlags flags =
        g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                    nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    // Read before g_clear_error, which resets the pointer to null and would hide a check that
    // could not run.
    const bool failed = error != nullptr;
    g_clear_error(&error);
    g_object_unref(identity);
    g_object_unref(database);
    if (failed)
        return refuse(destination.host, "the certificate could not be checked");
    // The flags are bits that can be set together, and the first match names the reason: unknown
    // authority (1) plus wrong host (2) gives 3, reported as the authority.
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA)
        return refuse(destination.host, "a certificate the platform root's authority did not issue");
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY)
        return refuse(destination.host, "a certificate for another host");
    if (flags != 0)
        return refuse(destination.host, "a certificate that is not valid");
    WebCertificateDecision decision;
    decision.allowed = true;
    decision.host = destination.host;
    return decision;
}

} // namespace macgtk
