// Server texts are shown as written. Every caption the front page, the splash, the language
// chooser and the user's record carry is given markup that, read as rich text, would load a
// local file and fetch a picture over plain HTTP; every screen that shows them is opened from
// the route table against the local HTTPS server. Each text holding the markup must be plain,
// show the characters as they came, and nothing may be loaded: the plain-HTTP listener sees no
// connection and no text grows to the size of the pictures it names.
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "pages/home/HomeState.h"
#include "pages/langguage/LangguageState.h"
#include "pages/splash/SplashState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/Navigator.h"
#include "platform/PictureImageProvider.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// The keys whose values screens show as captions, in both languages.
const QStringList kTextKeys{"title",   "title_zh", "Video_Name", "Video_Name_zh", "name", "name_zh",
                            "desc",    "desc_zh",  "biz",        "biz_zh",        "cate", "area",
                            "nickName"};

// Every caption of value prefixed with markup.
QJsonValue marked(const QJsonValue &value, const QString &markup) {
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &entry : value.toArray())
            out.append(marked(entry, markup));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it.value().isString() && kTextKeys.contains(it.key()))
            it.value() = markup + it.value().toString();
        else if (it.value().isObject() || it.value().isArray())
            it.value() = marked(it.value(), markup);
    }
    return out;
}

void collectTexts(QQuickItem *item, const QString &marker, QList<QQuickItem *> &found) {
    if (!item)
        return;
    if (item->inherits("QQuickText") && item->property("text").toString().contains(marker))
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, marker, found);
}

}  // namespace

class PlainTextTest : public QObject, public PageFixture {
    Q_OBJECT

    QTcpServer m_plainHttp;
    int m_httpConnections = 0;
    QString m_markup;
    QString m_picture;

    // The demo catalogue's front page with markup in every caption, scripted for "tv/gethome".
    void scriptMarkedHome() {
        m_server->enableDemoCatalogue(true);
        QVariant demo;
        Utils::ApiCall *call = Utils::Krequest(QStringLiteral("tv/gethome"),
                                               Utils::FormBody{{QStringLiteral("page"), 1}, {QStringLiteral("topactiv"), 9999}});
        QSignalSpy finished(call, &Utils::ApiCall::finished);
        QVERIFY(finished.wait(10000));
        demo = finished.first().first();
        const QJsonObject reply = QJsonObject::fromVariantMap(demo.toMap());
        QVERIFY(reply.value(QStringLiteral("data")).isObject());
        const QJsonValue markedReply = marked(reply, m_markup);
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(QJsonDocument(markedReply.toObject()).toJson(QJsonDocument::Compact)));
    }

    // The texts under root that hold the markup (by objectName, else their end); each one must
    // be plain, show the markup as it came, and stay one line high. Faults go to problems.
    QStringList checkTexts(QQuickItem *root, QStringList &problems) {
        QList<QQuickItem *> texts;
        collectTexts(root, QStringLiteral("<img"), texts);
        QStringList names;
        for (QQuickItem *text : std::as_const(texts)) {
            const QString content = text->property("text").toString();
            const QString name = text->objectName().isEmpty() ? content.right(12) : text->objectName();
            names << name;
            if (text->property("textFormat").toInt() != 0)   // Text.PlainText
                problems << QStringLiteral("not plain: ") + name;
            if (!content.contains(m_markup))
                problems << QStringLiteral("changed: %1: %2").arg(name, content);
            if (text->property("contentHeight").toReal() >= 200)
                problems << QStringLiteral("laid out the pictures: ") + name;
        }
        return names;
    }

