// The title page as a user meets it, in a window against the local HTTPS server, in both
// variants: the episode grid and the dialog of every episode for ten and eleven episodes,
// the keys of the focus table, a related title reloading the page in place, and the bodies
// for a title the server does not know. Any QML warning fails a test.
#include "ApiServer.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/EventBus.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Translator.h"
#include "GuardedOk.h"
#include "MediaClips.h"
#include "Utils/Routes.h"
#include "components/CustomFocusWidget.h"
#include "components/RecordListModel.h"
#include "pages/detail/DetailState.h"
#include "pages/detail/TvDetailState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"
#include "playback/engines/IjkMediaPlayer.h"
#include "playback/session/TvTitleStart.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTimer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QColor kOrange = QColor::fromRgba(0xFFFF6E40);

// A series of n episodes (the third one paid) with two related titles, as "Movie/index" sends it.
QByteArray seriesReply(const QString &origin, int episodes) {
    QVariantList qisim;
    for (int i = 0; i < episodes; ++i)
        qisim << QVariantMap{{"id", 77000 + i + 1}, {"coin", i == 2 ? 1 : 0}, {"url", origin + "/media/none.mp4"}};
    const auto ref = [](int id, const char *ug, const char *zh) {
        return QVariantMap{{"id", id}, {"title", QString::fromUtf8(ug)}, {"title_zh", QString::fromUtf8(zh)}};
    };
    const QVariantList related{
        QVariantMap{{"id", 1301}, {"img", origin + "/posters/1301.png"}, {"title", "a"}, {"title_zh", "甲"},
                    {"pul", 5}, {"qisim_count", 24}},
        QVariantMap{{"id", 1201}, {"img", origin + "/posters/1201.png"}, {"title", "b"}, {"title_zh", "乙"}},
    };
    const QVariantMap data{
        {"id", 77},
        {"title", QStringLiteral("سىناق")},
        {"title_zh", QStringLiteral("测试")},
        {"img", origin + "/posters/1303.png"},
        {"cate", ref(1, "دراما", "剧情")},
        {"rayun", ref(2, "قەشقەر", "喀什")},
        {"yil", ref(2024, "2024", "2024")},
        {"notes", QStringLiteral("بىر ئائىلىنىڭ ھېكايىسى.")},
        {"notes_zh", QStringLiteral("一个家庭的故事。")},
        {"toluk_qisim", 24},
        {"videolike", 2},
        {"qisim", qisim},
        {"munasiwatlik", related},
    };
    return QJsonDocument::fromVariant(QVariantMap{{"code", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// The objectName of the focused item's tile: the nearest named ancestor that is a focus tile,
// or the nearest named one.
QString focusedTile(const QQuickWindow &window) {
    for (QQuickItem *f = window.activeFocusItem(); f; f = f->parentItem()) {
        if (qobject_cast<CustomFocusWidget *>(f) && !f->objectName().isEmpty())
            return f->objectName();
    }
    return testenv::focusedName(window);
}

// A title of n related titles, or of n episodes whose first carries n qualities.
QByteArray hugeTitleReply(const QString &origin, bool related, int n) {
    QVariantList qisim;
    QVariantList munasiwatlik;
    if (related) {
        qisim << QVariantMap{{"id", 88001}, {"coin", 0}} << QVariantMap{{"id", 88002}, {"coin", 0}};
        for (int i = 0; i < n; ++i)
            munasiwatlik << QVariantMap{{"id", 200000 + i}, {"img", origin + "/posters/1301.png"},
                                        {"title", QStringLiteral("t%1").arg(i)}, {"title_zh", QStringLiteral("z%1").arg(i)},
                                        {"pul", i % 2}, {"qisim_count", i}};
    } else {
        QVariantList qualities;
        for (int i = 0; i < n; ++i)
            qualities << QVariantMap{{"name", QStringLiteral("q%1").arg(i)}, {"HDRtitle", QStringLiteral("HD %1").arg(i)},
                                     {"url", origin + "/media/none.mp4"}};
        for (int i = 0; i < n; ++i) {
            QVariantMap episode{{"id", 88000 + i}, {"coin", i % 3 == 0 ? 1 : 0}};
            if (i == 0)
                episode.insert("UrlHDRlist", qualities);
            qisim << episode;
        }
    }
    const QVariantMap data{{"id", 88},          {"title", QStringLiteral("چوڭ")}, {"title_zh", QStringLiteral("大")},
                           {"img", origin + "/posters/1303.png"}, {"toluk_qisim", qisim.size()},
                           {"qisim", qisim},    {"munasiwatlik", munasiwatlik}};
    return QJsonDocument::fromVariant(QVariantMap{{"code", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// How long at most the event loop went without turning while it was watched (a 5 ms timer).
struct LoopPauses {
    QTimer tick;
    QElapsedTimer since;
    qint64 worst = 0;
    LoopPauses() {
        since.start();
        QObject::connect(&tick, &QTimer::timeout, [this] { worst = std::max(worst, since.restart()); });
        tick.start(5);
    }
    qint64 longest() const { return std::max(worst, since.elapsed()); }
};

// How many items under root are named the prefix followed by a number.
int namedItems(QQuickItem *root, const QString &prefix) {
    const QRegularExpression name(QStringLiteral("^%1\\d+$").arg(prefix));
    int n = name.match(root->objectName()).hasMatch() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += namedItems(child, prefix);
    return n;
}

// Where each piece of text stands (the middle of its glyphs) in a right-to-left line.
QList<qreal> piecePositions(const QString &text, const QStringList &pieces) {
    QList<qreal> xs;
    for (const QString &piece : pieces)
        xs << testenv::glyphsCentre(text, QFont(QStringLiteral("UKIJEkran")), int(text.indexOf(piece)),
                                    int(piece.size()), Qt::RightToLeft);
    return xs;
}

}  // namespace

class DetailViewTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    std::unique_ptr<QQuickWindow> m_window;
    // OK presses spaced by the tiles' guard span.
    testenv::GuardedOk m_ok;

    QString origin() const { return QStringLiteral("https://") + m_server->hostAndPort(); }

    // A window showing the navigator's stack, in the given variant and language; any QML
    // warning from here on fails the test.
    void showWindow(bool television, const QString &lang = QStringLiteral("ug"), QSize size = QSize(1280, 720)) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        else
            qunsetenv("SARVEK_FORM_FACTOR");
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        BgImageManager::instance()->updateBgImage(origin() + QStringLiteral("/posters/1201.png"));
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_window = std::make_unique<QQuickWindow>();
        auto *view = new NavigatorView(m_window->contentItem());
        view->setSize(QSizeF(size));
        view->setFocus(true);
        view->setNavigator(m_nav.get());
        m_window->resize(size);
        ScreenScaler::instance()->setWindowSize(size.width(), size.height());
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Opens the title page of id over a plain page and waits for its body.
    DetailState *openTitle(const QVariant &id) {
        if (m_nav->depth() == 0 && !m_nav->pushPage(PageSpec{m_pageUrl, {}}))
            return nullptr;
        if (!m_nav->push(QStringLiteral("/detail"), {{"id", id}}))
            return nullptr;
        auto *state = qobject_cast<DetailState *>(m_nav->stateAt(m_nav->depth() - 1));
        if (!state)
            return nullptr;
        if (!QTest::qWaitFor([&] { return !state->isLoading() && findItem(page(), QStringLiteral("detailScroll")); },
                             60000))
            return nullptr;
        return state;
    }

    QQuickItem *page() const { return m_nav->pageAt(m_nav->depth() - 1); }
    QQuickItem *item(const QString &name) const { return findItem(m_nav->currentPage(), name); }
    QString textOf(const QString &name) const {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<%1 missing>").arg(name);
    }
    QColor fillOf(QQuickItem *tile) const { return tile ? tile->property("boxColor").value<QColor>() : QColor(); }

    void key(Qt::Key k) { QTest::keyClick(m_window.get(), k); }
    // OK on the focused tile, once its guard span has passed since the test's previous OK.
    void activate() { m_ok.press(*m_window); }

private slots:
    void initTestCase() { initSuite(); }

    void init() {
        initTest();
        m_ok.reset();
        // The views are judged on their own: the players and "/vip" stand unbuilt here, so a play
        // request records its route and opens nothing.
        for (const char *route : {"/windowsplayer", "/ruvikplayer", "/videoplay", "/dplayer", "/vip"})
            m_nav->definePage(QString::fromLatin1(route), PageSpec{});
        if (Controller *c = Utils::Commoncontroller())
            c->setQisimIndex(0);
    }

    void cleanup() {
        if (m_window) {
            if (QQuickItem *top = m_nav->currentPage())
                QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(top), 30000);
            closePagesBefore(*m_window);
            m_window.reset();
        }
        qunsetenv("SARVEK_FORM_FACTOR");
        cleanupTest();
    }

    void cleanupTestCase() {
        IjkMediaPlayer::waitForReleasedEngines();
        cleanupSuite();
    }

    // Ten episodes fill the row; eleven show nine and the more tile. The dialog lists every
    // episode with the first one focused and the current one marked; Back closes it and
    // changes nothing.
    void gridAndDialog_data() {
        QTest::addColumn<bool>("television");
        QTest::addColumn<int>("episodes");
        QTest::newRow("desktop, 10") << false << 10;
        QTest::newRow("desktop, 11") << false << 11;
        QTest::newRow("television, 10") << true << 10;
        QTest::newRow("television, 11") << true << 11;
    }

    void gridAndDialog() {
        QFETCH(bool, television);
        QFETCH(int, episodes);
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), episodes)));
        showWindow(television);
        DetailState *state = openTitle(77);
        QVERIFY(state);
        QCOMPARE(state->isTelevisionVariant(), television);
        QCOMPARE(page()->objectName(), television ? QStringLiteral("tvDetailPage") : QStringLiteral("detailPage"));

        QCOMPARE(textOf(QStringLiteral("episodeCountLine")),
                 QStringLiteral("جەمئى قىسىمى 24 قىسىم ، يىڭىلانغىنى %1 قىسىم").arg(episodes));
        QCOMPARE(textOf(QStringLiteral("episodeHeadingText")), QStringLiteral("قىسىملىرى"));
        const bool more = episodes > 10;
        const int shown = more ? 9 : 10;
        for (int i = 0; i < shown; ++i) {
            QQuickItem *tile = item(QStringLiteral("episode%1").arg(i));
            QVERIFY2(tile, qPrintable(QString::number(i)));
            QCOMPARE(findItem(tile, QStringLiteral("label"))->property("text").toString(),
                     QStringLiteral("%1-قىسىم").arg(i + 1));
            // The paid third episode is marked on the desktop only.
            QCOMPARE(findItem(tile, QStringLiteral("vipMark"))->isVisible(), i == 2 && !television);
        }
        QVERIFY(!item(QStringLiteral("episode%1").arg(shown)));
        QCOMPARE(item(QStringLiteral("moreEpisodes")) != nullptr, more);
        if (more)
            QCOMPARE(findItem(item(QStringLiteral("moreEpisodes")), QStringLiteral("label"))->property("text").toString(),
                     QStringLiteral("تىخىمۇ كۆپ"));

        // The row is one line of ten equal cells in reading order (right to left in Uyghur).
        QQuickItem *first = item(QStringLiteral("episode0"));
        QQuickItem *second = item(QStringLiteral("episode1"));
        QCOMPARE(first->y(), second->y());
        QVERIFY(first->x() > second->x());
        QCOMPARE(qRound(first->width() / first->height() * 10), television ? 32 : 22);

        // The play button has the focus; the seventh episode is current; the user moved over
        // the fourth tile (and then the more tile, which leaves the focused episode alone).
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        Utils::Commoncontroller()->setQisimIndex(6);
        QCOMPARE(fillOf(item(QStringLiteral("episode6"))), kOrange);
        QVERIFY(fillOf(item(QStringLiteral("episode5"))) != kOrange);
        QVERIFY(state->getFocusNode(3)->requestFocus());
        QCOMPARE(state->focusedEpisode(), 3);
        const int depth = m_nav->depth();
        if (more) {
            QVERIFY(state->moreFocusNode()->requestFocus());
            QCOMPARE(state->focusedEpisode(), 3);
            activate();
        } else {
            QVERIFY(state->showEpisodeDialog());
        }
        QTRY_COMPARE(m_nav->depth(), depth + 1);
        QQuickItem *dialog = m_nav->currentPage();
        QCOMPARE(dialog->objectName(), QStringLiteral("episodeDialog"));
        QCOMPARE(dialog->width(), (television ? 0.85 : 0.95) * 1280);
        QCOMPARE(dialog->height(), (television ? 0.75 : 0.88) * 720);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("dialogEpisode0"));

        // Every episode, in rows of eight; the seventh marked as current, the paid one on
        // the desktop only.
        QQuickItem *grid = findItem(dialog, QStringLiteral("dialogGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->property("count").toInt(), episodes);
        for (int i = 0; i < episodes; ++i) {
            QQuickItem *place = itemInView(grid, i);
            QVERIFY2(place, qPrintable(QString::number(i)));
            QQuickItem *tile = findItem(place, QStringLiteral("dialogEpisode%1").arg(i));
            QVERIFY(tile);
            QCOMPARE(findItem(tile, QStringLiteral("label"))->property("text").toString(),
                     QStringLiteral("%1-قىسىم").arg(i + 1));
            QCOMPARE(fillOf(tile) == kOrange, i == 6);
            QCOMPARE(findItem(tile, QStringLiteral("vipMark"))->isVisible(), i == 2 && !television);
            if (i == 8) {
                QQuickItem *tile0 = findItem(itemInView(grid, 0), QStringLiteral("dialogEpisode0"));
                QCOMPARE(tile0->mapToScene(QPointF()).x(), tile->mapToScene(QPointF()).x());
                QVERIFY(tile->mapToScene(QPointF()).y() > tile0->mapToScene(QPointF()).y());
            }
        }
        QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtBeginning"));

        // Back: only the dialog goes.
        key(Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), depth);
        QCOMPARE(Utils::Commoncontroller()->qisimIndex(), 6);
        QCOMPARE(state->focusedEpisode(), 3);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/detail"));
        QTRY_COMPARE(focusedTile(*m_window), more ? QStringLiteral("moreEpisodes") : QStringLiteral("episode3"));
    }

    // A dialog tile closes the dialog, then plays its episode like a grid tile: the episode
    // becomes the current one (the player routes open nothing yet).
    void dialogTilePlays() {
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), 30)));
        showWindow(false);
        DetailState *state = openTitle(77);
        QVERIFY(state);
        const int depth = m_nav->depth();
        QVERIFY(state->moreFocusNode()->requestFocus());
        activate();
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("dialogEpisode0"));
        // Down three rows of eight and one step along the row: episode 26.
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left})
            key(k);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("dialogEpisode25"));
        activate();
        QTRY_COMPARE(m_nav->depth(), depth);
        QCOMPARE(Utils::Commoncontroller()->qisimIndex(), 25);
    }

    // The keys between the top bar, the buttons, the episodes and the related titles.
    void focusTable_data() {
        QTest::addColumn<bool>("television");
        QTest::addColumn<QString>("lang");
        QTest::newRow("desktop, ug") << false << "ug";
        QTest::newRow("desktop, zh") << false << "zh";
        QTest::newRow("television, ug") << true << "ug";
    }

    void focusTable() {
        QFETCH(bool, television);
        QFETCH(QString, lang);
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), 16)));
        showWindow(television, lang);
        DetailState *state = openTitle(77);
        QVERIFY(state);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));

        key(Qt::Key_Down);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("episode0"));
        key(lang == QLatin1String("ug") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("episode1"));
        QCOMPARE(state->focusedEpisode(), 1);
        key(Qt::Key_Up);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        for (const QString &button : {QStringLiteral("favouriteButton"), QStringLiteral("vipButton")}) {
            item(button)->forceActiveFocus();
            key(Qt::Key_Down);
            QCOMPARE(focusedTile(*m_window), QStringLiteral("episode0"));
        }
        key(Qt::Key_Down);
        QVERIFY(state->relatedFocusNode()->hasFocus());
        key(Qt::Key_Up);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("episode0"));
        QVERIFY(state->moreFocusNode()->requestFocus());
        key(Qt::Key_Down);
        QVERIFY(state->relatedFocusNode()->hasFocus());
        QVERIFY(state->moreFocusNode()->requestFocus());
        key(Qt::Key_Up);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        QCOMPARE(state->focusedEpisode(), 0);

        // Down on a top-bar button comes back to the play button.
        QQuickItem *back = findItem(page(), QStringLiteral("back"));
        QVERIFY(back);
        back->forceActiveFocus();
        key(Qt::Key_Down);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
    }

    // A film without related titles: no episode section; Down on a button keeps the focus.
    void singleEpisodeWithoutRelated_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void singleEpisodeWithoutRelated() {
        QFETCH(bool, television);
        showWindow(television);
        DetailState *state = openTitle(1204);   // a film the demo server relates nothing to
        QVERIFY(state);
        QCOMPARE(state->episodeCount(), 1);
        QVERIFY(!item(QStringLiteral("episodeSection")));
        // No related heading over an empty grid, in either variant.
        QVERIFY(!item(QStringLiteral("relatedSection")));
        QVERIFY(!item(QStringLiteral("relatedHeading")));
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        key(Qt::Key_Down);
        QCOMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
    }

    // Selecting a related title reloads the page in place with it: its poster became the
    // background on focus, the server is asked for it, the play button has the focus again,
    // and Back then leaves the page altogether.
    void relatedTileReloads_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void relatedTileReloads() {
        QFETCH(bool, television);
        showWindow(television);
        DetailState *state = openTitle(1303);
        QVERIFY(state);
        const int depth = m_nav->depth();
        QVERIFY(state->relatedModel()->count() > 0);
        const QVariantMap entry = state->relatedModel()->get(0);
        const qint64 id = entry.value("id").toLongLong();
        QVERIFY(id != 1303);
        QQuickItem *related = item(QStringLiteral("related0"));
        QVERIFY(related);
        QCOMPARE(findItem(related, QStringLiteral("caption"))->property("text").toString(),
                 entry.value("caption").toString());
        QCOMPARE(findItem(related, QStringLiteral("countBadge"))->isVisible(),
                 !television && !entry.value("countText").toString().isEmpty());

        QVERIFY(state->relatedFocusNode()->requestFocus());
        QCOMPARE(BgImageManager::instance()->bgImage(), entry.value("img").toString());
        m_server->clearRequests();
        activate();
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("Movie/index")).size(), 1);
        QVERIFY(m_server->requestsFor(QStringLiteral("Movie/index")).first().body.contains("vid=" + QByteArray::number(id)));
        QTRY_COMPARE_WITH_TIMEOUT(state->detail().value("id").toLongLong(), id, 20000);
        QTRY_VERIFY(!state->isLoading());
        QTRY_VERIFY(item(QStringLiteral("detailScroll")));
        QCOMPARE(item(QStringLiteral("detailScroll"))->property("contentY").toReal(), 0.0);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        QCOMPARE(m_nav->depth(), depth);

        key(Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), depth - 1);
        QVERIFY(m_nav->currentRouteName() != QLatin1String("/detail"));
    }


    // A reply of 10 000 related titles, or of 10 000 episodes with 10 000 qualities: the page
    // loads, takes a key and goes Back while the event loop keeps turning; only what fits the
    // screen is made.
    void hugeTitle_data() {
        QTest::addColumn<bool>("television");
        QTest::addColumn<bool>("related");
        QTest::newRow("desktop, related titles") << false << true;
        QTest::newRow("desktop, episodes and qualities") << false << false;
        QTest::newRow("television, related titles") << true << true;
        QTest::newRow("television, episodes and qualities") << true << false;
    }

    void hugeTitle() {
        QFETCH(bool, television);
        QFETCH(bool, related);
        const int n = 10000;
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(hugeTitleReply(origin(), related, n)));
        showWindow(television);
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        const int depth = m_nav->depth();
        // A generous bound (a busy or instrumented machine stays well under it); the fault held
        // the loop for many seconds. The figure itself is printed.
        const qint64 bound = 10000;
        LoopPauses pauses;
        DetailState *state = openTitle(88);
        QVERIFY(state);
        QCOMPARE(related ? state->relatedCount() : state->episodeCount(), n);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        QVERIFY(namedItems(page(), QStringLiteral("relatedPlace")) < 120);
        QVERIFY(namedItems(page(), QStringLiteral("episode")) <= 10);
        key(Qt::Key_Down);
        QTRY_VERIFY(focusedTile(*m_window) != QLatin1String("playButton"));
        if (related) {
            // Down through the related rows: the rows below are made as the page scrolls.
            QVERIFY(state->relatedFocusNode()->requestFocus());
            for (int i = 0; i < 6; ++i)
                key(Qt::Key_Down);
            QTRY_COMPARE(focusedTile(*m_window).left(7), QStringLiteral("related"));
            QVERIFY(focusedTile(*m_window) != QLatin1String("related0"));
            QVERIFY(namedItems(page(), QStringLiteral("relatedPlace")) < 120);
        }
        const QPointer<QQuickItem> closing = page();
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), depth, 20000);
        // The closed page is gone, so its teardown counts among the pauses.
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 20000);
        qInfo("longest event-loop pause: %lld ms", pauses.longest());
        QVERIFY2(pauses.longest() < bound, qPrintable(QString::number(pauses.longest())));
    }

    // A newly opened title marks its first episode, not the one the title before left current;
    // the play button then plays that marked episode, not a tile the focus passed over.
    void newTitleMarksFirstEpisode_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void newTitleMarksFirstEpisode() {
        QFETCH(bool, television);
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), 6)));
        showWindow(television);
        if (Controller *c = Utils::Commoncontroller())
            c->setQisimIndex(4);   // left by a player of another title
        DetailState *state = openTitle(77);
        QVERIFY(state);
        QCOMPARE(fillOf(item(QStringLiteral("episode0"))), kOrange);
        QVERIFY(fillOf(item(QStringLiteral("episode4"))) != kOrange);
        QVERIFY(!textOf(QStringLiteral("episodeCountLine")).contains(QStringLiteral(" 0 ")));
        // The focus passes over episode 2 and goes back up to the play button.
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        key(Qt::Key_Down);
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        QTRY_VERIFY(state->focusedEpisode() > 0);
        key(Qt::Key_Up);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        // A player moved the current episode on to the second one meanwhile.
        Utils::Commoncontroller()->setQisimIndex(1);
        QCOMPARE(fillOf(item(QStringLiteral("episode1"))), kOrange);
        activate();
        // The request made the marked episode current again, not the tile passed over.
        QCOMPARE(Utils::Commoncontroller()->qisimIndex(), 1);
        QCOMPARE(fillOf(item(QStringLiteral("episode1"))), kOrange);
    }

    // The demo's series of 32 episodes so far names its total of 40: the count line reads the
    // real numbers in both languages, not the "0" of a record without a total.
    void demoSeriesNamesItsTotal_data() { addLanguageAndFormRows(); }

    void demoSeriesNamesItsTotal() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        showWindow(television, lang);
        DetailState *state = openTitle(1302);
        QVERIFY(state);
        QCOMPARE(state->episodeCount(), 32);
        QCOMPARE(textOf(QStringLiteral("episodeCountLine")),
                 lang == QLatin1String("zh") ? QStringLiteral("共有 40 集 \u060C 更新到 32 集")
                                             : QStringLiteral("جەمئى قىسىمى 40 قىسىم ، يىڭىلانغىنى 32 قىسىم"));
    }

    // A paid episode chosen by a guest opens the membership page; once paid ("okvip") the
    // title loads again and the chosen episode stays the marked one.
    void chosenEpisodeStaysMarkedAfterPayment_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void chosenEpisodeStaysMarkedAfterPayment() {
        QFETCH(bool, television);
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), 10)));
        // Signed in without membership, so the route guard lets "/vip" open.
        const QVariantMap user{{"id", 5}, {"nickName", QStringLiteral("Aziz")}};
        m_controller->assign(QStringLiteral("userInfo"), user);
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
        showWindow(television);
        DetailState *state = openTitle(77);
        QVERIFY(state);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        key(Qt::Key_Down);
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("episode2"));
        // "/vip" stands unbuilt here: the request is refused by the access rule and opens nothing.
        QVERIFY(DetailState::needsMembership(state->detail(), 2));
        activate();
        QTRY_COMPARE(Utils::Commoncontroller()->qisimIndex(), 2);

        m_server->clearRequests();
        EventBus::emitEvent(QStringLiteral("okvip"));
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("Movie/index")).size(), 1);
        QTRY_VERIFY(!state->isLoading());
        QTRY_VERIFY(item(QStringLiteral("episode2")));
        QCOMPARE(Utils::Commoncontroller()->qisimIndex(), 2);
        QCOMPARE(fillOf(item(QStringLiteral("episode2"))), kOrange);
        QVERIFY(fillOf(item(QStringLiteral("episode0"))) != kOrange);
    }

    // A guest's Play on a paid film without a free minute opens the sign-in page in place of
    // the membership page. Once a member has signed in there, the page beneath loads its title
    // again, and Play plays: the record loaded for the guest no longer decides.
    void memberSignedInOverThePagePlays_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop, ug") << "ug" << false;
        QTest::newRow("desktop, zh") << "zh" << false;
        QTest::newRow("television, ug") << "ug" << true;
        QTest::newRow("television, zh") << "zh" << true;
    }

    void memberSignedInOverThePagePlays() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QStringList opened;
        for (const char *name : {"/vip", "/windowsplayer", "/ruvikplayer", "/videoplay", "/dplayer"}) {
            const QString route = QString::fromLatin1(name);
            m_nav->definePage(route, PageSpec{m_pageUrl, [&opened, route](const QVariantMap &) -> QObject * {
                                                  opened << route;
                                                  return new QObject;
                                              }});
        }
        // The scan is answered at once, for the demo member 1001; the server's title record
        // names the user whose id the request carries.
        m_server->script(QStringLiteral("tv/wxloginstate"),
                         testenv::reply(R"({"code":200,"data":{"id":1001,"nickName":"Demo"}})"));
        showWindow(television, lang, television ? QSize(1920, 1080) : QSize(1280, 720));
        DetailState *state = openTitle(1211);
        QVERIFY(state);
        QVERIFY(DetailState::needsMembership(state->detail(), 0));
        const int depth = m_nav->depth();
        QStringList shown;
        QObject watch;
        connect(m_nav.get(), &Navigator::stackChanged, &watch, [&] { shown << m_nav->currentRouteName(); });
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        activate();
        QTRY_VERIFY(shown.contains(QStringLiteral("/login")));
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), depth, 30000);
        QVERIFY(opened.isEmpty());
        QCOMPARE(Utils::toInt(m_controller->get(QStringLiteral("userInfo")).toMap().value(QStringLiteral("id"))), 1001);

        QTRY_VERIFY2_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("Movie/index")).size() == 2,
                                  "the title is loaded again for the signed-in user", 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading() && findItem(page(), QStringLiteral("detailScroll")), 30000);
        QVERIFY(!DetailState::needsMembership(state->detail(), 0));
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        activate();
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY2(opened.first() != QLatin1String("/vip"), qPrintable(opened.first()));
        QCOMPARE(m_nav->depth(), depth + 1);
        // The reload's own store of the user is no sign-in: it loads nothing further.
        QCOMPARE(m_server->requestsFor(QStringLiteral("Movie/index")).size(), 2);
        m_nav->back();
        QTRY_COMPARE(m_nav->depth(), depth);
    }

    // The television preview plays the first episode. A guest chooses a paid episode's tile,
    // signs in as a member on the page it opens, and is back on the title page, whose reload
    // starts the preview of the first episode again while the chosen one stays current. Play
    // then starts the chosen episode where its tile would start it (nothing stored: its
    // start), not where the preview of the first one had got to. On a fresh page Play opens
    // the first episode and continues it from the preview's position.
    void playAfterSignInStartsTheChosenEpisode_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("chosen");   // the paid episode's index; -1: Play on a fresh page
        QTest::addColumn<QString>("player");   // the player chosen in the settings ("bofag")
        QTest::newRow("fresh page, ug") << "ug" << 1311 << -1 << "/ruvikplayer";
        QTest::newRow("fresh page, zh, second player") << "zh" << 1311 << -1 << "/videoplay";
        QTest::newRow("1311 episode 5, ug") << "ug" << 1311 << 4 << "/ruvikplayer";
        QTest::newRow("1311 episode 5, zh") << "zh" << 1311 << 4 << "/ruvikplayer";
        QTest::newRow("1307 episode 3, ug, second player") << "ug" << 1307 << 2 << "/videoplay";
        QTest::newRow("1307 episode 3, zh, second player") << "zh" << 1307 << 2 << "/videoplay";
    }

    void playAfterSignInStartsTheChosenEpisode() {
        QFETCH(QString, lang);
        QFETCH(int, title);
        QFETCH(int, chosen);
        QFETCH(QString, player);
        if (player == QLatin1String("/videoplay"))
            Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), QStringLiteral("2"));
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the preview's clip");
        QStringList vip;
        const QVariantMap guest = guestBeforeMemberSignIn(title, vip);
        const QVariantList episodes = guest.value(QStringLiteral("qisim")).toList();
        QVERIFY(episodes.size() > chosen);
        QVERIFY(!DetailState::needsMembership(guest, 0));
        if (chosen >= 0)
            QVERIFY(DetailState::needsMembership(guest, chosen));
        // The first episode's address serves a landscape clip long enough to outlast the waits.
        const QString firstPath = QUrl(episodes.first().toMap().value(QStringLiteral("url")).toString()).path();
        if (firstPath.endsWith(QLatin1String(".m3u8"))) {
            QVERIFY2(firstPath.endsWith(QLatin1String("/index.m3u8")), qPrintable(firstPath));
            const testenv::HlsTitle hls = testenv::hlsPatternTitle(QSize(320, 180), 10, 40, 2);
            QVERIFY(!hls.folder.isEmpty());
            testenv::serveHls(*m_server, firstPath.left(firstPath.lastIndexOf(QLatin1Char('/')) + 1), hls);
        } else {
            const QString clip = testenv::patternClip(QSize(320, 180), 40);
            QVERIFY(!clip.isEmpty());
            m_server->serveFile(firstPath, clip, "video/mp4");
        }
        QList<QPair<QString, QVariantMap>> opened;
        for (const char *name : {"/ruvikplayer", "/videoplay", "/shortplayer"}) {
            const QString route = QString::fromLatin1(name);
            m_nav->definePage(route, PageSpec{m_pageUrl, [&opened, route](const QVariantMap &arguments) -> QObject * {
                                                  opened.append({route, arguments});
                                                  return new QObject;
                                              }});
        }
        showWindow(true, lang, QSize(1920, 1080));
        auto *state = qobject_cast<TvDetailState *>(openTitle(title));
        QVERIFY(state);
        const int depth = m_nav->depth();
        const qsizetype loads = m_server->requestsFor(QStringLiteral("Movie/index")).size();
        // The preview has played a few seconds of the first episode.
        const auto previewAt = [state](qint64 ms) {
            return state->previewPlayer() && state->previewPlayer()->currentPosition() >= ms;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(previewAt(3000), "the preview plays the first episode", 60000);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));

        if (chosen >= 0) {
            // The guest walks to the paid tile (the row runs right to left in Uyghur) and
            // chooses it: the membership page's guard opens the sign-in page, where the scan
            // signs in the member.
            key(Qt::Key_Down);
            QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("episode0"));
            for (int i = 0; i < chosen; ++i) {
                key(lang == QLatin1String("ug") ? Qt::Key_Left : Qt::Key_Right);
                QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("episode%1").arg(i + 1));
            }
            activate();
            QTRY_COMPARE(m_controller->qisimIndex(), chosen);
            QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), depth, 30000);
            QVERIFY(opened.isEmpty());
            QCOMPARE(Utils::toInt(m_controller->get(QStringLiteral("userInfo")).toMap().value(QStringLiteral("id"))), 1001);
            QTRY_VERIFY2_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("Movie/index")).size() == loads + 1,
                                      "the title is loaded again for the member", 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading() && findItem(page(), QStringLiteral("detailScroll")), 30000);
            QVERIFY(!DetailState::needsMembership(state->detail(), chosen));
            // The reload starts the preview of the first episode again; the choice stays.
            QTRY_VERIFY2_WITH_TIMEOUT(previewAt(3000), "the preview plays the first episode again", 60000);
            QCOMPARE(m_controller->qisimIndex(), chosen);
            QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        }
        const qint64 previewSeconds = state->previewPlayer()->currentPosition() / 1000;
        activate();
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(vip.isEmpty());
        QCOMPARE(opened.first().first, player);
        // Where the player starts: the episode it was opened on, at the position it was given.
        const tvplay::TitleStart start = tvplay::titleStart(opened.first().second);
        if (chosen >= 0) {
            QCOMPARE(start.index, chosen);
            QVERIFY2(start.startSeconds == 0, qPrintable(QStringLiteral("episode %1 starts at %2 s")
                                                             .arg(chosen + 1).arg(start.startSeconds)));
        } else {
            QCOMPARE(start.index, 0);
            QVERIFY2(start.startSeconds >= previewSeconds && start.startSeconds >= 3,
                     qPrintable(QStringLiteral("starts at %1 s, the preview was at %2 s")
                                    .arg(start.startSeconds).arg(previewSeconds)));
        }
        m_nav->back();
        QTRY_COMPARE(m_nav->depth(), depth);
    }

    // The episode dialog hides the page under it: where the dialog draws nothing of its own
    // (under the two rows of a title of eleven episodes) it is one flat colour, whatever text
    // and pictures of the page lie beneath.
    void episodeDialogHidesThePage_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void episodeDialogHidesThePage() {
        QFETCH(bool, television);
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin(), 11)));
        showWindow(television);
        DetailState *state = openTitle(77);
        QVERIFY(state);
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("playButton"));
        QVERIFY(state->showEpisodeDialog());
        QTRY_COMPARE(focusedTile(*m_window), QStringLiteral("dialogEpisode0"));
        QQuickItem *dialog = m_nav->currentPage();
        QQuickItem *grid = findItem(dialog, QStringLiteral("dialogGrid"));
        QVERIFY(grid);
        const QPointF corner = grid->mapToScene(QPointF(0, 2 * grid->property("cellHeight").toReal() + 4));
        const QPointF end = dialog->mapToScene(QPointF(dialog->width(), dialog->height()));
        const QRect empty = QRectF(corner, QPointF(corner.x() + dialog->property("episodeWidth").toReal(), end.y() - 40))
                                .toAlignedRect();
        QVERIFY2(empty.height() > 40 && empty.width() > 200, qPrintable(QStringLiteral("%1x%2").arg(empty.width()).arg(empty.height())));
        const auto colours = [&] {
            const QImage shot = m_window->grabWindow().copy(empty);
            QSet<QRgb> seen;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    seen.insert(shot.pixel(x, y));
            return seen.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(colours(), 1, 10000);
    }

    // Texts of two scripts joined on the page keep each its own direction: in a right-to-left
    // line the category stands first (rightmost), then the region, then the year, whatever
    // their scripts.
    void mixedDirectionsStayInOrder() {
        QVariantMap data{{"id", 79},
                         {"title", QStringLiteral("三体 2")},
                         {"cate", QVariantMap{{"id", 1}, {"title", QStringLiteral("دراما")}, {"title_zh", QStringLiteral("剧情")}}},
                         {"rayun", QVariantMap{{"id", 2}, {"title", QStringLiteral("三体")}, {"title_zh", QStringLiteral("三体")}}},
                         {"yil", QVariantMap{{"id", 3}, {"title", QStringLiteral("2024")}, {"title_zh", QStringLiteral("2024")}}},
                         {"qisim", QVariantList{}}};
        m_server->script(QStringLiteral("Movie/index"),
                         testenv::reply(QJsonDocument::fromVariant(QVariantMap{{"code", 200}, {"data", data}}).toJson()));
        showWindow(false);
        DetailState *state = openTitle(79);
        QVERIFY(state);
        const QString info = state->infoText();
        QCOMPARE(textOf(QStringLiteral("infoText")), info);
        // Joined without isolates, "三体/2024" would run left to right as one piece and the year
        // would come before the region.
        const QList<qreal> xs = piecePositions(info, {QStringLiteral("دراما"), QStringLiteral("三体"), QStringLiteral("2024")});
        QVERIFY2(xs.at(0) > xs.at(1) && xs.at(1) > xs.at(2),
                 qPrintable(QStringLiteral("pieces at %1, %2, %3").arg(xs.at(0)).arg(xs.at(1)).arg(xs.at(2))));
        const QString category = state->dialogCategoryText();
        const QList<qreal> ds = piecePositions(category, {QStringLiteral("دراما"), QStringLiteral("三体")});
        QVERIFY(ds.at(0) > ds.at(1));
    }

    // A title the server does not know: the not-found text, in both variants.
    void unknownTitle_data() {
        QTest::addColumn<bool>("television");
        QTest::newRow("desktop") << false;
        QTest::newRow("television") << true;
    }

    void unknownTitle() {
        QFETCH(bool, television);
        showWindow(television);
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/detail"), {{"id", 999999}}));
        auto *state = qobject_cast<DetailState *>(m_nav->stateAt(1));
        QVERIFY(state);
        QVERIFY(item(QStringLiteral("spinner"))->property("active").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 20000);
        QTRY_VERIFY(item(QStringLiteral("notFound"))->property("active").toBool());
        QVERIFY(!item(QStringLiteral("detailScroll")));
        QQuickItem *notFound = item(QStringLiteral("notFound"));
        QCOMPARE(notFound->childItems().value(0)->property("text").toString(), QStringLiteral("مەلۇمات تېپىلمىدى"));
    }
};

QTEST_MAIN(DetailViewTest)
#include "tst_detailview.moc"
