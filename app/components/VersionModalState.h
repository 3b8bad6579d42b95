// The update dialog's state: the inputs it was opened with, the download progress it follows
// through the event "updateProgress", the badge colours of its change-log lines and its two
// actions. VersionModal.qml draws it; ModalHelper::showVersionModal opens it.
//
// progress holds "0" at first and then the text of round(fraction x 100). While 0 < p < 100
// the dialog shows its progress bar with floor(p) percent, otherwise its two buttons. Every
// change of progress draws new badge colours (Utils::getRandomOpaqueColor).
#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DialogHandle;
class Navigator;

class VersionModalState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // ModalHelper::showVersionModal makes it with its actions; the view gallery makes one in QML
    // with the inputs only.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY inputsChanged)
    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY inputsChanged)
    // Fonts by the stored "lang": "Microsoft" for "zh"; otherwise "Qaruvel" (header, buttons)
    // and "UKIJEkran" (change log, percentage).
    Q_PROPERTY(QString headerFamily READ headerFamily CONSTANT)
    Q_PROPERTY(QString bodyFamily READ bodyFamily CONSTANT)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(QVariantList badgeColors READ badgeColors NOTIFY progressChanged)
    Q_PROPERTY(int entryMs READ entryMs CONSTANT)
    // Where the checked package was kept when no installer took it; empty until then.
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY savedPathChanged)
    Q_PROPERTY(QString savedPathLine READ savedPathLine NOTIFY savedPathChanged)
public:
    static constexpr int kEntryMs = 300;

    VersionModalState(const QString &title, const QString &version, const QStringList &lines,
                      std::function<void()> later, std::function<void()> update, QObject *parent = nullptr);
    explicit VersionModalState(QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString version() const { return m_version; }
    QStringList lines() const { return m_lines; }
    void setTitle(const QString &title);
    void setVersion(const QString &version);
    void setLines(const QStringList &lines);
    QString headerFamily() const { return m_headerFamily; }
    QString bodyFamily() const { return m_bodyFamily; }
    QString progress() const { return m_progress; }
    // The progress read as a decimal number.
    double progressValue() const;
    bool showsBar() const;
    int percent() const;
    QVariantList badgeColors() const { return m_badgeColors; }
    int entryMs() const { return kEntryMs; }
    QString savedPath() const { return m_savedPath; }
    // "APK يولى: " + savedPath, as the toast says it.
    QString savedPathLine() const;
    // Keeps the dialog naming the file until the user closes it; the update action then
    // starts nothing more.
    void showSavedPath(const QString &path);

    // What an "updateProgress" event does.
    Q_INVOKABLE void setProgressFraction(double fraction);

    Q_INVOKABLE void later();
    Q_INVOKABLE void update();

signals:
    void progressChanged();
    void inputsChanged();
    void savedPathChanged();

private:
    void drawBadgeColors();

    QString m_title;
    QString m_version;
    QStringList m_lines;
    QString m_headerFamily;
    QString m_bodyFamily;
    QString m_progress = QStringLiteral("0");
    QVariantList m_badgeColors;
    QString m_savedPath;
    std::function<void()> m_later;
    std::function<void()> m_update;
};

namespace ModalHelper {

// Opens VersionModal over navigator as a modal dialog (a barrier tap leaves it open; Back
// closes it). Null when it cannot be built.
DialogHandle *showVersionModal(Navigator *navigator, const QStringList &lines, std::function<void()> later,
                               std::function<void()> update, const QString &title, const QString &version);

}  // namespace ModalHelper
