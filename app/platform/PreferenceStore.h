// The key-value store of texts that survives a restart. Every value is kept in memory: reads
// answer at once, and a change is visible to the next read in the same turn. Changes are
// written to disk in the background, one write per burst of changes, by replacing the file
// atomically, so a crash or kill leaves either the previous or the new file, never a torn one.
//
// The file is a JSON object of texts in $XDG_DATA_HOME/sarvek-tv/preferences.json (default
// ~/.local/share), readable by its owner only. A file that cannot be parsed is moved aside
// (preferences.json.damaged-<time>, still readable by its owner only) and the store starts
// empty.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <optional>

class PreferenceStore : public QObject {
    Q_OBJECT
public:
    // Temporary copies left by a write that never finished are removed at load once they are
    // this old.
    static constexpr int kTemporaryCopyGraceSeconds = 60;

    // The file the store uses, resolved from the environment at the moment of the call.
    static QString defaultFilePath();
    // Loads the store synchronously from defaultFilePath(). Never fails: a missing, unreadable
    // or damaged file gives an empty store.
    static PreferenceStore *open(QObject *parent = nullptr);
    // The same for a file of the caller's choice.
    static PreferenceStore *open(const QString &filePath, QObject *parent = nullptr);

    // Waits for the pending write, so nothing changed before destruction is lost.
    ~PreferenceStore() override;

    QString filePath() const { return m_filePath; }

    std::optional<QString> get(const QString &key) const;
    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    void clear();

    // Blocks until every change made so far is on disk. False when the last write failed.
    bool flush();

private:
    struct Writer;

    PreferenceStore(const QString &filePath, QObject *parent);
    void sweepTemporaryCopies();
    void load();
    void setAside(const QString &reason);
    void scheduleWrite();
    void startWrite();

    QString m_filePath;
    QMap<QString, QString> m_values;
    bool m_writeScheduled = false;
    std::shared_ptr<Writer> m_writer;
    // One thread, so writes run in the order they were started and an older snapshot can
    // never replace a newer one.
    QThreadPool m_pool;
};
