// The preference store on real files and in real processes, Utils::local, the start-up
// snapshot of the stored user and resume positions.
//
// The binary doubles as its own helper process: started with "--pref-child <mode>" it opens
// the store named by XDG_DATA_HOME and reads, writes, or keeps writing until it is killed.

#include "Utils/Local.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Number of large values the churn helper rewrites each round. With kChurnValueSize, each flush
// writes over a megabyte of text, which widens the span in which a kill can land while the file is
// being written.
constexpr int kChurnKeys = 4;
constexpr int kChurnValueSize = 256 * 1024;

// Builds the value for key k in one generation: the generation number and a colon, padded to
// exactly kChurnValueSize characters with one letter per key. For example, generation 12 and key 2
// give "12:" followed by 262141 'c' characters. The parent rebuilds this text, so a file that
// mixes two rounds fails the comparison.
QString churnValue(qint64 generation, int key) {
    const QString head = QString::number(generation) + QLatin1Char(':');
    return head + QString(kChurnValueSize - head.size(), QChar(u'a' + key));
}

// Entry point of the helper process. args[1] is "--pref-child", args[2] is the mode and later
// items are its operands. open() is given no path, so the file comes from the XDG_DATA_HOME that
// startChild sets. It returns 0 on success, 3 when the overfull flush fails and 2 for an unknown
// mode.
int runChild(const QStringList &args) {
    const QString mode = args.value(2);
    std::unique_ptr<PreferenceStore> store(PreferenceStore::open());
    if (mode == QLatin1String("read")) {
        const auto value = store->get(args.value(3));
        // The value is printed with no newline, so the parent can compare stdout byte for byte;
        // "<absent>" stands for a key that is not stored.
        std::fputs(value ? qPrintable(*value) : "<absent>", stdout);
        return 0;
    }
    if (mode == QLatin1String("write")) {
        // No explicit flush: a clean exit must not lose the write.
        store->set(args.value(3), args.value(4));
        return 0;
    }
    if (mode == QLatin1String("overfull")) {
        // A file size limit stands in for a full disk: the write stops short, as it does there.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 4096 bytes on any file this process writes. With SIGXFSZ
        // ignored, a write past the limit fails with EFBIG instead of killing the process.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // 65536 characters is far beyond the 4096-byte limit, so the save cannot fit.
        store->set(QStringLiteral("big"), QString(64 * 1024, QLatin1Char('x')));
        // Exit code 3 lets the parent tell a reported save failure apart from a crash or an
        // unknown mode.
        return store->flush() ? 0 : 3;
    }
    // This loop never returns; it keeps saving until the parent kills the process.
    if (mode == QLatin1String("churn")) {
        bool announced = false;
        for (;;) {
            // Each round continues from the generation the store holds. A helper started on the
            // file left by an earlier round therefore keeps counting up, and an absent "gen"
            // starts at 1.
            const qint64 generation = store->get(QStringLiteral("gen")).value_or(QStringLiteral("0")).toLongLong() + 1;
            for (int k = 0; k < kChurnKeys; ++k)
                store->set(QStringLiteral("k%1").arg(k), churnValue(generation, k));
            // All five keys change before a single flush, so any whole file should hold four
            // values that all match its "gen".
            store->set(QStringLiteral("gen"), QString::number(generation));
            store->flush();
            // "ready" is written only after the first flush. waitForReadyRead in the parent
            // therefore returns only once a complete file exists.
            if (!announced) {
                std::fputs("ready\n", stdout);
                // stdout is a pipe here and would otherwise stay buffered, so the parent would
                // never see "ready".
                std::fflush(stdout);
                announced = true;
            }
        }
    }
    return 2;
}

