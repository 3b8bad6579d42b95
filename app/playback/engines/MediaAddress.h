// Where a media address really leads, settled before an engine is given it. None of the
// engines' own network code can be told to follow redirects only to https (libVLC re-opens
// whatever a Location names, a local file included), so the address is upgraded to https and
// its redirect chain walked with our own requests, each hop checked by the one address rule;
// the engine then opens the final https address, where no redirect is expected any more (and
// the engines that can be told so follow none).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

class MediaAddressResolver : public QObject {
    Q_OBJECT
public:
    // final: the https address to open, empty when refused; refusal: why, in words.
    using Done = std::function<void(const QUrl &final, const QString &refusal)>;

    // Starts on address (an http address is upgraded first) and calls done once, on context's
    // thread, never from inside this call. Deleting the resolver (it is a child of context)
    // cancels it: done is not called then.
    static MediaAddressResolver *resolve(const QString &address, QObject *context, Done done);

    // At most this many redirects are followed.
    static constexpr int kMaxHops = 8;

    ~MediaAddressResolver() override;

private:
    MediaAddressResolver(const QUrl &start, QObject *context, Done done);
    void send();
    void onStatus(QNetworkReply *reply);
    void finish(const QUrl &final, const QString &refusal);

    QUrl m_current;
    Done m_done;
    int m_hops = 0;
    bool m_finished = false;
    QPointer<QNetworkReply> m_reply;
};
