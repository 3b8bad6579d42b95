// Certificate material for the loopback server, made with OpenSSL: a CA of its own and a server
// certificate it signed. Several test processes may ask for the same folder at once, so the
// work happens under a lock file and every file is written beside its final name and renamed
// into place.
#include "ApiServer.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace apiserver {

namespace {

constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;
// Material closer than this to its end is made anew.
constexpr long kRenewBeforeSeconds = 7L * 24 * 3600;

struct Deleter {
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;
using BioPtr = std::unique_ptr<BIO, Deleter>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter>;

struct Material {
    X509Ptr caCert;
    KeyPtr caKey;
    X509Ptr serverCert;
    KeyPtr serverKey;
};

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

X509Ptr parseCert(const QByteArray &pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr parseKey(const QByteArray &pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

template <typename WriteFn>
QByteArray toPem(WriteFn write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, len);
}

bool validLongEnough(X509 *cert) {
    time_t renewAt = time(nullptr) + kRenewBeforeSeconds;
    time_t now = time(nullptr);
    return X509_cmp_time(X509_get0_notAfter(cert), &renewAt) > 0
        && X509_cmp_time(X509_get0_notBefore(cert), &now) < 0;
}

// The files in dir are usable: they parse, belong together and stay valid a while longer.
bool existingUsable(const QString &dir) {
    X509Ptr ca = parseCert(readFile(dir + QStringLiteral("/ca.pem")));
    X509Ptr server = parseCert(readFile(dir + QStringLiteral("/server.pem")));
    KeyPtr key = parseKey(readFile(dir + QStringLiteral("/server-key.pem")));
    if (!ca || !server || !key)
        return false;
    EVP_PKEY *caPublic = X509_get0_pubkey(ca.get());
    return caPublic && X509_verify(server.get(), caPublic) == 1
        && X509_check_private_key(server.get(), key.get()) == 1
        && X509_check_ip_asc(server.get(), "127.0.0.1", 0) == 1
        && validLongEnough(ca.get()) && validLongEnough(server.get());
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool setName(X509_NAME *name, const char *commonName) {
    const auto add = [name](const char *field, const char *text) {
        return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char *>(text), -1, -1,
                                          0) == 1;
    };
    return add("O", "Sarvek TV local server") && add("CN", commonName);
}

// A certificate for key, signed by issuerKey (itself when issuer is null).
X509Ptr makeCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                 bool isCa) {
    X509Ptr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return nullptr;

    unsigned char serialBytes[16];
    if (RAND_bytes(serialBytes, sizeof serialBytes) != 1)
        return nullptr;
    serialBytes[0] &= 0x7f;   // a positive serial number
    BnPtr serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return nullptr;

    // An hour back, so that a clock a little behind still accepts it.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
        || !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds))
        return nullptr;
    if (X509_set_pubkey(cert.get(), key) != 1
        || !setName(X509_get_subject_name(cert.get()), commonName))
        return nullptr;
    X509 *issuerCert = issuer ? issuer : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert)) != 1)
        return nullptr;

    bool ok = addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash")
        && addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        ok = ok && addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(cert.get(), issuerCert, NID_key_usage,
                            "critical,digitalSignature")
            && addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth")
            && addExtension(cert.get(), issuerCert, NID_subject_alt_name,
                            "IP:127.0.0.1,DNS:localhost");
    }
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

bool generate(Material *m) {
    m->caKey.reset(EVP_EC_gen("P-256"));
    m->serverKey.reset(EVP_EC_gen("P-256"));
    if (!m->caKey || !m->serverKey)
        return false;
    m->caCert = makeCert(m->caKey.get(), "Sarvek TV local CA", nullptr, m->caKey.get(), true);
    if (!m->caCert)
        return false;
    m->serverCert = makeCert(m->serverKey.get(), "127.0.0.1", m->caCert.get(), m->caKey.get(),
                             false);
    return bool(m->serverCert);
}

// Writes data next to path and renames it over path, so a reader sees the old or the new
// file, never a part.
bool writeAtomically(const QString &path, const QByteArray &data, mode_t mode) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp-" + QByteArray::number(qint64(getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    qsizetype done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

}  // namespace

Credentials ensureCredentials(const QString &dirPath) {
    const QString dir = QDir(dirPath).absolutePath();
    if (!QDir().mkpath(dir))
        return {};
    Credentials paths{dir + QStringLiteral("/ca.pem"), dir + QStringLiteral("/server.pem"),
                      dir + QStringLiteral("/server-key.pem")};

    // Files are only ever replaced whole, so a usable set can be taken without the lock.
    if (existingUsable(dir))
        return paths;

    // Threads of one process queue here; processes queue on the lock file.
    static std::mutex inProcess;
    const std::lock_guard<std::mutex> guard(inProcess);
    QLockFile lock(dir + QStringLiteral("/.credentials.lock"));
    lock.setStaleLockTime(0);   // only a lock whose owner is gone counts as stale
    if (!lock.tryLock(60 * 1000))
        return {};

    if (existingUsable(dir))
        return paths;

    Material m;
    if (!generate(&m))
        return {};
    const QByteArray caPem = toPem([&](BIO *b) { return PEM_write_bio_X509(b, m.caCert.get()); });
    const QByteArray serverPem =
        toPem([&](BIO *b) { return PEM_write_bio_X509(b, m.serverCert.get()); });
    // The traditional "EC PRIVATE KEY" form, which every TLS stack reads.
    const QByteArray keyPem = toPem([&](BIO *b) {
        return PEM_write_bio_PrivateKey_traditional(b, m.serverKey.get(), nullptr, nullptr, 0,
                                                    nullptr, nullptr);
    });
    if (caPem.isEmpty() || serverPem.isEmpty() || keyPem.isEmpty())
        return {};
    // The CA goes last: its presence tells a waiting script that the rest is there.
    if (!writeAtomically(paths.serverKeyPath, keyPem, 0600)
        || !writeAtomically(paths.serverCertPath, serverPem, 0644)
        || !writeAtomically(paths.caCertPath, caPem, 0644))
        return {};
    return paths;
}

}  // namespace apiserver
