// Draws a text as a QR code (libqrencode): error correction level M, a quiet zone of four
// modules, black modules on white. A text that cannot be a code (empty, or longer than the
// largest code holds) gives a plain white square instead; nothing here fails.
//
//     QrCode { width: 500 * Theme.uw; height: width; text: pageState.qrText }
//
// The view item keeps one pixel per module in a small texture and lets the scene graph scale
// it up without smoothing, so the modules stay sharp at any size and a new text costs one
// encode and one tiny upload.
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QrRenderer {
public:
    // The quiet zone around the code, in modules.
    static constexpr int kQuietZone = 4;
    // Texts longer than this many UTF-8 bytes are not tried (the largest code at level M
    // holds 2331 bytes).
    static constexpr int kMaxBytes = 2331;

    // One pixel per module, the quiet zone included (Format_Grayscale8, black and white);
    // a null image when text cannot be drawn as a code.
    static QImage modules(const QString &text);
    // The code scaled without smoothing to a side x side square (white when text cannot
    // be a code). A side below 1 gives a null image.
    static QImage render(const QString &text, int side);
};

// The QML view: a white square holding the code of `text`.
class QrCodeItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether the square shows a code (false: plain white).
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hasCode() const { return !m_modules.isNull(); }

signals:
    void textChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    QString m_text;
    QImage m_modules;
    bool m_textureDirty = true;
};
