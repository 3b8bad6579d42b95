#include "platform/PreferenceStore.h"

#include "platform/LocalFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file holds the signed-in user's record, so nobody but its owner may read it.
void restrictToOwner(const QString &path) {
    QFile file(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.exists() && (file.permissions() & others))
        file.setPermissions(kOwnerOnly);
}

// Why a write failed, in the system's words ("No space left on device", "File too large",
// "Read-only file system"): QSaveFile reports a short write without a reason of its own, but
// errno still holds it.
QString failureCause(const QFileDevice &file, int savedErrno) {
    if (savedErrno != 0)
        return qt_error_string(savedErrno);
    const QString text = file.errorString();
    return text.isEmpty() ? QStringLiteral("unknown cause") : text;
}

bool writeFile(const QString &path, const QMap<QString, QString> &values) {
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);

    // The folder is the store's own: the owner's alone, like the file.
    LocalFiles::makePrivateFolder(QFileInfo(path).absolutePath());
    // The new content goes to a temporary file beside the old one, which is synced and then
    // renamed over it: readers and a later start see the old or the new file, whole.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Preferences could not be saved to" << path << ":" << failureCause(file, errno);
        return false;
    }
    // Before any content is written, so the data is never readable by others, not even briefly.
    file.setPermissions(kOwnerOnly);
    errno = 0;
    bool ok = file.write(data) == data.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString cause = failureCause(file, errno);
        qWarning().noquote() << "Preferences could not be saved to" << path << ":" << cause;
        file.cancelWriting();
        return false;
    }
    return true;
}

// The temporary copies QSaveFile writes beside the file: its name, a dot and six letters or
// digits. A kill between writing one and renaming it leaves it behind, holding everything the
// store held.
bool isTemporaryCopyOf(const QString &fileName, const QString &candidate) {
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    return candidate.startsWith(fileName) && suffix.match(candidate.mid(fileName.size())).hasMatch();
}

}  // namespace

// Shared with the write tasks, which may outlive a turn of the UI thread.
struct PreferenceStore::Writer {
    QString path;
    QMutex mutex;
    std::optional<QMap<QString, QString>> pending;
    bool taskQueued = false;
    bool lastWriteOk = true;
};

QString PreferenceStore::defaultFilePath() {
    // Relative values are invalid by the XDG rules and are ignored like an unset variable.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/sarvek-tv/preferences.json");
}

PreferenceStore *PreferenceStore::open(QObject *parent) { return open(defaultFilePath(), parent); }

PreferenceStore *PreferenceStore::open(const QString &filePath, QObject *parent) {
    auto *store = new PreferenceStore(filePath, parent);
    store->load();
    return store;
}

PreferenceStore::PreferenceStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath), m_writer(std::make_shared<Writer>()) {
    m_writer->path = filePath;
    m_pool.setMaxThreadCount(1);
}

PreferenceStore::~PreferenceStore() { flush(); }

void PreferenceStore::sweepTemporaryCopies() {
    const QFileInfo live(m_filePath);
    const QDir folder = live.absoluteDir();
    // A copy younger than this may belong to a write of another instance that is still running.
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kTemporaryCopyGraceSeconds);
    const QFileInfoList candidates = folder.entryInfoList({live.fileName() + QStringLiteral(".*")},
                                                          QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &candidate : candidates) {
        if (!candidate.isSymLink() && isTemporaryCopyOf(live.fileName(), candidate.fileName())
            && candidate.lastModified().toUTC() < staleBefore)
            QFile::remove(candidate.absoluteFilePath());
    }
}

void PreferenceStore::load() {
    sweepTemporaryCopies();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    // An older run may have left the store's folder open to others.
    LocalFiles::makePrivateFolder(QFileInfo(m_filePath).absolutePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Preferences could not be read from" << m_filePath << ":" << file.errorString()
                             << "- starting with none";
        return;
    }
    const QByteArray data = file.readAll();
    file.close();

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        setAside(QStringLiteral("not valid JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
        return;
    }
    if (!doc.isObject()) {
        setAside(QStringLiteral("not a JSON object"));
        return;
    }
    // Only texts are ever written; anything else was put there by hand and is kept as text
    // rather than throwing away the whole file.
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString())
            m_values.insert(it.key(), value.toString());
        else if (value.isDouble() || value.isBool())
            m_values.insert(it.key(), value.toVariant().toString());
        else if (value.isObject())
            m_values.insert(it.key(), QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
        else if (value.isArray())
            m_values.insert(it.key(), QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    }
    restrictToOwner(m_filePath);
}

void PreferenceStore::setAside(const QString &reason) {
    const QString aside = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (QFile::rename(m_filePath, aside)) {
        // It may still hold the user's record, whatever mode it had when it was damaged.
        QFile::setPermissions(aside, kOwnerOnly);
        qWarning().noquote() << "Preferences file" << m_filePath << "is damaged (" + reason + "); moved to" << aside
                             << "and starting with none";
    } else {
        qWarning().noquote() << "Preferences file" << m_filePath << "is damaged (" + reason
                + "); it could not be moved aside and is replaced at the next change; starting with none";
    }
}

std::optional<QString> PreferenceStore::get(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void PreferenceStore::set(const QString &key, const QString &value) {
    m_values.insert(key, value);
    scheduleWrite();
}

void PreferenceStore::remove(const QString &key) {
    if (m_values.remove(key) > 0)
        scheduleWrite();
}

void PreferenceStore::clear() {
    m_values.clear();
    scheduleWrite();
}

void PreferenceStore::scheduleWrite() {
    // Changes made in one turn of the event loop go out as one write.
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_writeScheduled)
            startWrite();
    });
}

void PreferenceStore::startWrite() {
    m_writeScheduled = false;
    QMutexLocker lock(&m_writer->mutex);
    m_writer->pending = m_values;
    if (m_writer->taskQueued)
        return;  // the queued task has not started yet and takes the newer snapshot
    m_writer->taskQueued = true;
    m_pool.start([writer = m_writer] {
        QMap<QString, QString> snapshot;
        {
            QMutexLocker taskLock(&writer->mutex);
            snapshot = std::move(*writer->pending);
            writer->pending.reset();
            writer->taskQueued = false;
        }
        const bool ok = writeFile(writer->path, snapshot);
        QMutexLocker taskLock(&writer->mutex);
        writer->lastWriteOk = ok;
    });
}

bool PreferenceStore::flush() {
    if (m_writeScheduled)
        startWrite();
    m_pool.waitForDone();
    QMutexLocker lock(&m_writer->mutex);
    return m_writer->lastWriteOk;
}
