#include "PictureCache.h"

#include "HttpClientFactory.h"
#include "LocalFiles.h"
#include "MemoryTrim.h"
#include "SecureAddress.h"
#include "ThreadRelay.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace picturecache_detail {

struct Job {
    QString address;
    QSize box;
    PictureCache::Fit fit = PictureCache::Fit::Within;
    PictureCache::Callback deliver;
    std::function<bool()> wanted;
};

namespace {

const QString kIndexName = QStringLiteral("index.sqlite");
constexpr int kTransferTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;
// Use times of hits are written in batches: a scrolling list touches many entries at once.
constexpr int kFlushDelayMs = 2000;
// Decoded pictures kept for a job that comes just after their decode: a carousel slide of a
// full-screen window is about 4 MB (the last picture is kept whatever its size).
constexpr qsizetype kKeptBytes = 5 * 1024 * 1024;
constexpr int kKeepDecodedMs = 1000;

// File names come from a hash of the address, never from its text, so no address can
// name a path; names read back from the index must have exactly this form.
QString fileNameFor(const QString &address) {
    return QString::fromLatin1(
               QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".pic");
}

bool isOurFileName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.pic(\\..+)?$"));
    return pattern.match(name).hasMatch();
}

// The cache's folder, its index and its pictures are the owner's alone: the index names every
// picture the user has seen, the avatar's address with the user's id among them.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Where a picture is fetched from: never in plain http. An http address is fetched over https
// on the same host and path (and fails as a broken address when that does not answer).
QUrl fetchAddress(const QString &address) {
    // Tolerant parsing: servers send spaces and non-ASCII names unencoded.
    return SecureAddress::upgrade(QUrl(address.trimmed()));
}

QString checkAddress(const QString &address) {
    if (address.trimmed().isEmpty())
        return QStringLiteral("no picture address");
    if (fetchAddress(address).isEmpty())
        return QStringLiteral("not an http(s) picture address");
    return {};
}

// The format of a picture from its first bytes, for the formats servers send. Handing it to the
// reader spares loading and asking every image plug-in in turn; empty: let the reader find out.
QByteArray sniffFormat(QIODevice *device) {
    const QByteArray head = device->peek(16);
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

// Whether a picture decoded at size has enough pixels for one wanted at target (a pixel of
// rounding aside).
bool covers(const QSize &size, const QSize &target) {
    return size.width() + 1 >= target.width() && size.height() + 1 >= target.height();
}

// The picture for a view that wants it at target, from one decoded at least that large.
QImage scaledFor(const QImage &image, const QSize &target) {
    if (image.isNull() || image.size() == target)
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes the picture once, at the largest size any of jobs wants; *shown gets the picture's
// size as shown (a rotation tag may turn it on its side).
QImage decodePicture(QIODevice *device, const QList<Job> &jobs, QSize *shown, QString *error) {
    QImageReader reader(device, sniffFormat(device));
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        *error = QStringLiteral("unreadable picture");
        return {};
    }
    // The boxes apply to the picture as shown.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    *shown = turned ? stored.transposed() : stored;
    QSize target;
    for (const Job &job : jobs) {
        const QSize size = PictureCache::decodedSize(*shown, job.box, job.fit);
        if (!target.isValid() || qint64(size.width()) * size.height() > qint64(target.width()) * target.height())
            target = size;
    }
    if (turned)
        target.transpose();
    if (target != stored)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        if (error->isEmpty())
            *error = QStringLiteral("unreadable picture");
    }
    return image;
}

// Decoding is background work: when the cores are busy the UI thread must win. Qt's thread
// priorities do nothing for ordinary Linux threads, so the decoding threads lower their own
// nice value once.
void lowerDecodingPriority() {
#ifdef Q_OS_LINUX
    static thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    }
#endif
}

bool looksLikePicture(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    return buffer.open(QIODevice::ReadOnly)
        && (!sniffFormat(&buffer).isEmpty() || !QImageReader::imageFormat(&buffer).isEmpty());
}