private slots:
    void initTestCase() {
        initSuite();
        QVERIFY(m_plainHttp.listen(QHostAddress::LocalHost));
        connect(&m_plainHttp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_plainHttp.nextPendingConnection()) {
                ++m_httpConnections;
                socket->close();
                socket->deleteLater();
            }
        });
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        m_picture = m_dir.filePath(QStringLiteral("local.png"));
        QVERIFY(picture.save(m_picture));
        m_markup = QStringLiteral("<b>bold</b><img src=\"file://%1\" width=\"400\" height=\"400\">"
                                  "<img src=\"http://127.0.0.1:%2/p.png\" width=\"400\" height=\"400\">")
                       .arg(m_picture)
                       .arg(m_plainHttp.serverPort());
    }
    void init() {
        initTest();
        m_httpConnections = 0;
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
    }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase() { cleanupSuite(); }

    void screens_data() { addLanguageRows(); }
    void screens() {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        BgImageManager::instance()->updateBgImage(QString());
        scriptMarkedHome();
        m_controller->assign(QStringLiteral("userInfo"),
                             QVariantMap{{"id", 42}, {"nickName", m_markup + QStringLiteral("Ali")}, {"end_time", 30}});

        // The splash: the fan's captions.
        QVERIFY(m_nav->pushPage(SplashState::page(m_nav.get())));
        auto *splash = qobject_cast<SplashState *>(m_nav->stateAt(0));
        QVERIFY(splash);
        QTRY_VERIFY(!splash->posters().isEmpty());
        QStringList problems;
        QTRY_VERIFY(checkTexts(m_nav->currentPage(), problems).size() >= splash->posters().size());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        // The language chooser: posters only, nothing of the markup shows or loads.
        QVERIFY(m_nav->clearAndPush(QStringLiteral("/langguage")));
        auto *chooser = qobject_cast<LangguageState *>(m_nav->stateAt(0));
        QVERIFY(chooser);
        QTRY_VERIFY(!chooser->posters().isEmpty());
        QVERIFY(checkTexts(m_nav->currentPage(), problems).isEmpty());

        // The home screen: carousel, channel buttons, every row, side menu, user panel, top bar.
        QVERIFY(m_nav->clearAndPush(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QVERIFY(home);
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY(home->contentVisible());
        QTRY_VERIFY(findItem(page, QStringLiteral("channel%1").arg(home->sideMenu().size() - 1)));
        QTRY_VERIFY(findItem(page, QStringLiteral("cateButton0")));
        QVERIFY(home->rows().size() >= 3);
        QTRY_VERIFY(findItem(page, QStringLiteral("row_") + home->rows().constFirst().toMap().value("key").toString()));
        // The page has made what it shows at first: the captions, both user names, every channel.
        QStringList shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = checkTexts(page, problems), shown.contains(QLatin1String("caption"))
                                  && shown.count(QStringLiteral("userName")) == 2
                                  && shown.size() >= home->sideMenu().size()),
                                 30000);
        for (const char *name : {"caption", "userName"})
            QVERIFY2(shown.contains(QLatin1String(name)), qPrintable(shown.join(", ")));
        // Every channel of the side menu carries the markup.
        QVERIFY2(shown.size() >= home->sideMenu().size(), qPrintable(shown.join(", ")));
        // The user panel's name and the top bar's.
        QCOMPARE(shown.count(QStringLiteral("userName")), 2);
        // Every channel button carries it too: the row makes only the buttons that fit, so
        // each is brought into view in turn.
        QQuickItem *buttonRow = findItem(page, QStringLiteral("cateButtonRow"));
        QVERIFY(buttonRow);
        QVERIFY(home->cateButtons().size() > 1);
        for (int i = 0; i < home->cateButtons().size(); ++i) {
            QQuickItem *button = itemInView(buttonRow, i);
            QVERIFY2(button, qPrintable(QString::number(i)));
            QCOMPARE(button->objectName(), QStringLiteral("cateButton%1").arg(i));
            QCOMPARE(checkTexts(button, problems).size(), 1);
        }
        // So does every row's title and its tiles: the rows too are made only as they come
        // into view.
        QQuickItem *rowView = findItem(page, QStringLiteral("homeScroll"));
        QVERIFY(rowView);
        int rowTexts = 0;
        for (int i = 0; i < home->rows().size(); ++i) {
            const QString key = home->rows().at(i).toMap().value("key").toString();
            QQuickItem *row = findItem(itemInView(rowView, i), QStringLiteral("row_") + key);
            QVERIFY2(row, qPrintable(key));
            rowTexts += checkTexts(row, problems).size();
        }
        QVERIFY2(rowTexts >= 2 * home->rows().size(), qPrintable(QString::number(rowTexts)));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        QTest::qWait(300);   // a window for a plain connection that must not come: no state marks its end
        QCOMPARE(m_httpConnections, 0);
    }
};

QTEST_MAIN(PlainTextTest)
#include "tst_plaintext.moc"
