// The icon fonts: every code point a screen asks for has a real drawing in the family it asks
// for, and the top bar's symbols differ from each other.
#include "platform/IconFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

namespace {

// Builds a 64 px raw font for one family, so that the box sizes checked below are measured against
// a known size.
QRawFont rawFont(const QString &family)
{
    QFont font(family);
    font.setPixelSize(64);
    // Without this, Qt may fill a missing code point from another installed font, and a symbol
    // absent from the asked family would still pass.
    font.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(font);
}

// The outline of a code point in a family; empty when the font has none.
QPainterPath outline(const QString &family, char32_t codePoint)
{
    const QRawFont raw = rawFont(family);
    const QString text = QString::fromUcs4(&codePoint, 1);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // Glyph index 0 is the font's missing-glyph box, and anything other than exactly one glyph
    // means the code point did not map to a single drawing, so both cases give an empty path.
    if (glyphs.size() != 1 || glyphs.first() == 0)
        return {};
    return raw.pathForGlyph(glyphs.first());
}

}  // namespace

class TestIconFonts : public QObject {
    Q_OBJECT
private slots:
    // Every other slot relies on the fonts being registered here first.
    void initTestCase() { QVERIFY(IconFonts::load()); }

    void loadTwiceIsHarmless()
    {
        // Counting the families before and after shows that a second load registers nothing new,
        // rather than adding duplicate families.
        const int before = QFontDatabase::families().size();
        QVERIFY(IconFonts::load());
        QCOMPARE(QFontDatabase::families().size(), before);
    }

    void familiesResolveToThePackagedFonts_data()
    {
        QTest::addColumn<QString>("family");
        // One row per family that IconFonts reports, named after the family, so a failure names
        // the font.
        for (const QString &family : IconFonts::families())
            QTest::newRow(qPrintable(family)) << family;
    }
    void familiesResolveToThePackagedFonts()
    {
        QFETCH(QString, family);
        QVERIFY(!IconFonts::resourcePath(family).isEmpty());
        // QFontInfo gives the family Qt actually resolved; comparing in lower case passes when
        // only the letter case differs, and fails when Qt falls back to some other font.
        QCOMPARE(QFontInfo(QFont(family)).family().toLower(), family.toLower());
    }

    // Every code point the screens use, with the family they ask for.
    void everyUsedCodePointHasAGlyph_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<uint>("codePoint");
        const struct {
            const char *family;
            uint codePoint;
            const char *use;
        } used[] = {
            {"iconfont", 0xEAD8, "top bar back"},
            {"tovrim", 0xE9BC, "top bar home"},
            {"iconfont", 0xE609, "top bar watched"},
            {"iconfont", 0xE607, "top bar favourites"},
            {"iconfont", 0xE606, "top bar search"},
            {"iconfont", 0xE61C, "top bar membership"},
            {"iconfont", 0xE602, "top bar guest"},
            {"iconfont", 0xE611, "row heading more"},
            {"iconfont", 0xE657, "programmes bar no network"},
            {"iconfont", 0xE6D7, "programmes bar network"},
            {"IconFont", 0xE6AF, "channel button kanal"},
            {"IconFont", 0xE607, "channel button qolpan"},
            {"IconFont", 0xE811, "channel button toplam"},
            {"IconFont", 0xE648, "channel button kiska"},
            {"IconFont", 0xE605, "channel button tur"},
            {"tovrim", 0xE6CA, "wechat"},
            {"tovrim", 0xE966, "keyboard backspace"},
            {"tovrim", 0xEA63, "view count"},
            {"tovrim", 0xE73B, "expired or failed"},
            {"tovrim", 0xEA42, "language"},
            {"tovrim", 0xEA1E, "player choice"},
            {"tovrim", 0xEA1B, "about"},
            {"tovrim", 0xEA29, "member favourites"},
            {"tovrim", 0xE7DD, "phone app"},
            {"tovrim", 0xEA20, "update"},
            {"tovrim", 0xE935, "programme card year"},
        };
        // Each row is named by its use, so a failing row says which screen would show an empty
        // box.
        for (const auto &u : used)
            QTest::newRow(u.use) << QString::fromLatin1(u.family) << u.codePoint;
    }
    void everyUsedCodePointHasAGlyph()
    {
        QFETCH(QString, family);
        QFETCH(uint, codePoint);
        // The character map can list a code point whose outline is empty, so the outline is
        // checked as well.
        QVERIFY(rawFont(family).supportsCharacter(char32_t(codePoint)));
        const QPainterPath path = outline(family, codePoint);
        QVERIFY2(!path.isEmpty(), "no outline: the symbol would be an empty box");
        const QRectF box = path.boundingRect();
        // At 64 px, a box over 16 px on each side is more than a quarter of the size in both
        // directions.
        QVERIFY(box.width() > 16 && box.height() > 16);   // a drawing, not a dot, at 64 px
    }

    void topBarSymbolsDiffer()
    {
        // Each code point is paired with its family, since the same number can draw different
        // symbols in different fonts.
        const QList<QPair<QString, char32_t>> symbols = {
            {"iconfont", 0xEAD8}, {"tovrim", 0xE9BC}, {"iconfont", 0xE609}, {"iconfont", 0xE607},
            {"iconfont", 0xE606}, {"iconfont", 0xE61C}, {"iconfont", 0xE602},
        };
        // Every unordered pair is compared once: seven symbols give 21 comparisons.
        for (int i = 0; i < symbols.size(); ++i) {
            for (int j = i + 1; j < symbols.size(); ++j) {
                // QPainterPath compares element by element, so two code points with identical
                // outlines fail here, with both printed in hex.
                QVERIFY2(outline(symbols[i].first, symbols[i].second) != outline(symbols[j].first, symbols[j].second),
                         qPrintable(QStringLiteral("U+%1 and U+%2 look the same")
                                        .arg(uint(symbols[i].second), 0, 16).arg(uint(symbols[j].second), 0, 16)));
            }
        }
    }
};

QTEST_MAIN(TestIconFonts)
#include "tst_iconfonts.moc"
