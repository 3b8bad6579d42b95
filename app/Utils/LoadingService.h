// What the toast overlay shows: one short message at a time over the screen. A new toast
// replaces the one showing at once. The overlay lets input through and ignores taps.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

class LoadingService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString message READ message NOTIFY toastChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY toastChanged)
    // Milliseconds the current toast stays.
    Q_PROPERTY(int duration READ duration NOTIFY toastChanged)
    // Grows with every toast, so the overlay can restart its animation for a repeated text.
    Q_PROPERTY(int generation READ generation NOTIFY toastChanged)
    // The error variant: the same toast with an error mark before the text.
    Q_PROPERTY(bool error READ isError NOTIFY toastChanged)

    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(int textSize READ textSize CONSTANT)
    Q_PROPERTY(int cornerRadius READ cornerRadius CONSTANT)
    Q_PROPERTY(int indicatorSize READ indicatorSize CONSTANT)
public:
    static constexpr int kDefaultDurationMs = 2000;
    static constexpr bool kDark = true;
    static constexpr int kTextSize = 45;       // in text-scaled units
    static constexpr int kCornerRadius = 10;
    static constexpr int kIndicatorSize = 45;

    static LoadingService *instance();
    // QML shares the process-wide instance.
    static LoadingService *create(QQmlEngine *, QJSEngine *);

    // Shows message for durationMs (2 s when none or not positive). The font size is
    // accepted for callers' sake and has no effect.
    static void toast(const QString &message, std::optional<int> durationMs = std::nullopt,
                      std::optional<qreal> fontsize = std::nullopt);
    // The error variant of toast(): the same box with an error mark.
    static void toastError(const QString &message, std::optional<int> durationMs = std::nullopt);

    // For QML: a null, non-numeric or non-positive duration means the default.
    Q_INVOKABLE void show(const QString &message, const QVariant &durationMs = QVariant());
    // The error variant, for QML.
    Q_INVOKABLE void showError(const QString &message, const QVariant &durationMs = QVariant());
    Q_INVOKABLE void hide();

    QString message() const { return m_message; }
    bool isVisible() const { return m_visible; }
    int duration() const { return m_duration; }
    int generation() const { return m_generation; }
    bool isError() const { return m_error; }
    bool dark() const { return kDark; }
    int textSize() const { return kTextSize; }
    int cornerRadius() const { return kCornerRadius; }
    int indicatorSize() const { return kIndicatorSize; }

signals:
    void toastChanged();

private:
    explicit LoadingService(QObject *parent = nullptr);
    void showFor(const QString &message, int durationMs, bool error = false);

    QTimer m_hideTimer;
    QString m_message;
    bool m_visible = false;
    int m_duration = kDefaultDurationMs;
    int m_generation = 0;
    bool m_error = false;
};
