#include "platform/QrRenderer.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <qrencode.h>

namespace {
constexpr unsigned kUtf8Eci = 26;
}  // namespace

#include <algorithm>
#include <memory>

QImage QrRenderer::modules(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    // Eight-bit data mode: every text (Uyghur and Chinese included) travels as its UTF-8 bytes.
    // A text beyond ASCII says so (ECI 26, UTF-8): readers otherwise guess, and some take
    // Chinese UTF-8 for Shift JIS.
    const std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_M), &QRinput_free);
    if (!input)
        return {};
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii && QRinput_appendECIheader(input.get(), kUtf8Eci) != 0)
        return {};
    if (QRinput_append(input.get(), QR_MODE_8, int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData())) != 0)
        return {};
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeInput(input.get()), &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    const int width = code->width;
    const int side = width + 2 * kQuietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar *line = image.scanLine(y + kQuietZone) + kQuietZone;
        const unsigned char *row = code->data + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = (row[x] & 1) ? 0 : 255;
    }
    return image;
}

QImage QrRenderer::render(const QString &text, int side) {
    if (side < 1)
        return {};
    const QImage code = modules(text);
    if (code.isNull()) {
        QImage white(side, side, QImage::Format_Grayscale8);
        white.fill(255);
        return white;
    }
    return code.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void QrCodeItem::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    m_modules = QrRenderer::modules(text);
    m_textureDirty = true;
    emit textChanged();
    update();
}

QSGNode *QrCodeItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    QQuickWindow *win = window();
    if (!win || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    // One node whose texture is swapped: the code's modules, or a white pixel without a code.
    // (Replacing nodes under a parent of ours lost the item's transform in the software renderer.)
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(true);
        // Module edges stay sharp however far the code is enlarged.
        node->setFiltering(QSGTexture::Nearest);
        m_textureDirty = true;
    }
    if (m_textureDirty) {
        m_textureDirty = false;
        QImage shown = m_modules;
        if (shown.isNull()) {
            shown = QImage(1, 1, QImage::Format_Grayscale8);
            shown.fill(255);
        }
        node->setTexture(win->createTextureFromImage(shown));
    }
    node->setRect(boundingRect());
    return node;
}