// Returns the permission bits of path as an int, for example 0600, including the setuid, setgid
// and sticky bits. It returns -1 when stat fails, which never equals an expected mode, so the
// comparison fails instead of passing.
int fileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Reads the file as JSON without going through PreferenceStore, so tests check what is really on
// disk. *ok is true only when the file opens, parses without error and holds an object at top
// level; otherwise the result is an empty object.
QJsonObject readJsonObject(const QString &path, bool *ok) {
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// An invalid (null) QVariant becomes nullopt and anything else becomes its text, which lets data
// columns express "absent".
std::optional<QString> optionalText(const QVariant &v) {
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private:
    // Temporary folder used as XDG_DATA_HOME for the current test; freshStore replaces it, and it
    // is removed when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;

    QString prefsPath() const { return m_dir->path() + QStringLiteral("/sarvek-tv/preferences.json"); }

    // A fresh store on an empty folder, installed as the program's store, with no snapshot taken.
    void freshStore() {
        // The old store is closed before the old folder is dropped by replacing m_dir.
        m_store.reset();
        Utils::setPrefs(nullptr);
        m_dir = std::make_unique<QTemporaryDir>();
        // This must be set before open(), because open() without a path picks its file from
        // XDG_DATA_HOME.
        qputenv("XDG_DATA_HOME", m_dir->path().toUtf8());
        m_store.reset(PreferenceStore::open());
        Utils::setPrefs(m_store.get());
        // Clears the snapshot so that the first userinfo read in this test sees this empty store.
        Utils::resetUserinfoSnapshot();
    }

    // Runs this same binary as the helper, with the mode and its operands after "--pref-child".
    // The child gets the current m_dir as its data home, so it opens the same file. The QProcess
    // is parented to the test object, and the caller does the waiting.
    QProcess *startChild(const QStringList &args) {
        auto *child = new QProcess(this);
        child->setProgram(QCoreApplication::applicationFilePath());
        child->setArguments(QStringList{QStringLiteral("--pref-child")} + args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->path());
        child->setProcessEnvironment(env);
        child->start();
        return child;
    }

private slots:
    // Runs before each test function, so each one gets its own empty folder and store.
    void init() { freshStore(); }
    void cleanup() {
        m_store.reset();
        Utils::setPrefs(nullptr);
        Utils::resetUserinfoSnapshot();
    }

    void storeFollowsXdgDataHome() { QCOMPARE(m_store->filePath(), prefsPath()); }

    void writeIsReadBackAtOnce() {
        m_store->set(QStringLiteral("lang"), QStringLiteral("zh"));
        // The value is readable straight after set, before any flush.
        QCOMPARE(m_store->get(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("zh")));
        m_store->remove(QStringLiteral("lang"));
        QCOMPARE(m_store->get(QStringLiteral("lang")), std::nullopt);
    }

    void valuesSurviveReopening() {
        m_store->set(QStringLiteral("Userinfo"), QStringLiteral("{\"id\":7,\"nickName\":\"ئەخمەت\"}"));
        m_store->set(QStringLiteral("gone"), QStringLiteral("x"));
        m_store->remove(QStringLiteral("gone"));
        // Many bursts across turns of the event loop: the last state is what lands on disk.
        for (int i = 0; i <= 50; ++i) {
            m_store->set(QStringLiteral("n"), QString::number(i));
            if (i % 5 == 0)
                QCoreApplication::processEvents();
        }
        // flush returns whether the save reached disk.
        QVERIFY(m_store->flush());

        std::unique_ptr<PreferenceStore> reopened(PreferenceStore::open(prefsPath()));
        // Only the keys that were set and not removed come back; "gone" is absent after reopening.
        QCOMPARE(reopened->keys(), (QStringList{QStringLiteral("Userinfo"), QStringLiteral("n")}));
        QCOMPARE(reopened->get(QStringLiteral("Userinfo")), m_store->get(QStringLiteral("Userinfo")));
        QCOMPARE(reopened->get(QStringLiteral("n")), std::optional<QString>(QStringLiteral("50")));
    }

    void valuesSurviveAnotherProcess() {
        m_store->set(QStringLiteral("lang"), QStringLiteral("ug"));
        QVERIFY(m_store->flush());
        QProcess *reader = startChild({QStringLiteral("read"), QStringLiteral("lang")});
        QVERIFY(reader->waitForFinished(10000));
        QCOMPARE(reader->exitCode(), 0);
        QCOMPARE(reader->readAllStandardOutput(), QByteArray("ug"));

        // The helper exits without calling flush, so this checks that a clean exit saves the
        // write.
        QProcess *writer = startChild({QStringLiteral("write"), QStringLiteral("bofag"), QStringLiteral("2")});
        QVERIFY(writer->waitForFinished(10000));
        QCOMPARE(writer->exitCode(), 0);
        std::unique_ptr<PreferenceStore> reopened(PreferenceStore::open(prefsPath()));
        QCOMPARE(reopened->get(QStringLiteral("bofag")), std::optional<QString>(QStringLiteral("2")));
        // "lang" written by the parent survives the helper's write, so the helper rewrites the
        // whole map and not only its own key.
        QCOMPARE(reopened->get(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("ug")));
    }

    // Six times over, kills the churn helper at a random moment and checks that the file left
    // behind parses and is consistent in itself.
    void killDuringWriteLeavesWholeFile() {
        // Any warning fails the test, including a damaged-file warning raised by the reopen below.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // A fixed seed makes the kill delays repeat from run to run.
        QRandomGenerator random(20240611);
        qint64 lastGeneration = 0;
        for (int round = 0; round < 6; ++round) {
            QProcess *child = startChild({QStringLiteral("churn")});
            QVERIFY(child->waitForStarted(5000));
            QVERIFY(child->waitForReadyRead(10000));
            // bounded(1, 60) yields 1 to 59 milliseconds.
            QThread::msleep(random.bounded(1, 60));
            // On Unix this sends SIGKILL, so the helper gets no chance to finish or tidy its
            // write.
            child->kill();
            QVERIFY(child->waitForFinished(5000));

            bool ok = false;
            const QJsonObject saved = readJsonObject(prefsPath(), &ok);
            QVERIFY2(ok, qPrintable(QStringLiteral("round %1: file does not parse").arg(round)));
            const qint64 generation = saved.value(QStringLiteral("gen")).toString().toLongLong();
            // Each helper starts from the saved "gen", so a file older than the previous round
            // would mean a completed save was lost.
            QVERIFY(generation >= lastGeneration);
            for (int k = 0; k < kChurnKeys; ++k)
                QVERIFY(saved.value(QStringLiteral("k%1").arg(k)).toString() == churnValue(generation, k));
            lastGeneration = generation;

            // And the program itself starts on it without setting anything aside.
            std::unique_ptr<PreferenceStore> reopened(PreferenceStore::open(prefsPath()));
            QCOMPARE(reopened->get(QStringLiteral("gen")), std::optional<QString>(QString::number(generation)));
        }
        // At least one save landed in the six rounds.
        QVERIFY(lastGeneration > 0);
        // No file was set aside as damaged at any point.
        QVERIFY(QDir(m_dir->path() + QStringLiteral("/sarvek-tv")).entryList({QStringLiteral("*damaged*")}).isEmpty());
    }

    // Five file contents, none of which is a JSON object.
    void damagedFileDoesNotStopStartUp_data() {
        QTest::addColumn<QByteArray>("content");
        // The explicit length of 20 keeps the bytes after the embedded zero byte.
        QTest::newRow("garbage bytes") << QByteArray("\x00\xff\x13\x9c not json at all", 20);
        QTest::newRow("truncated") << QByteArray("{\"lang\":\"zh\",\"Userinfo\":\"{\\\"id\\\":7,");
        QTest::newRow("array") << QByteArray("[\"lang\",\"zh\"]");
        QTest::newRow("bare text") << QByteArray("\"zh\"");
        QTest::newRow("empty") << QByteArray();
    }
    void damagedFileDoesNotStopStartUp() {
        QFETCH(QByteArray, content);
        // The store is closed first so it cannot write over the planted file.
        m_store.reset();
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The file is made readable by others so the test can show that the copy set aside ends up
        // as 0600 anyway.
        QVERIFY(::chmod(QFile::encodeName(prefsPath()).constData(), 0644) == 0);

        // The warning is expected; if it is not raised, the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preferences file .* is damaged .*moved to")));
        // Opening moves the file aside instead of failing, and the store starts empty.
        m_store.reset(PreferenceStore::open());
        QVERIFY(m_store->keys().isEmpty());
        QVERIFY(!QFile::exists(prefsPath()));
        const QDir folder(QFileInfo(prefsPath()).absolutePath());
        // Exactly one copy is set aside, with the same bytes as the planted content.
        const QStringList aside = folder.entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(folder.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // It may hold the user's record: only its owner reads it.
        QCOMPARE(fileMode(kept.fileName()), 0600);

        // The store works on as a new one.
        m_store->set(QStringLiteral("lang"), QStringLiteral("ug"));
        QVERIFY(m_store->flush());
        bool ok = false;
        QCOMPARE(readJsonObject(prefsPath(), &ok).value(QStringLiteral("lang")).toString(), QStringLiteral("ug"));
        QVERIFY(ok);
    }

    // A kill between writing the temporary copy and renaming it leaves the copy behind; the
    // next start removes it, and nothing else of the folder.
    void staleTemporaryCopiesAreSwept() {
        m_store->set(QStringLiteral("lang"), QStringLiteral("zh"));
        QVERIFY(m_store->flush());
        // The store is closed so that the next open reads the folder again and sweeps it.
        m_store.reset();
        const QDir folder(QFileInfo(prefsPath()).absolutePath());
        // The modification times are set ten grace periods back, so these files are well past
        // kTemporaryCopyGraceSeconds.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-10 * PreferenceStore::kTemporaryCopyGraceSeconds);
        // Writes a small JSON file under name and sets its modification time; an invalid time
        // leaves the current one. It returns false if any step fails.
        const auto plant = [&](const QString &name, const QDateTime &modified) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write("{\"Userinfo\":\"{\\\"id\\\":7}\"}") <= 0 || !file.flush())
                return false;
            return !modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime);
        };
        // The two old copies with a six-character suffix are the only files expected to go.
        QVERIFY(plant(QStringLiteral("preferences.json.aB3dE9"), old));
        QVERIFY(plant(QStringLiteral("preferences.json.Zq81xW"), old));
        // Kept: a copy being written just now, a damaged file set aside, files of others.
        QVERIFY(plant(QStringLiteral("preferences.json.Fr35hN"), {}));
        QVERIFY(plant(QStringLiteral("preferences.json.damaged-20240101-000000-000"), old));
        QVERIFY(plant(QStringLiteral("preferences.json.aB3dE9x"), old));
        QVERIFY(plant(QStringLiteral("other.json.aB3dE9"), old));

        m_store.reset(PreferenceStore::open());
        QCOMPARE(m_store->get(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("zh")));
        QStringList left = folder.entryList(QDir::Files);
        left.sort();
        // The listing is sorted before comparing. Only the two old six-character copies are gone;
        // the fresh copy, the damaged file, the seven-character suffix and the other base name all
        // stay.
        QCOMPARE(left, QStringList({QStringLiteral("other.json.aB3dE9"), QStringLiteral("preferences.json"),
                                    QStringLiteral("preferences.json.Fr35hN"), QStringLiteral("preferences.json.aB3dE9x"),
                                    QStringLiteral("preferences.json.damaged-20240101-000000-000")}));
    }

    // A write that fails says why, in the system's words: here the disk is full (a file size
    // limit stands in for it).
    void aFailedWriteNamesItsCause() {
        QProcess *child = startChild({QStringLiteral("overfull")});
        // The limited write must fail fast; 30 seconds only bounds a hang.
        QVERIFY(child->waitForFinished(30000));
        // Exit code 3 means flush returned false.
        QCOMPARE(child->exitCode(), 3);
        // The store's message is read from the helper's stderr.
        const QString log = QString::fromLocal8Bit(child->readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("Preferences could not be saved"))
                     && log.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(log));
    }

    // Values that are not strings load as text. Numbers and booleans become their JSON spelling,
    // null counts as absent, and an object becomes compact JSON text.
    void nonTextValuesAreKeptAsText() {
        m_store.reset();
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"a\":1,\"b\":true,\"c\":\"x\",\"d\":null,\"e\":{\"pos\":5}}");
        file.close();
        m_store.reset(PreferenceStore::open());
        QCOMPARE(m_store->get(QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(m_store->get(QStringLiteral("b")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(m_store->get(QStringLiteral("c")), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(m_store->get(QStringLiteral("d")), std::nullopt);
        QCOMPARE(m_store->get(QStringLiteral("e")), std::optional<QString>(QStringLiteral("{\"pos\":5}")));
    }

    void fileIsReadableByOwnerOnly() {
        m_store->set(QStringLiteral("Tokens"), QStringLiteral("7"));
        QVERIFY(m_store->flush());
        // A newly written file is readable and writable by its owner only.
        QCOMPARE(fileMode(prefsPath()), 0600);

        // A file left readable by others is tightened when it is opened and stays so.
        m_store.reset();
        // The file is opened up to others while no store holds it.
        QVERIFY(::chmod(QFile::encodeName(prefsPath()).constData(), 0644) == 0);
        m_store.reset(PreferenceStore::open());
        // Opening alone tightens the mode, before any write.
        QCOMPARE(fileMode(prefsPath()), 0600);
        m_store->set(QStringLiteral("Tokens"), QStringLiteral("8"));
        QVERIFY(m_store->flush());
        QCOMPARE(fileMode(prefsPath()), 0600);
    }

    // The folders made for the store are the owner's alone whatever the umask says; the
    // store's folder left open to others by an older run is closed when the store opens.
    void foldersAreReadableByOwnerOnly() {
        // With umask 022, new folders would be 0755; the checks below show the store makes them
        // 0700 anyway.
        const mode_t oldMask = ::umask(022);
        // The umask is restored on any exit from this function, including an early return from a
        // failed QCOMPARE.
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        m_store.reset();
        Utils::setPrefs(nullptr);
        // Neither "fresh" nor "share" exists yet, so the store must create three folders.
        const QString base = m_dir->path() + QStringLiteral("/fresh/share");
        qputenv("XDG_DATA_HOME", base.toUtf8());
        m_store.reset(PreferenceStore::open());
        m_store->set(QStringLiteral("Tokens"), QStringLiteral("7"));
        QVERIFY(m_store->flush());
        const QString own = base + QStringLiteral("/sarvek-tv");
        QCOMPARE(m_store->filePath(), own + QStringLiteral("/preferences.json"));
        QCOMPARE(fileMode(own), 0700);
        QCOMPARE(fileMode(base), 0700);
        // Even the outer "fresh" folder, created only on the way, is 0700.
        QCOMPARE(fileMode(QFileInfo(base).path()), 0700);

        m_store.reset();
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        m_store.reset(PreferenceStore::open());
        QCOMPARE(fileMode(own), 0700);
        // The data home itself is the user's, not the program's: left as it is.
        QCOMPARE(fileMode(base), 0755);
        m_store->set(QStringLiteral("Tokens"), QStringLiteral("8"));
        QVERIFY(m_store->flush());
        QCOMPARE(fileMode(own), 0700);
    }

    // Columns: the initial "lang" value (an invalid QVariant means none), the call type, the value
    // passed, the expected result, "lang" afterwards, and whether "bofag" survives. "get" with a
    // value stores and returns it, "remove" returns nothing even when given a value, "clear" wipes
    // the other key too, and an unknown type changes nothing.
    void local_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QVariant>("storedAfter");
        QTest::addColumn<bool>("othersKept");
        const QVariant none;
        QTest::newRow("get absent") << none << "get" << none << none << none << true;
        QTest::newRow("get present") << QVariant("zh") << "get" << none << QVariant("zh") << QVariant("zh") << true;
        QTest::newRow("get with value stores") << none << "get" << QVariant("1") << QVariant("1") << QVariant("1") << true;
        QTest::newRow("get with value replaces") << QVariant("0") << "get" << QVariant("2") << QVariant("2") << QVariant("2") << true;
        QTest::newRow("remove with value") << QVariant("zh") << "remove" << QVariant("ug") << none << none << true;
        QTest::newRow("remove absent") << none << "remove" << none << none << none << true;
        QTest::newRow("clear") << QVariant("zh") << "clear" << none << none << none << false;
        QTest::newRow("unknown type") << QVariant("zh") << "set" << QVariant("ug") << none << QVariant("zh") << true;
    }
    void local() {
        QFETCH(QVariant, stored);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QVariant, result);
        QFETCH(QVariant, storedAfter);
        QFETCH(bool, othersKept);
        const QString key = QStringLiteral("lang");
        const QString other = QStringLiteral("bofag");
        // The other key is always present before the call, so that "clear" can be seen wiping it.
        m_store->set(other, QStringLiteral("1"));
        if (!stored.isNull())
            m_store->set(key, stored.toString());

        // Utils::local acts on the store installed in freshStore.
        QCOMPARE(Utils::local(key, type, optionalText(value)), optionalText(result));
        QCOMPARE(Utils::local(key), optionalText(storedAfter));
        QCOMPARE(Utils::local(other).has_value(), othersKept);

        // What the next start finds.
        QVERIFY(m_store->flush());
        std::unique_ptr<PreferenceStore> reopened(PreferenceStore::open(prefsPath()));
        // Both the changed key and the other key are checked again after reopening from disk.
        QCOMPARE(reopened->get(key), optionalText(storedAfter));
        QCOMPARE(reopened->contains(other), othersKept);
    }

    // With no store installed, local opens one itself at the default location under XDG_DATA_HOME,
    // and Utils::prefs returns it.
    void localWithoutOpenedStoreUsesTheDefaultFile() {
        m_store.reset();
        Utils::setPrefs(nullptr);
        QCOMPARE(Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), QStringLiteral("1")),
                 std::optional<QString>(QStringLiteral("1")));
        QVERIFY(Utils::prefs()->flush());
        QCOMPARE(Utils::prefs()->filePath(), prefsPath());
        std::unique_ptr<PreferenceStore> reopened(PreferenceStore::open(prefsPath()));
        QCOMPARE(reopened->get(QStringLiteral("bofag")), std::optional<QString>(QStringLiteral("1")));
        // The store that local opened is deleted here; cleanup's setPrefs(nullptr) then clears the
        // pointer.
        delete Utils::prefs();
    }

    // Columns: the stored user record, the key of a resume record, its content, and the position
    // expected for id 1234. A position comes back only when end_time is positive (as a number or
    // numeric text), the key is "mv" followed by the id, and the record is an object whose "pos"
    // is a non-negative integer. In every other case the result is 0.
    void getSeekTime_data() {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QString>("recordKey");
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<int>("expected");
        const QVariant none;
        const QVariant member("{\"id\":7,\"nickName\":\"a\",\"end_time\":30}");
        const QVariant pos754("{\"pos\":754}");
        QTest::newRow("no stored user") << none << "mv1234" << pos754 << 0;
        QTest::newRow("member") << member << "mv1234" << pos754 << 754;
        QTest::newRow("member, end_time as text") << QVariant("{\"id\":7,\"end_time\":\"30\"}") << "mv1234" << pos754 << 754;
        QTest::newRow("end_time 0") << QVariant("{\"id\":7,\"end_time\":0}") << "mv1234" << pos754 << 0;
        QTest::newRow("end_time text 0") << QVariant("{\"id\":7,\"end_time\":\"0\"}") << "mv1234" << pos754 << 0;
        QTest::newRow("end_time missing") << QVariant("{\"id\":7}") << "mv1234" << pos754 << 0;
        QTest::newRow("end_time null") << QVariant("{\"id\":7,\"end_time\":null}") << "mv1234" << pos754 << 0;
        QTest::newRow("end_time negative") << QVariant("{\"id\":7,\"end_time\":-3}") << "mv1234" << pos754 << 0;
        QTest::newRow("end_time unreadable") << QVariant("{\"id\":7,\"end_time\":\"soon\"}") << "mv1234" << pos754 << 0;
        // No record is stored at all, so the empty key is never used.
        QTest::newRow("no record") << member << "" << none << 0;
        QTest::newRow("record of another episode") << member << "mv123" << pos754 << 0;
        QTest::newRow("damaged record") << member << "mv1234" << QVariant("{\"pos\":75") << 0;
        QTest::newRow("record not an object") << member << "mv1234" << QVariant("[754]") << 0;
        QTest::newRow("pos as text") << member << "mv1234" << QVariant("{\"pos\":\"754\"}") << 754;
        QTest::newRow("pos not an integer") << member << "mv1234" << QVariant("{\"pos\":\"half\"}") << 0;
        QTest::newRow("pos negative") << member << "mv1234" << QVariant("{\"pos\":-5}") << 0;
        QTest::newRow("damaged user") << QVariant("{\"id\":7,\"end_time\":30") << "mv1234" << pos754 << 0;
        QTest::newRow("user null") << QVariant("null") << "mv1234" << pos754 << 0;
        QTest::newRow("user not an object") << QVariant("[30]") << "mv1234" << pos754 << 0;
    }
    void getSeekTime() {
        QFETCH(QVariant, user);
        QFETCH(QString, recordKey);
        QFETCH(QVariant, record);
        QFETCH(int, expected);
        // A "get" with a value stores it, as the local rows show.
        if (!user.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), user.toString());
        if (!record.isNull())
            Utils::local(recordKey, QStringLiteral("get"), record.toString());
        // The snapshot was reset in init, so this first read takes the user record just stored.
        QCOMPARE(Utils::getSeekTime(1234), expected);
    }

    // The user snapshot is fixed by the first read after a reset, and later stores or removals do
    // not change it.
    void snapshotIsFixedAtFirstRead() {
        const QString member = QStringLiteral("{\"id\":7,\"end_time\":30}");
        Utils::local(QStringLiteral("mv1234"), QStringLiteral("get"), QStringLiteral("{\"pos\":754}"));

        // Signed out at start-up: signing in and buying membership later changes nothing.
        QCOMPARE(Utils::userinfo(), std::nullopt);
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), member);
        QCOMPARE(Utils::userinfo(), std::nullopt);
        // Resume positions are ignored because the snapshot holds no member.
        QCOMPARE(Utils::getSeekTime(1234), 0);

        // A member at the next start keeps the positions after signing out.
        Utils::resetUserinfoSnapshot();
        // After a reset, the next read picks up the stored member.
        QCOMPARE(Utils::userinfo(), std::optional<QString>(member));
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("remove"));
        QCOMPARE(Utils::userinfo(), std::optional<QString>(member));
        // The position still comes back after the removal because the snapshot holds the member.
        QCOMPARE(Utils::getSeekTime(1234), 754);
    }
};

// The same binary runs the tests or acts as the helper. Helper mode is chosen before QTest starts,
// so a helper never runs the tests.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--pref-child"))
        return runChild(args);
    PreferencesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
