// Which certificates a web view may accept: only a chain the platform root's authority issued for the very name
// an https URL names, and only for a name the HTTP gate maps.

#include "macgtk/WebCertificateCheck.h"

#include <gtest/gtest.h>

#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"
#include "world/Tls.h"

namespace macgtk {
namespace {

// Gives each test a platform root whose gate maps a single name, and the root's own authority to
// issue certificates with. The members are constructed before SetUp() runs, so root_ exists by the
// time the world state is written.
class WebCertificateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"secure.test:443", "127.0.0.1:1"}}));
        const sim::tls::RootFiles files = sim::tls::rootFiles(mac::PlatformRoot::stateFolder());
        authority_ = sim::tls::readCredential(files.authority, files.authorityKey);
    }
    // The length of -1 tells GLib that the PEM text ends with a null byte. The caller owns the
    // returned reference and has to release it; unreadable PEM fails the test and gives null.
    static GTlsCertificate* certificate(const sim::tls::Credential& credential) {
        GError* error = nullptr;
        GTlsCertificate* made = g_tls_certificate_new_from_pem(credential.certificatePem.c_str(), -1, &error);
        EXPECT_NE(made, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        return made;
    }

    testsupport::TempRoot root_;
    sim::tls::Credential authority_;
};

// Each refused row spoils one condition of the accepted one. Where the URL names an unmapped host,
// the certificate is issued for that same host, so that only the missing mapping can be the cause.
// Comparing the reason as well catches a refusal made on the wrong ground.
TEST_F(WebCertificateCheckTest, OnlyTheRootsAuthorityForTheMappedNameIsAccepted) {
    const sim::tls::Credential stranger = sim::tls::makeAuthority("Another authority");
    const struct {
        const char* name;
        const char* url;
        sim::tls::Credential certificate;
        bool allowed;
        const char* reason;
    } cases[] = {
        {"the root's authority, the mapped name", "https://secure.test/page.html",
         sim::tls::issueServer(authority_, {"secure.test"}), true, ""},
        {"another authority", "https://secure.test/page.html", sim::tls::issueServer(stranger, {"secure.test"}), false,
         "a certificate the platform root's authority did not issue"},
        {"another name", "https://secure.test/page.html", sim::tls::issueServer(authority_, {"elsewhere.test"}), false,
         "a certificate for another host"},
        {"a port the gate does not map", "https://secure.test:8443/",
         sim::tls::issueServer(authority_, {"secure.test"}), false, "a certificate for a host the gate does not map"},
        {"a name the gate does not map", "https://elsewhere.test/",
         sim::tls::issueServer(authority_, {"elsewhere.test"}), false,
         "a certificate for a host the gate does not map"},
        {"loopback itself", "https://127.0.0.1/", sim::tls::issueServer(authority_, {"127.0.0.1"}), false,
         "a certificate for a host the gate does not map"},
        {"plain http", "http://secure.test/", sim::tls::issueServer(authority_, {"secure.test"}), false,
         "not an https address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GTlsCertificate* presented = certificate(c.certificate);
        const WebCertificateDecision decision = WebCertificateCheck::decide(c.url, presented);
        EXPECT_EQ(decision.allowed, c.allowed);
        EXPECT_EQ(decision.reason, c.reason);
        if (c.allowed) {
            EXPECT_EQ(decision.host, "secure.test");
        }
        // Drops the reference certificate() gave for this row; a null pointer is left alone.
        g_clear_object(&presented);
    }
}

TEST_F(WebCertificateCheckTest, NoCertificateOrNoTrustStoreIsRefused) {
    EXPECT_FALSE(WebCertificateCheck::decide("https://secure.test/", nullptr).allowed);
    GTlsCertificate* presented = certificate(sim::tls::issueServer(authority_, {"secure.test"}));
    // The certificate was issued beforehand from the authority held in memory and is one the table
    // above accepts, so the missing authority file is the only cause left for the refusal.
    std::filesystem::remove(sim::tls::rootFiles(mac::PlatformRoot::stateFolder()).authority);
    const WebCertificateDecision decision = WebCertificateCheck::decide("https://secure.test/", presented);
    EXPECT_FALSE(decision.allowed);
    EXPECT_EQ(decision.reason, "the platform root has no trust store");
    g_clear_object(&presented);
}

} // namespace
} // namespace macgtk
