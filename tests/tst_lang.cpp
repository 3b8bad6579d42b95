// The translation table: table choice by locale, placeholder filling, and the texts
// themselves (the table is copied by hand, so its exact characters are checked).
#include "Utils/Lang.h"
#include "Utils/Translator.h"

#include <QSignalSpy>
#include <QtTest>

class TestLang : public QObject {
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
    void bothTablesHoldTheSameKeys();
    void verbatimTexts_data();
    void verbatimTexts();
    void translatorFollowsLocale();
};

// Each row passes its values in order into the key's template, one value per "%s" from left to
// right. Left-over placeholders stay as they are and surplus values are dropped.
void TestLang::translate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    // In "你的会员 %s 天到期", 30 fills the one placeholder. A bare int is accepted as a value, as in the
    // Uyghur row with 40 and 12.
    QTest::newRow("zh aliaza 30") << "zh" << "aliaza" << QVariantList{30}
                                  << QStringLiteral("你的会员 30 天到期");
    QTest::newRow("ug yigilangini 40 12")
        << "ug" << "yigilangini" << QVariantList{40, 12}
        << QStringLiteral("جەمئى قىسىمى 40 قىسىم ، يىڭىلانغىنى 12 قىسىم");
    // The Chinese "title" template has two placeholders. One value fills the first, and the second
    // "%s" stays literally in the result.
    QTest::newRow("zh title one value keeps second placeholder")
        << "zh" << "title" << QVariantList{QStringLiteral("Ali")}
        << QStringLiteral("你好 Ali ， 欢迎光临 %s");
    QTest::newRow("ug title extra values ignored")
        << "ug" << "title" << QVariantList{QStringLiteral("Ali"), QStringLiteral("x"), 3}
        << QStringLiteral("ياخشىمۇسىز Ali");
    // A key found in neither table comes back unchanged, and its values are not used.
    QTest::newRow("missing key") << "zh" << "no_such_key" << QVariantList{1}
                                 << QStringLiteral("no_such_key");
    // Only the language part before "_" or "-" picks the table. So "zh_CN" and "zh-TW" both read
    // the "zh" table.
    QTest::newRow("zh_CN uses zh") << "zh_CN" << "fanhui" << QVariantList{}
                                   << QStringLiteral("返回");
    QTest::newRow("zh-TW uses zh") << "zh-TW" << "baxbat" << QVariantList{}
                                   << QStringLiteral("首页");
    // A locale whose language has no table, or an empty locale, gives the key itself rather than a
    // text from another table.
    QTest::newRow("unknown locale gives key") << "en_US" << "fanhui" << QVariantList{}
                                              << QStringLiteral("fanhui");
    QTest::newRow("no locale gives key") << "" << "fanhui" << QVariantList{}
                                         << QStringLiteral("fanhui");
    // Filling walks the template, not the text built so far. The first value "%s" is copied in as
    // it is, and "TV" goes to the template's second placeholder.
    QTest::newRow("value holding a placeholder is not filled again")
        << "zh" << "title" << QVariantList{QStringLiteral("%s"), QStringLiteral("TV")}
        << QStringLiteral("你好 %s ， 欢迎光临 TV");
}

void TestLang::translate()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(Lang::translate(locale, key, args), expected);
}

// Both tables must hold the same 76 keys, listed in the same order. keyOrder must hold exactly
// those keys, each once, in its own order from "title" to "tiximukopcholpanlar".
void TestLang::bothTablesHoldTheSameKeys()
{
    const auto &tables = Lang::keys();
    QCOMPARE(tables.keys(), (QStringList{QStringLiteral("ug"), QStringLiteral("zh")}));
    const QStringList ug = tables.value(QStringLiteral("ug")).keys();
    const QStringList zh = tables.value(QStringLiteral("zh")).keys();
    QCOMPARE(ug.size(), 76);
    QCOMPARE(ug, zh);
    QStringList ordered = Lang::keyOrder();
    QCOMPARE(ordered.size(), 76);
    // keyOrder keeps its own order, so it is compared with the table's key list only after
    // sorting.
    ordered.sort();
    QCOMPARE(ordered, ug);
    QCOMPARE(Lang::keyOrder().first(), QStringLiteral("title"));
    QCOMPARE(Lang::keyOrder().last(), QStringLiteral("tiximukopcholpanlar"));
}

void TestLang::verbatimTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The table is kept character for character, so a trailing space, a leading space or the
    // Arabic comma U+060C are part of a text. Trimming or retyping an entry breaks these rows.
    QTest::newRow("no_network zh ends with a space")
        << "zh" << "no_network" << QStringLiteral("设备无法连接网络，请连接网络重试 ");
    QTest::newRow("aliaza ug starts with a space")
        << "ug" << "aliaza" << QStringLiteral(" ئالى ئەزلىقىڭىز %s كۈن قالدى");
    QTest::newRow("yigilangini zh Arabic comma")
        << "zh" << "yigilangini" << QStringLiteral("共有 %s 集 \u060C 更新到 %s 集");
    QTest::newRow("kaivip zh") << "zh" << "kaivip" << QStringLiteral("VIP");
    QTest::newRow("tiximukopcholpanlar ug")
        << "ug" << "tiximukopcholpanlar" << QStringLiteral("تېخىمۇ كۆپ چولپانلار");
}

// Calls translate with no values, so each "%s" in a template comes back unfilled.
void TestLang::verbatimTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(Lang::translate(locale, key), expected);
}

// The translator is a shared singleton. The test sets "ug" before creating the spy, so that change
// is not counted.
void TestLang::translatorFollowsLocale()
{
    Translator *t = Translator::instance();
    t->setLocale(QStringLiteral("ug"));
    QSignalSpy spy(t, &Translator::localeChanged);
    QVERIFY(t->rightToLeft());
    QCOMPARE(Lang::tr(QStringLiteral("fanhui")), QStringLiteral("قايتىش"));

    // Moving from "ug" to "zh_CN" emits localeChanged once, reduces the language code to "zh" and
    // turns right-to-left off.
    t->setLocale(QStringLiteral("zh_CN"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(t->languageCode(), QStringLiteral("zh"));
    QVERIFY(!t->rightToLeft());
    // Lang::tr reads the singleton's current locale, here giving the "zh" text with 30 filled in.
    QCOMPARE(Lang::tr(QStringLiteral("viptime"), {30}), QStringLiteral("有效期限 : 30 天"));
    QCOMPARE(t->tr(QStringLiteral("fanhui")), QStringLiteral("返回"));

    // Setting the same locale again emits nothing, so the count stays at 1.
    t->setLocale(QStringLiteral("zh_CN"));
    QCOMPARE(spy.count(), 1);
    // Leaves the singleton on "ug", where this test found it.
    t->setLocale(QStringLiteral("ug"));
}

QTEST_GUILESS_MAIN(TestLang)
#include "tst_lang.moc"
