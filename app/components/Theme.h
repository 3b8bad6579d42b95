// What views share: the font families of the current language, text and length scaling from
// the 1920 x 1080 design frame, and the shared colours. The language-to-font rule lives in
// FontMap; views ask Theme and never repeat it.
//
//     Text { font.family: Theme.fontFamily; font.pixelSize: 32 * Theme.urpx }
//     Rectangle { width: 150 * Theme.uw; height: 60 * Theme.uh; radius: 20 * Theme.ur; color: Theme.tileGround }
//
// Bind to the factor properties: a call of an invokable is not evaluated again when the window
// is resized. ThemeText (components/ThemeText.qml) is the text view built on it: plain text,
// the language's font, and text with a line-height factor centred in its line.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Body text of the interface language: "UKIJEkran" for Uyghur, "Microsoft" otherwise.
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY languageChanged)
    // Headings and bar titles: "Qaruvel" for Uyghur, "Microsoft" otherwise.
    Q_PROPERTY(QString titleFamily READ titleFamily NOTIFY languageChanged)
    // Large decorative words: "UKIJSlsTom" for Uyghur, "Microsoft" otherwise.
    Q_PROPERTY(QString calligraphyFamily READ calligraphyFamily NOTIFY languageChanged)
    // The icon fonts.
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

    // Design pixels to window pixels: widths, heights, radii, text (rpx) and plain text factor.
    Q_PROPERTY(qreal uw READ uw NOTIFY scaleChanged)
    Q_PROPERTY(qreal uh READ uh NOTIFY scaleChanged)
    Q_PROPERTY(qreal ur READ ur NOTIFY scaleChanged)
    Q_PROPERTY(qreal urpx READ urpx NOTIFY scaleChanged)
    Q_PROPERTY(qreal usp READ usp NOTIFY scaleChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth NOTIFY scaleChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight NOTIFY scaleChanged)

    // Shared colours: the unfocused ground of bar buttons and tiles, the focus accent.
    Q_PROPERTY(QColor tileGround READ tileGround CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
public:
    explicit Theme(QObject *parent = nullptr);

    // The application's theme.
    static Theme *instance();
    // The QML singleton: the application's theme, owned by C++.
    static Theme *create(QQmlEngine *, QJSEngine *);

    // The rules, by language code ("ug", "zh", "zh_CN" ...).
    static QString bodyFamilyFor(const QString &languageCode);
    static QString titleFamilyFor(const QString &languageCode);
    static QString calligraphyFamilyFor(const QString &languageCode);

    QString fontFamily() const;
    QString titleFamily() const;
    QString calligraphyFamily() const;
    QString iconFamily() const { return QStringLiteral("iconfont"); }
    QString symbolFamily() const { return QStringLiteral("tovrim"); }

    qreal uw() const;
    qreal uh() const;
    qreal ur() const;
    qreal urpx() const;
    qreal usp() const;
    qreal windowWidth() const;
    qreal windowHeight() const;

    QColor tileGround() const;
    QColor accent() const;

    // Families for a language other than the interface's (captions that follow the stored
    // language, a button labelled in its own language).
    Q_INVOKABLE QString familyFor(const QString &languageCode) const { return bodyFamilyFor(languageCode); }
    Q_INVOKABLE QString titleFamilyOf(const QString &languageCode) const { return titleFamilyFor(languageCode); }
    // The body family of the stored "lang" ("zh": Chinese; anything else, absence included:
    // Uyghur), for captions that follow the stored choice rather than the interface.
    Q_INVOKABLE QString storedLanguageFamily() const;
    // Utils.rpx / Utils.height, for the views that call them once.
    Q_INVOKABLE qreal rpx(qreal designPixels) const { return designPixels * urpx(); }
    Q_INVOKABLE qreal height(qreal designPixels) const { return designPixels * uh(); }
    // How far to move a text whose lines are lineHeight times their natural height (the extra
    // space Qt puts below the glyphs) so that its glyphs sit in the middle of the line:
    // contentHeight is the text's laid-out height. 0 for factors up to 1.
    Q_INVOKABLE static qreal lineCentring(qreal contentHeight, qreal lineHeight);

signals:
    void languageChanged();
    void scaleChanged();
};
