/*
 * Builds the announced update's change log and its package, and wraps the package in a reply whose
 * Repr-Digest is the SHA-256 of the exact body sent, with a trickle delay for the download.
 */
#include "DemoUpdate.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace apiserver::update {

QJsonArray changeLog() {
    return QJsonArray{QString::fromUtf8("1.0.5 نەشرى: قىسقا تىياتىرلار تېخىمۇ تېز ئېچىلىدۇ"),
                      QString::fromUtf8("ئەزالار مەركىزىگە يېڭىلاش كۇنۇپكىسى قوشۇلدى"),
                      QString::fromUtf8("قويغۇچتىكى بەزى خاتالىقلار تۈزىتىلدى")};
}

const QByteArray &package() {
    // Built once in a function-local static on the first call. Later calls return the same bytes,
    // and the fixed seed makes them identical at every start.
    static const QByteArray bytes = [] {
        QByteArray out = QByteArrayLiteral(
            "Sarvek TV 1.0.5 demo update package.\n"
            "This file is sample data of the local demo server. It is not a program and holds\n"
            "nothing that runs: this text, then filler bytes from a fixed seed.\n\n");
        out.reserve(kPackageBytes);
        QRandomGenerator random(20261214);
        while (out.size() < kPackageBytes) {
            const quint32 word = random.generate();
            // Appends the four bytes of each word, fewer on the last step, so the size lands
            // exactly on kPackageBytes.
            out.append(reinterpret_cast<const char *>(&word), qMin<qsizetype>(4, kPackageBytes - out.size()));
        }
        return out;
    }();
    return bytes;
}

QByteArray reprDigest(const QByteArray &bytes) {
    return "sha-256=:" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64() + ':';
}

ScriptedReply packageReply() {
    ScriptedReply reply;
    reply.body = package();
    reply.contentType = "application/vnd.android.package-archive";
    reply.extraHeaders = {{"Repr-Digest", reprDigest(reply.body)}};
    reply.trickleMs = kTrickleMs;
    return reply;
}

}  // namespace apiserver::update
