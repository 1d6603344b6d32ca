/*
 * Makes the simulated world's certificate authority and a server certificate signed by it, using
 * OpenSSL, and stores them as PEM files. layoutRootCredentials drives the whole path: rootFiles
 * names the places, makeAuthority and issueServer build credentials in memory, and writeFile puts
 * them on disk. Both builders start from newCertificate, then set the issuer, add extensions and
 * sign, in that order. OpenSSL failures pass through check and surface as TlsError, with the
 * unique_ptr types releasing what was allocated so far.
 */
#include "world/Tls.h"

#include "mac/HttpGate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace sim::tls {

namespace fs = std::filesystem;

namespace {

// One deleter with an overload for each OpenSSL type used here, so an exception from check leaks
// nothing.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

constexpr long kDay = 24L * 60 * 60;
constexpr long kValidDays = 10L * 365;

void check(bool ok, const char* what) {
    if (!ok)
        throw TlsError(std::string("certificate: ") + what + " failed");
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
    // X509_add_ext stores a copy, so ext still owns its extension and frees it on return. The
    // position -1 appends, which keeps the order of the calls.
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str()));
    check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// A certificate for key with the given subject, valid from a day ago for ten years, with a random serial.
Cert newCertificate(EVP_PKEY* key, const std::string& commonName) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate allocation");
    // Versions are encoded from zero, so 2 means X.509 version 3, the one that permits extensions.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    std::unique_ptr<BIGNUM, Free> serial(BN_new());
    // With 63 bits the number stays positive and fits in eight bytes.
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
          "serial number");
    // Starting a day back lets a client whose clock runs up to a day behind accept a new
    // certificate. Both ends count from now, so the end is 3650 days ahead.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * kDay) != nullptr,
          "validity");
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    // The first -1 makes OpenSSL measure the string, the second appends the entry. OpenSSL limits
    // a common name to 64 characters, so a longer one ends in the "subject" error.
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Simulated world"),
                                     -1, -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
          "subject");
    return cert;
}

std::string pemOf(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate encoding");
    char* data = nullptr;
    // data points into the memory the BIO owns, so the bytes are copied into the string before bio
    // is freed.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted and its protection rests on the modes
    // of the file and its folder.
    check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key encoding");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

Cert readCertificate(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // A failed buffer allocation and unreadable PEM both leave cert null, so the one check covers
    // them.
    Cert cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    check(cert != nullptr, "reading the authority's certificate");
    return cert;
}

Key readKey(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    check(key != nullptr, "reading the authority's key");
    return key;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw TlsError("cannot read " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Written with the mode from the start, so a key is never readable by others, not even briefly.
void writeFile(const fs::path& file, const std::string& text, mode_t mode) {
    std::error_code ec;
    // The old file has to go first because O_EXCL refuses an existing name, and opening an
    // existing file would keep its old mode. An error here is ignored, as a file that remains
    // makes the open fail.
    fs::remove(file, ec);
    // The umask may clear bits of mode: 0644 under umask 077 becomes 0600. The fchmod after the
    // loop restores the exact mode.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw TlsError("cannot write " + file.string());
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw TlsError("cannot write " + file.string());
        }
        // write may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    ::close(fd);
}

void makePrivateFolder(const fs::path& folder) {
    fs::create_directories(folder);
    // Replacing the permissions also closes a folder that already existed. Failures in this
    // function throw std::filesystem::filesystem_error, not TlsError.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace

Credential makeAuthority(const std::string& commonName) {
    Key key = newKey();
    Cert cert = newCertificate(key.get(), commonName);
    // Issuer and subject are the same name, which makes this a self-signed root.
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) == 1, "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // A path length of 0 lets this authority sign server certificates but no further authority
    // below it.
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    // This must come before the authority key identifier, which for a self-signed certificate is
    // copied from this very extension; "always" makes a missing one an error.
    addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers everything set above. X509_sign returns the
    // signature's length, hence the test for more than 0.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");
    return {pemOf(cert.get()), pemOf(key.get())};
}

Credential issueServer(const Credential& authority, const std::vector<std::string>& hosts) {
    if (hosts.empty())
        throw TlsError("certificate: a server certificate needs at least one host name");
    Cert issuer = readCertificate(authority.certificatePem);
    Key issuerKey = readKey(authority.keyPem);
    Key key = newKey();
    Cert cert = newCertificate(key.get(), hosts.front());
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer.get())) == 1, "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer comes first, then the subject: the authority key identifier is taken from the
    // issuer, the subject key identifier from the new certificate.
    X509V3_set_ctx(&ctx, issuer.get(), cert.get(), nullptr, nullptr, 0);
    std::string names;
    // Hosts a.test and b.test give "DNS:a.test,DNS:b.test". The first host, also the common name,
    // is repeated here because clients match the alternative names.
    for (const auto& host : hosts)
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), &ctx, NID_subject_alt_name, names);
    addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    // Signed with the authority's key, while the credential returned carries the server's own new
    // key.
    check(X509_sign(cert.get(), issuerKey.get(), EVP_sha256()) > 0, "signing");
    return {pemOf(cert.get()), pemOf(key.get())};
}

RootFiles rootFiles(const fs::path& stateFolder) {
    const fs::path store = mac::HttpGate::trustStore(stateFolder);
    const fs::path folder = store.parent_path();
    return {store, folder / "private" / "ca.key", folder / "server.pem", folder / "private" / "server.key"};
}

void layoutRootCredentials(const fs::path& stateFolder, const std::vector<std::string>& hosts) {
    const RootFiles files = rootFiles(stateFolder);
    makePrivateFolder(files.authority.parent_path());
    // The server's key lies in this same private folder, so it needs no call of its own.
    makePrivateFolder(files.authorityKey.parent_path());
    // The name comes from the folder that holds the state folder: "/tmp/w1/.sim" gives "Simulated
    // world root w1". Each call makes a new authority, so certificates issued under an earlier one
    // no longer verify against the stored root.
    const Credential authority = makeAuthority("Simulated world root " + stateFolder.parent_path().filename().string());
    writeFile(files.authorityKey, authority.keyPem, 0600);
    writeFile(files.authority, authority.certificatePem, 0644);
    if (hosts.empty())
        return;
    const Credential server = issueServer(authority, hosts);
    writeFile(files.serverKey, server.keyPem, 0600);
    writeFile(files.server, server.certificatePem, 0644);
}

Credential readCredential(const fs::path& certificate, const fs::path& key) {
    return {readFile(certificate), readFile(key)};
}

} // namespace sim::tls
