// The root's own certificate authority and the maker's server certificate, made when the world is
// laid out: who signed what, for which names, and who may read the keys.

#include "world/Tls.h"

#include "mac/HttpGate.h"
#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <memory>

namespace {

// One deleter for three OpenSSL types: the overload is picked by the pointer's type, so each
// unique_ptr below calls the matching free function. unique_ptr skips it for null.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// Gives null when the text holds no readable certificate, which the callers check. The BIO reads
// straight from pem without copying it, and is freed before pem can go away.
std::unique_ptr<X509, X509Free> certificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    std::unique_ptr<X509, X509Free> x(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return x;
}

// Whether leaf chains to authority alone, as a client with only that trust store would check it.
bool verifies(const std::string& leafPem, const std::string& authorityPem) {
    auto leaf = certificate(leafPem);
    auto authority = certificate(authorityPem);
    // The store takes its own reference to the authority, so both owners may free theirs. The
    // context is declared after the store and therefore destroyed before it, as it points to the
    // store without owning it.
    std::unique_ptr<X509_STORE, X509Free> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, X509Free> context(X509_STORE_CTX_new());
    if (!leaf || !authority || X509_STORE_add_cert(store.get(), authority.get()) != 1 ||
        X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), nullptr) != 1)
        return false;
    // X509_verify_cert may also answer with a negative number on error, so only exactly 1 counts.
    // No intermediate certificates were given, so the authority itself must have signed the leaf.
    return X509_verify_cert(context.get()) == 1;
}

// X509_check_host gives 1 for a match, 0 for none and negative numbers for errors; an unreadable
// certificate counts as naming nothing.
bool names(const std::string& pem, const std::string& host) {
    auto x = certificate(pem);
    return x && X509_check_host(x.get(), host.c_str(), host.size(), 0, nullptr) == 1;
}

// Permission bits only. A path that cannot be read gives 0, which equals none of the expected
// modes, so a missing key fails its check.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(WorldTls, EveryRootHasItsOwnAuthorityAndTheMakerACertificateForItsHosts) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Maker", mac::Value::dictionary({{"Hosts", mac::Value::dictionary({{"Web", "WWW.Example.lan"}})}}));
    testsupport::TempRoot root(world);
    const auto files = sim::tls::rootFiles(root.path() / ".sim");
    // The authority's certificate is the very file HttpGate trusts, which is why it is 0644 below
    // while the keys are 0600.
    EXPECT_EQ(files.authority, mac::HttpGate::trustStore());
    const auto server = sim::tls::readCredential(files.server, files.serverKey);
    const auto authority = sim::tls::readCredential(files.authority, files.authorityKey);
    EXPECT_TRUE(verifies(server.certificatePem, authority.certificatePem));
    for (const auto& host : sim::makerHostNames(world["Maker"])) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(names(server.certificatePem, host));
    }
    EXPECT_TRUE(names(server.certificatePem, "www.example.lan"));
    EXPECT_FALSE(names(server.certificatePem, "www.tarvolk.lan"));

    // Keys: readable by the owner only, in a folder only the owner may enter.
    EXPECT_EQ(modeOf(files.authorityKey.parent_path()), 0700u);
    EXPECT_EQ(modeOf(files.authorityKey), 0600u);
    EXPECT_EQ(modeOf(files.serverKey), 0600u);
    EXPECT_EQ(modeOf(files.authority), 0644u);

    // Another root's authority does not vouch for this server.
    testsupport::TempRoot other(world);
    // The same world laid out in a second root: only the root differs, so different certificates
    // show that an authority is made per root and not per world.
    const auto otherAuthority = sim::tls::readCredential(sim::tls::rootFiles(other.path() / ".sim").authority,
                                                         sim::tls::rootFiles(other.path() / ".sim").authorityKey);
    EXPECT_NE(otherAuthority.certificatePem, authority.certificatePem);
    EXPECT_FALSE(verifies(server.certificatePem, otherAuthority.certificatePem));
}

TEST(WorldTls, AWorldWithoutMakerGetsOnlyTheAuthority) {
    testsupport::TempRoot root;
    const auto files = sim::tls::rootFiles(root.path() / ".sim");
    EXPECT_TRUE(std::filesystem::exists(files.authority));
    EXPECT_FALSE(std::filesystem::exists(files.server));
}

TEST(WorldTls, IssuedCertificatesNeedAHostAndAReadableAuthority) {
    const auto authority = sim::tls::makeAuthority("Test");
    EXPECT_THROW(sim::tls::issueServer(authority, {}), sim::tls::TlsError);
    // The key is good and the certificate is not, so the error must come from reading the
    // authority's certificate.
    EXPECT_THROW(sim::tls::issueServer({"not a certificate", authority.keyPem}, {"a.lan"}), sim::tls::TlsError);
    // Two hosts, of which the second is checked, so a certificate that carried just the first name
    // would fail.
    const auto server = sim::tls::issueServer(authority, {"a.lan", "b.lan"});
    EXPECT_TRUE(names(server.certificatePem, "b.lan"));
    EXPECT_FALSE(verifies(authority.certificatePem, sim::tls::makeAuthority("Other").certificatePem));
}

} // namespace