class Statement {
public:
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { finalize(); }

    int prepare(sqlite3 *db, const char *sql) {
        finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    }
    void finalize() {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    void bind(int index, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    // Runs the statement to its end and makes it ready for the next use.
    int run() {
        int rc = sqlite3_step(m_stmt);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return rc;
    }
    int step() { return sqlite3_step(m_stmt); }
    void reset() { sqlite3_reset(m_stmt); }
    QString text(int column) const {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

}  // namespace

// Lives on the cache thread; every member is touched only there.
class Core : public QObject {
public:
    Core(QThreadPool *pool, const std::atomic<qint64> *maxBytes, std::atomic<int> *decodes)
        : m_pool(pool), m_maxBytes(maxBytes), m_decodes(decodes), m_flushTimer(this), m_forgetTimer(this) {
        m_flushTimer.setSingleShot(true);
        m_flushTimer.setInterval(kFlushDelayMs);
        connect(&m_flushTimer, &QTimer::timeout, this, [this] { flushUseTimes(); });
        m_forgetTimer.setSingleShot(true);
        m_forgetTimer.setInterval(kKeepDecodedMs);
        connect(&m_forgetTimer, &QTimer::timeout, this, [this] {
            m_kept.clear();
            // The allocator keeps what the pictures held unless told to give it back.
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, [] { MemoryTrim::soon(); }, Qt::QueuedConnection);
        });
    }

    void open(const QString &folder, QNetworkAccessManager *client) {
        close();
        replaceClient(client);
        // Taken from the factory when the first download needs it (the trust settings may
        // have changed since the last open).
        m_tls.reset();
        m_folder = folder;
        // The folder above the pictures is the program's own cache folder.
        if (!LocalFiles::makePrivateFolder(folder, QFileInfo(folder).path()))
            return;
        int rc = openIndex();
        if (rc != SQLITE_OK && isDamage(rc)) {
            closeIndex();
            setIndexAside();
            rc = openIndex();
        }
        if (rc != SQLITE_OK) {
            closeIndex();
            return;
        }
        m_open = true;
        loadIndex();
        enforceBound();
    }

    void close() {
        m_flushTimer.stop();
        flushUseTimes();
        closeIndex();
        m_open = false;
        m_entries.clear();
        m_dirty.clear();
        m_total = 0;
        m_underWay.clear();
        m_kept.clear();
        m_forgetTimer.stop();
        ++m_generation;   // decodes still running report to an index that is gone
    }

    void shutdown() {
        abortDownloads();
        close();
        replaceClient(nullptr);
    }

    void request(Job job) {
        const QString problem = checkAddress(job.address);
        if (!problem.isEmpty()) {
            job.deliver({}, problem);
            return;
        }
        const auto hit = m_entries.find(job.address);
        if (hit != m_entries.end()) {
            hit->lastUse = nextStamp();
            m_dirty.insert(job.address);
            if (!m_flushTimer.isActive())
                m_flushTimer.start();
            if (serveFromKept(job) || joinUnderWay(job))
                return;
            ++hit->pins;   // an entry being read is not evicted under the reader
            decode(job.address, {job}, m_folder + QLatin1Char('/') + hit->file, {});
            return;
        }
        const auto running = m_downloads.find(job.address);
        if (running != m_downloads.end()) {
            running->waiters.append(std::move(job));
            return;
        }
        startDownload(std::move(job));
    }

    bool contains(const QString &address) const { return m_entries.contains(address); }
    qint64 total() const { return m_total; }

    void enforceBound(const QString &keep = {}) {
        const qint64 limit = m_maxBytes->load();
        if (m_total <= limit)
            return;
        QList<QPair<qint64, QString>> order;
        order.reserve(m_entries.size());
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it.key() != keep && it->pins == 0)
                order.append({it->lastUse, it.key()});
        }
        std::sort(order.begin(), order.end());
        exec("BEGIN");
        for (const auto &candidate : std::as_const(order)) {
            if (m_total <= limit)
                break;
            remove(candidate.second);
        }
        exec("COMMIT");
    }

private:
    struct Entry {
        QString file;
        qint64 size = 0;
        qint64 lastUse = 0;
        int pins = 0;
    };
    // One decode of an address for the jobs in it.
    struct Batch {
        QMutex mutex;
        bool started = false;   // the jobs decoded for are taken; later ones are late
        QList<Job> jobs;
        QList<Job> late;
        QSize shown;            // the picture's own size, once its header is read
        QSize decoded;          // the size it was decoded at
        QString error;          // why it did not decode
    };
    struct Kept {
        QString address;
        QImage image;
        QSize shown;
    };
    struct Download {
        QNetworkReply *reply = nullptr;
        QByteArray body;
        QList<Job> waiters;
        bool tooLarge = false;
    };

