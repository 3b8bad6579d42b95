// Reading QR codes back from pictures with zbar, for suites that check what a view draws.
// Header-only: a suite that includes it links zbar (tests/CMakeLists.txt).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <zbar.h>

namespace testenv {

// The texts of the QR codes zbar finds in image (UTF-8), in the order it reports them.
inline QStringList decodeQr(const QImage &image) {
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    // zbar wants the rows packed together; QImage pads each to 4 bytes.
    QByteArray pixels(qsizetype(width) * height, '\0');
    for (int y = 0; y < height; ++y)
        memcpy(pixels.data() + qsizetype(y) * width, grey.constScanLine(y), size_t(width));

    zbar::zbar_image_scanner_t *scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t *zimage = zbar::zbar_image_create();
    zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage, unsigned(width), unsigned(height));
    zbar::zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);
    QStringList texts;
    if (zbar::zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(zimage); symbol;
             symbol = zbar::zbar_symbol_next(symbol)) {
            texts << QString::fromUtf8(zbar::zbar_symbol_get_data(symbol),
                                       qsizetype(zbar::zbar_symbol_get_data_length(symbol)));
        }
    }
    zbar::zbar_image_destroy(zimage);
    zbar::zbar_image_scanner_destroy(scanner);
    return texts;
}

}  // namespace testenv
