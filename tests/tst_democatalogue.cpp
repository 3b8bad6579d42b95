// The demo catalogue as the home screen shows it: every channel button's name fits its button,
// in both languages, in the 1920x1080 design frame and at 1280x720, on the front page and on
// every channel (one button per genre there).
#include "PageFixture.h"

#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "pages/home/HomeState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/ScreenScaler.h"

#include <QQuickItem>
#include <QTest>

class DemoCatalogueTest : public QObject, private PageFixture {
    Q_OBJECT

    // The drawn texts under item, icons left out (their family is the icon font).
    static void captions(QQuickItem *item, QList<QQuickItem *> &found) {
        if (item->inherits("QQuickText") && item->isVisible()
            && item->property("font").value<QFont>().family() != QLatin1String("IconFont"))
            found << item;
        for (QQuickItem *child : item->childItems())
            captions(child, found);
    }

private slots:
    void initTestCase() {
        initSuite();
        IconFonts::load();   // the buttons' symbols take their real width beside the names
    }
    void init() {
        initTest();
        // The page's background is drawn blurred.
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
    }
    void cleanup() {
        cleanupTest();
        ScreenScaler::instance()->setWindowSize(1920, 1080);
    }
    void cleanupTestCase() { cleanupSuite(); }

    void channelButtonNamesFit_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("window");
        for (const char *lang : {"ug", "zh"}) {
            for (const QSize window : {QSize(1920, 1080), QSize(1280, 720)}) {
                QTest::addRow("%s %dx%d", lang, window.width(), window.height())
                    << QString::fromLatin1(lang) << window;
            }
        }
    }
    void channelButtonNamesFit() {
        QFETCH(QString, lang);
        QFETCH(QSize, window);
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        FontMap::applyThemeFont(lang);
        ScreenScaler::instance()->setWindowSize(window);

        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QVERIFY(home);
        QQuickItem *page = m_nav->currentPage();
        page->setSize(window);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 30000);
        const QVariantList channels = home->channelList();
        QVERIFY(channels.size() > 1);

        QStringList tooLong;
        int checked = 0;
        int shown = 0;
        for (const QVariant &channel : channels) {
            const QVariantMap entry = channel.toMap();
            // The short dramas and the programmes open screens of their own.
            if (HomeState::channelAction(entry) != HomeState::ChannelAction::LoadInPlace)
                continue;
            ++shown;
            if (entry.value(QStringLiteral("id")).toLongLong() != home->channelId()) {
                home->selectChannel(entry);
                QTRY_COMPARE(home->channelId(), entry.value(QStringLiteral("id")).toLongLong());
                QTRY_VERIFY_WITH_TIMEOUT(!home->awaitingData(), 30000);
            }
            const QVariantList buttons = home->cateButtons();
            QVERIFY2(!buttons.isEmpty(), qPrintable(entry.value(QStringLiteral("title")).toString()));
            QTRY_VERIFY(findItem(page, QStringLiteral("cateButton0")));
            // The row makes only the buttons that fit: each is brought into view in turn.
            QQuickItem *buttonRow = findItem(page, QStringLiteral("cateButtonRow"));
            QVERIFY(buttonRow);
            for (int i = 0; i < buttons.size(); ++i) {
                const QString caption = buttons.at(i).toMap().value(QStringLiteral("caption")).toString();
                QQuickItem *button = itemInView(buttonRow, i);
                QVERIFY2(button, qPrintable(caption));
                QCOMPARE(button->objectName(), QStringLiteral("cateButton%1").arg(i));
                QVERIFY(button->width() > 0);
                QList<QQuickItem *> texts;
                captions(button, texts);
                QCOMPARE(texts.size(), 1);
                QQuickItem *text = texts.first();
                QCOMPARE(text->property("text").toString(), caption);
                if (text->property("truncated").toBool()) {
                    tooLong << QStringLiteral("\"%1\" needs %2 px, has %3 px in a button %4 px wide")
                                   .arg(caption)
                                   .arg(text->implicitWidth())
                                   .arg(text->width())
                                   .arg(button->width());
                }
                ++checked;
            }
        }
        QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(QStringLiteral("; "))));
        QVERIFY(shown >= 2);
        QVERIFY(checked >= shown);
    }
};

QTEST_MAIN(DemoCatalogueTest)
#include "tst_democatalogue.moc"