    static bool isDamage(int rc) {
        switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
            return false;   // the file may be fine; it just cannot be used right now
        default:
            return true;
        }
    }

    QString indexPath() const { return m_folder + QLatin1Char('/') + kIndexName; }

    int exec(const char *sql) {
        return m_db ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    }

    // SQLite gives its journal, WAL and shared-memory files the mode of the index file, so the
    // index is made private before SQLite first opens it; files of an older run are tightened.
    void makeIndexPrivate() {
        QFile index(indexPath());
        if (!index.exists() && index.open(QIODevice::WriteOnly, kPrivateFile))
            index.close();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString path = indexPath() + QLatin1String(suffix);
            if (QFile::exists(path))
                QFile::setPermissions(path, kPrivateFile);
        }
    }

    int openIndex() {
        makeIndexPrivate();
        int rc = sqlite3_open_v2(QFile::encodeName(indexPath()).constData(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        sqlite3_busy_timeout(m_db, 2000);
        if ((rc = exec("PRAGMA journal_mode=WAL")) != SQLITE_OK)
            return rc;
        if ((rc = exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK)
            return rc;
        Statement check;
        if ((rc = check.prepare(m_db, "PRAGMA quick_check")) != SQLITE_OK)
            return rc;
        if (check.step() != SQLITE_ROW || check.text(0) != QLatin1String("ok"))
            return SQLITE_CORRUPT;
        check.finalize();
        rc = exec("CREATE TABLE IF NOT EXISTS pictures("
                  "address TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, "
                  "size INTEGER NOT NULL, last_use INTEGER NOT NULL)");
        if (rc != SQLITE_OK)
            return rc;
        // A table of another shape fails here, which counts as damage.
        if ((rc = m_selectAll.prepare(m_db, "SELECT address, file, size, last_use FROM pictures")) != SQLITE_OK)
            return rc;
        if ((rc = m_upsert.prepare(m_db, "INSERT OR REPLACE INTO pictures(address, file, size, last_use) "
                                         "VALUES(?1, ?2, ?3, ?4)")) != SQLITE_OK)
            return rc;
        if ((rc = m_delete.prepare(m_db, "DELETE FROM pictures WHERE address = ?1")) != SQLITE_OK)
            return rc;
        if ((rc = m_touch.prepare(m_db, "UPDATE pictures SET last_use = ?1 WHERE address = ?2")) != SQLITE_OK)
            return rc;
        return SQLITE_OK;
    }

    void closeIndex() {
        m_selectAll.finalize();
        m_upsert.finalize();
        m_delete.finalize();
        m_touch.finalize();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    // A damaged index is kept beside the folder's files for a look later and a new one begun;
    // the pictures it named are swept as strays when the new index is loaded.
    void setIndexAside() {
        const QString damaged = indexPath() + QStringLiteral(".damaged");
        QFile::remove(damaged);
        if (!QFile::rename(indexPath(), damaged))
            QFile::remove(indexPath());
        QFile::remove(indexPath() + QStringLiteral("-wal"));
        QFile::remove(indexPath() + QStringLiteral("-shm"));
        QFile::remove(indexPath() + QStringLiteral("-journal"));
    }

    void loadIndex() {
        QStringList staleRows;
        QStringList staleFiles;
        while (m_selectAll.step() == SQLITE_ROW) {
            const QString address = m_selectAll.text(0);
            const QString file = m_selectAll.text(1);
            const qint64 size = m_selectAll.integer(2);
            const qint64 lastUse = m_selectAll.integer(3);
            if (file != fileNameFor(address)) {
                staleRows.append(address);   // not a name we gave: never act on that path
                continue;
            }
            const QFileInfo info(m_folder + QLatin1Char('/') + file);
            if (!info.isFile() || info.size() != size || size <= 0) {
                staleRows.append(address);
                staleFiles.append(file);
                continue;
            }
            m_entries.insert(address, Entry{file, size, lastUse, 0});
            m_total += size;
            m_lastStamp = std::max(m_lastStamp, lastUse);
        }
        m_selectAll.reset();
        exec("BEGIN");
        for (const QString &address : std::as_const(staleRows)) {
            m_delete.bind(1, address);
            m_delete.run();
        }
        exec("COMMIT");
        for (const QString &file : std::as_const(staleFiles))
            QFile::remove(m_folder + QLatin1Char('/') + file);

        // Pictures written before a crash or named by a set-aside index take room no
        // index row accounts for.
        QSet<QString> known;
        for (const Entry &entry : std::as_const(m_entries))
            known.insert(entry.file);
        // Pictures kept by an older run readable by others are made private.
        constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            if (!isOurFileName(name))
                continue;
            if (!known.contains(name))
                QFile::remove(file.absoluteFilePath());
            else if (file.permissions() & others)
                QFile::setPermissions(file.absoluteFilePath(), kPrivateFile);
        }
    }

    qint64 nextStamp() {
        m_lastStamp = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastStamp + 1);
        return m_lastStamp;
    }

    void flushUseTimes() {
        if (m_dirty.isEmpty() || !m_db) {
            m_dirty.clear();
            return;
        }
        exec("BEGIN");
        for (const QString &address : std::as_const(m_dirty)) {
            const auto it = m_entries.constFind(address);
            if (it == m_entries.cend())
                continue;
            m_touch.bind(1, it->lastUse);
            m_touch.bind(2, address);
            m_touch.run();
        }
        exec("COMMIT");
        m_dirty.clear();
    }

    void remove(const QString &address) {
        const auto it = m_entries.find(address);
        if (it == m_entries.end())
            return;
        QFile::remove(m_folder + QLatin1Char('/') + it->file);
        m_total -= it->size;
        m_entries.erase(it);
        m_dirty.remove(address);
        if (m_db) {
            m_delete.bind(1, address);
            m_delete.run();
        }
    }

    bool store(const QString &address, const QByteArray &bytes) {
        if (!m_open)
            return false;
        const QString name = fileNameFor(address);
        const QString path = m_folder + QLatin1Char('/') + name;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Before any content is written, so the picture is never readable by others.
        file.setPermissions(kPrivateFile);
        if (file.write(bytes) != bytes.size() || !file.commit())
            return false;
        const qint64 stamp = nextStamp();
        m_upsert.bind(1, address);
        m_upsert.bind(2, name);
        m_upsert.bind(3, qint64(bytes.size()));
        m_upsert.bind(4, stamp);
        if (m_upsert.run() != SQLITE_DONE) {
            QFile::remove(path);
            return false;
        }
        const auto old = m_entries.constFind(address);
        if (old != m_entries.cend())
            m_total -= old->size;
        m_entries.insert(address, Entry{name, bytes.size(), stamp, 0});
        m_total += bytes.size();
        enforceBound(address);
        return true;
    }

    // Decodes on the pool from a file (path) or from bytes just downloaded, once for all of
    // jobs (one address), at the largest size any of them wants; the others get it scaled down.
    // A picture that does not decode is dropped from the index before the callers hear of it,
    // so a caller that asks again finds it gone.
    void decode(const QString &address, QList<Job> jobs, const QString &path, const QByteArray &bytes) {
        const int generation = m_generation;
        const bool fromFile = !path.isEmpty();
        auto batch = std::make_shared<Batch>();
        batch->jobs = std::move(jobs);
        m_underWay.insert(address, batch);
        m_pool->start([this, batch, address, path, bytes, generation, fromFile] {
            lowerDecodingPriority();
            QList<Job> jobs;
            {
                QMutexLocker locker(&batch->mutex);
                batch->started = true;
                jobs = std::move(batch->jobs);
            }
            jobs.removeIf([](const Job &job) { return job.wanted && !job.wanted(); });
            QString error;
            QImage image;
            QSize shown;
            if (!jobs.isEmpty()) {
                QFile file(path);
                QBuffer buffer;
                QIODevice *device = &file;
                if (!fromFile) {
                    buffer.setData(bytes);
                    device = &buffer;
                }
                if (device->open(QIODevice::ReadOnly)) {
                    m_decodes->fetch_add(1);
                    image = decodePicture(device, jobs, &shown, &error);
                } else {
                    error = QStringLiteral("picture file missing");
                }
            }
            {
                QMutexLocker locker(&batch->mutex);
                batch->shown = shown;
                batch->decoded = image.size();
                batch->error = error;
            }
            report(generation, address, fromFile, !jobs.isEmpty() && image.isNull());
            for (const Job &job : std::as_const(jobs)) {
                if (image.isNull())
                    job.deliver({}, error);
                else
                    job.deliver(scaledFor(image, PictureCache::decodedSize(shown, job.box, job.fit)), {});
            }
            QMetaObject::invokeMethod(this, [this, batch, address, image, shown, generation] {
                finishBatch(batch, address, image, shown, generation);
            }, Qt::QueuedConnection);
        });
    }

    // Called from the pool.
    void report(int generation, const QString &address, bool pinned, bool failed) {
        if (!pinned && !failed)
            return;
        QMetaObject::invokeMethod(this, [this, generation, address, pinned, failed] {
            if (generation != m_generation)
                return;
            const auto it = m_entries.find(address);
            if (it == m_entries.end())
                return;
            if (pinned && it->pins > 0)
                --it->pins;
            if (failed) {
                exec("BEGIN");
                remove(address);
                exec("COMMIT");
            }
        }, Qt::QueuedConnection);
    }

    // A view's picture and the page background's blurred copy of it are asked for together:
    // a job for an address whose decode is under way rides along with it. One that comes
    // before the decode has begun is decoded for too; one that comes later takes the picture
    // once it is there, unless that is known to be too small (then it is decoded on its own
    // at once).
    bool joinUnderWay(Job &job) {
        const auto it = m_underWay.constFind(job.address);
        if (it == m_underWay.cend())
            return false;
        Batch &batch = **it;
        QMutexLocker locker(&batch.mutex);
        if (!batch.started) {
            batch.jobs.append(std::move(job));
            return true;
        }
        if (!batch.shown.isEmpty() && !covers(batch.decoded, PictureCache::decodedSize(batch.shown, job.box, job.fit)))
            return false;
        batch.late.append(std::move(job));
        return true;
    }

    void finishBatch(const std::shared_ptr<Batch> &batch, const QString &address, const QImage &image,
                     const QSize &shown, int generation) {
        if (m_underWay.value(address) == batch)
            m_underWay.remove(address);
        if (!image.isNull() && generation == m_generation)
            keep(address, image, shown);
        QList<Job> late;
        QString error;
        {
            QMutexLocker locker(&batch->mutex);
            late = std::move(batch->late);
            error = batch->error;
        }
        // Served from the picture just kept, or decoded on their own when it is too small.
        for (Job &job : late) {
            if (error.isEmpty())
                request(std::move(job));
            else
                job.deliver({}, error);
        }
    }

    // The last pictures decoded stay a moment, for a job that asks for one of them just after
    // its decode has ended.
    void keep(const QString &address, const QImage &image, const QSize &shown) {
        m_kept.removeIf([&address](const Kept &kept) { return kept.address == address; });
        m_kept.prepend(Kept{address, image, shown});
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < m_kept.size(); ++i) {
            bytes += m_kept.at(i).image.sizeInBytes();
            if (bytes > kKeptBytes && i > 0) {
                m_kept.resize(i);
                break;
            }
        }
        m_forgetTimer.start();
    }

    bool serveFromKept(const Job &job) {
        const auto kept = std::find_if(m_kept.cbegin(), m_kept.cend(),
                                       [&job](const Kept &k) { return k.address == job.address; });
        if (kept == m_kept.cend())
            return false;
        const QSize target = PictureCache::decodedSize(kept->shown, job.box, job.fit);
        if (!covers(kept->image.size(), target))
            return false;
        // Scaling, and whatever the callback does with the picture, is work for the pool.
        m_pool->start([job, image = kept->image, target] {
            lowerDecodingPriority();
            if (job.wanted && !job.wanted())
                return;
            job.deliver(scaledFor(image, target), {});
        });
        return true;
    }

    void startDownload(Job job) {
        const QString address = job.address;
        if (!m_client) {
            job.deliver({}, QStringLiteral("picture cache closed"));
            return;
        }
        Download &download = m_downloads[address];
        download.waiters.append(std::move(job));
        if (!haveTrust()) {
            m_waitingForTrust.append(address);
            return;
        }
        transmit(address, download);
    }

    // The trust store is built beside the first frame. Downloads wait for it in line, here on the
    // cache thread and without blocking it, so pictures already on disk are served meanwhile.
    bool haveTrust() {
        if (m_tls)
            return true;
        if (MyHttpOverrides::isReady()) {
            m_tls = MyHttpOverrides::sslConfiguration();
            return true;
        }
        if (!m_trustAsked) {
            m_trustAsked = true;
            MyHttpOverrides::whenReady(this, [this] {
                m_trustAsked = false;
                sendWaiting();
            });
        }
        return false;
    }

    void sendWaiting() {
        if (!haveTrust())
            return;
        const QStringList addresses = std::exchange(m_waitingForTrust, {});
        for (const QString &address : addresses) {
            const auto it = m_downloads.find(address);
            if (it == m_downloads.end() || it->reply)
                continue;
            if (!m_client) {
                dropWaiting(address);
                continue;
            }
            transmit(address, *it);
        }
    }

    void dropWaiting(const QString &address) {
        const auto it = m_downloads.find(address);
        if (it == m_downloads.end() || it->reply)
            return;
        const QList<Job> waiters = std::move(it->waiters);
        m_downloads.erase(it);
        for (const Job &job : waiters)
            job.deliver({}, QStringLiteral("picture cache closed"));
    }

    void transmit(const QString &address, Download &download) {
        QNetworkRequest request{fetchAddress(address)};
        request.setSslConfiguration(*m_tls);
        // Every hop is judged: only to https.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        request.setTransferTimeout(kTransferTimeoutMs);
        request.setRawHeader("Accept", "image/*");
        QNetworkReply *reply = m_client->get(request);
        download.reply = reply;
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
            if (SecureAddress::allowsRedirect(reply->url(), target))
                emit reply->redirectAllowed();
            else
                reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, address] { receive(address); });
        connect(reply, &QNetworkReply::finished, this, [this, address] { finish(address); });
    }

    void receive(const QString &address) {
        const auto it = m_downloads.find(address);
        if (it == m_downloads.end() || it->tooLarge)
            return;
        it->body += it->reply->readAll();
        const qint64 announced = it->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (it->body.size() > PictureCache::kMaxDownloadBytes || announced > PictureCache::kMaxDownloadBytes) {
            it->tooLarge = true;
            it->body.clear();
            it->reply->abort();   // finish() runs from inside abort()
        }
    }

    void finish(const QString &address) {
        const auto it = m_downloads.find(address);
        if (it == m_downloads.end())
            return;
        Download download = std::move(*it);
        m_downloads.erase(it);
        QNetworkReply *reply = download.reply;
        reply->deleteLater();
        // A failed or aborted reply is closed; reading it only earns a warning.
        if (!download.tooLarge && reply->isOpen()) {
            download.body += reply->readAll();
            download.tooLarge = download.body.size() > PictureCache::kMaxDownloadBytes;
        }

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString error;
        if (download.tooLarge)
            error = QStringLiteral("picture larger than %1 bytes").arg(PictureCache::kMaxDownloadBytes);
        else if (reply->error() != QNetworkReply::NoError)
            error = status > 0 ? QStringLiteral("HTTP status %1").arg(status) : reply->errorString();
        else if (status < 200 || status > 299)
            error = QStringLiteral("HTTP status %1").arg(status);
        else if (download.body.isEmpty())
            error = QStringLiteral("empty picture");
        else if (!looksLikePicture(download.body))
            error = QStringLiteral("not a picture");
        if (!error.isEmpty()) {
            for (Job &job : download.waiters)
                job.deliver({}, error);
            return;
        }
        store(address, download.body);
        decode(address, std::move(download.waiters), {}, download.body);
    }

    void abortDownloads() {
        const QStringList addresses = m_downloads.keys();
        for (const QString &address : addresses) {
            const auto it = m_downloads.find(address);
            if (it == m_downloads.end())
                continue;
            if (it->reply)
                it->reply->abort();
            else
                dropWaiting(address);
        }
    }

    void replaceClient(QNetworkAccessManager *client) {
        if (client == m_client)
            return;
        abortDownloads();
        delete m_client;
        m_client = client;
        if (m_client)
            m_client->setParent(this);
    }

    QThreadPool *m_pool;
    const std::atomic<qint64> *m_maxBytes;
    std::atomic<int> *m_decodes;
    QNetworkAccessManager *m_client = nullptr;
    std::optional<QSslConfiguration> m_tls;
    // Downloads waiting for the trust store, in the order they were asked for.
    QStringList m_waitingForTrust;
    bool m_trustAsked = false;
    QString m_folder;
    sqlite3 *m_db = nullptr;
    bool m_open = false;
    int m_generation = 0;
    Statement m_selectAll;
    Statement m_upsert;
    Statement m_delete;
    Statement m_touch;
    QHash<QString, Entry> m_entries;
    qint64 m_total = 0;
    qint64 m_lastStamp = 0;
    QSet<QString> m_dirty;
    QTimer m_flushTimer;   // a child, so it moves to the cache thread with its owner
    QHash<QString, Download> m_downloads;
    // The decode under way for each address, the last one begun.
    QHash<QString, std::shared_ptr<Batch>> m_underWay;
    QList<Kept> m_kept;    // the most recent first
    QTimer m_forgetTimer;
};

}  // namespace picturecache_detail

using picturecache_detail::Core;
using picturecache_detail::Job;

namespace {
PictureCache *g_instance = nullptr;
}

PictureCache *PictureCache::instance() {
    static PictureCache *const made = [] {
        g_instance = new PictureCache;
        qAddPostRoutine([] {
            delete g_instance;
            g_instance = nullptr;
        });
        return g_instance;
    }();
    Q_UNUSED(made);
    return g_instance;
}

PictureCache::PictureCache() {
    m_pool = new QThreadPool;
    // Leave cores for the UI and render threads.
    m_pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("PictureCache"));
    m_core = new Core(m_pool, &m_maxBytes, &m_decodes);
    m_core->moveToThread(m_thread);
    m_thread->start();
    startOpen(false);
}

PictureCache::~PictureCache() {
    runOnCacheThread([core = m_core] { core->shutdown(); }, true);
    m_pool->waitForDone();
    m_thread->quit();
    m_thread->wait();
    delete m_core;
    delete m_thread;
    delete m_pool;
}

void PictureCache::runOnCacheThread(const std::function<void()> &work, bool wait) const {
    if (QThread::currentThread() == m_thread)
        work();
    else
        QMetaObject::invokeMethod(m_core, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void PictureCache::startOpen(bool wait) {
    // The client is made here, on the caller's thread; it then moves to the cache thread for
    // good. The trust store is taken there once the first download needs it, so opening the
    // cache never waits for it.
    QNetworkAccessManager *client = MyHttpOverrides::createHttpClient(nullptr);
    if (client)
        client->moveToThread(m_thread);
    const QString folder = folderPath();
    runOnCacheThread([core = m_core, folder, client] { core->open(folder, client); }, wait);
}

void PictureCache::post(Job job) {
    QMetaObject::invokeMethod(
        m_core, [core = m_core, job = std::move(job)]() mutable { core->request(std::move(job)); },
        Qt::QueuedConnection);
}

void PictureCache::load(const QString &address, const QSize &decodeSize, QObject *context, Callback callback,
                        Fit fit, std::function<bool()> isWanted) {
    if (!context) {
        loadOnWorker(address, decodeSize, std::move(callback), std::move(isWanted), fit);
        return;
    }
    // The answer is handed to a small relay in the context's thread.
    std::shared_ptr<QObject> relay = makeThreadRelay(context->thread());
    QPointer<QObject> guard(context);
    Job job;
    job.address = address;
    job.box = decodeSize;
    job.fit = fit;
    // A hint only: skips work for a closed view, or one that wants another picture by now.
    job.wanted = [guard, isWanted = std::move(isWanted)] { return !guard.isNull() && (!isWanted || isWanted()); };
    job.deliver = [relay, guard, callback = std::move(callback)](const QImage &image, const QString &error) {
        QMetaObject::invokeMethod(
            relay.get(),
            [relay, guard, callback, image, error] {
                if (guard)
                    callback(image, error);
            },
            Qt::QueuedConnection);
    };
    post(std::move(job));
}

void PictureCache::loadOnWorker(const QString &address, const QSize &decodeSize, Callback callback,
                                std::function<bool()> isWanted, Fit fit) {
    Job job;
    job.address = address;
    job.box = decodeSize;
    job.fit = fit;
    job.deliver = std::move(callback);
    job.wanted = std::move(isWanted);
    post(std::move(job));
}

bool PictureCache::isCached(const QString &address) const {
    bool cached = false;
    runOnCacheThread([&] { cached = m_core->contains(address); }, true);
    return cached;
}

qint64 PictureCache::totalBytes() const {
    qint64 total = 0;
    runOnCacheThread([&] { total = m_core->total(); }, true);
    return total;
}

void PictureCache::setMaxBytes(qint64 bytes) {
    m_maxBytes = std::max<qint64>(0, bytes);
    runOnCacheThread([core = m_core] { core->enforceBound(); }, false);
}

qint64 PictureCache::maxBytes() const {
    return m_maxBytes.load();
}

void PictureCache::close() {
    runOnCacheThread([core = m_core] { core->close(); }, true);
}

void PictureCache::open() {
    startOpen(true);
}

QString PictureCache::folderPath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/sarvek-tv/pictures");
}

QSize PictureCache::decodedSize(const QSize &original, const QSize &box, Fit fit) {
    if (original.isEmpty())
        return original;
    const double sx = box.width() > 0 ? double(box.width()) / original.width() : 0.0;
    const double sy = box.height() > 0 ? double(box.height()) / original.height() : 0.0;
    double scale = 1.0;
    if (sx > 0 && sy > 0)
        scale = fit == Fit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    else if (sx > 0)
        scale = sx;
    else if (sy > 0)
        scale = sy;
    if (scale >= 1.0)
        return original;
    return QSize(std::max(1, qRound(original.width() * scale)), std::max(1, qRound(original.height() * scale)));
}
