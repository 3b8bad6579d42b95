// The search screen as a user sees it, in both languages and on both form factors, against the
// local HTTPS server: the desktop field keeps a usable width with its hint, the typed text and
// the caret inside its box and the icon at the start of the line; on television the typed
// text stands in a visible field; a search that finds nothing says so once, by its toast;
// Backspace takes a character away wherever the focus is, and Back leaves.
#include "ApiServer.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/LoadingService.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "pages/search/SearchState.h"
#include "platform/FocusHandle.h"
#include "platform/ScreenScaler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

namespace {

QByteArray emptyList() {
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", QJsonObject{{"list", QJsonArray()}}}})
        .toJson(QJsonDocument::Compact);
}

// item's bounds in scene coordinates.
QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The part of a Text or TextInput its glyphs cover, in scene coordinates.
QRectF drawnText(const QQuickItem *text) {
    const qreal width = text->property("contentWidth").toReal();
    const qreal height = text->property("contentHeight").toReal();
    const int align = text->property("effectiveHorizontalAlignment").toInt();
    qreal x = 0;
    if (align & Qt::AlignRight)
        x = text->width() - width;
    else if (align & Qt::AlignHCenter)
        x = (text->width() - width) / 2;
    return text->mapRectToScene(QRectF(x, (text->height() - height) / 2, width, height));
}

bool inside(const QRectF &inner, const QRectF &outer) { return outer.adjusted(-1, -1, 1, 1).contains(inner); }

}  // namespace

class SearchViewTest : public QObject, private PageFixture {
    Q_OBJECT

    QQuickItem *openSearch(QQuickWindow &window, const QString &lang, bool television) {
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        useLanguage(lang);
        if (!showPages(window, QSize(1920, 1080)) || !m_nav->push(QStringLiteral("/search"), {}))
            return nullptr;
        return m_nav->currentPage();
    }

    // The search page in window with its result grid made: its state, or null.
    SearchState *searchWithGrid(QQuickWindow &window, const QString &lang, bool television, QQuickItem **page) {
        *page = openSearch(window, lang, television);
        if (!*page || !QTest::qWaitFor([&] { return findItem(*page, QStringLiteral("resultGrid")) != nullptr; }, 20000))
            return nullptr;
        return qobject_cast<SearchState *>(m_nav->stateAt(m_nav->depth() - 1));
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() {
        initTest();
        qunsetenv("SARVEK_FORM_FACTOR");
        LoadingService::instance()->hide();
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    }
    void cleanup() {
        cleanupTest();
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanupTestCase() { cleanupSuite(); }

    // Desktop: the field has room; hint, typed text and caret are drawn inside its box; the
    // search icon stands at the start of the line (right in Uyghur, left in Chinese).
    void desktopField_data() { addLanguageRows(); }
    void desktopField() {
        QFETCH(QString, lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QQuickItem *page = openSearch(window, lang, false);
        QVERIFY(page);
        QQuickItem *field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = findItem(page, QStringLiteral("searchField"))), 20000);
        QQuickItem *box = field->parentItem();
        QQuickItem *hint = findItem(page, QStringLiteral("fieldHint"));
        QQuickItem *icon = findItem(page, QStringLiteral("searchIcon"));
        QVERIFY(hint && icon);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), 20000);

        QVERIFY2(field->width() > box->width() / 2, qPrintable(QStringLiteral("field width %1 of %2").arg(field->width()).arg(box->width())));
        QVERIFY(hint->isVisible());
        QVERIFY(hint->property("contentWidth").toReal() > 0);
        QVERIFY2(inside(drawnText(hint), sceneRect(box)), "the hint is drawn outside its field");
        const QRectF iconRect = sceneRect(icon);
        const QRectF fieldRect = sceneRect(field);
        if (lang == QLatin1String("ug"))
            QVERIFY2(iconRect.left() >= fieldRect.right() - 1, "the icon is not at the right (the start) in Uyghur");
        else
            QVERIFY2(iconRect.right() <= fieldRect.left() + 1, "the icon is not at the left (the start) in Chinese");
        QVERIFY(inside(iconRect, sceneRect(box)));

        for (const char c : QByteArrayLiteral("tengri"))
            QTest::keyClick(&window, c);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("tengri"));
        QVERIFY(!hint->isVisible());
        QVERIFY(field->property("cursorVisible").toBool());
        QVERIFY(field->property("contentWidth").toReal() > 0);
        const QRectF cursor = field->mapRectToScene(field->property("cursorRectangle").toRectF());
        QVERIFY2(inside(cursor, fieldRect), "the caret is outside the field");
        QVERIFY2(inside(drawnText(field), fieldRect), "the typed text is outside the field");
        auto *state = qobject_cast<SearchState *>(m_nav->stateAt(m_nav->depth() - 1));
        QCOMPARE(state->text(), QStringLiteral("tengri"));
    }

    // Television: the typed text stands in a visible field at the top of the keyboard.
    void televisionDisplay_data() { addLanguageRows(); }
    void televisionDisplay() {
        QFETCH(QString, lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QQuickItem *page = openSearch(window, lang, true);
        QVERIFY(page);
        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = findItem(page, QStringLiteral("displayBox"))), 20000);
        QQuickItem *display = findItem(page, QStringLiteral("display"));
        QVERIFY(display);
        auto *state = qobject_cast<SearchState *>(m_nav->stateAt(m_nav->depth() - 1));
        state->pressKey(8);   // the first consonant
        QTRY_COMPARE(display->property("text").toString(), state->text());
        QVERIFY(!state->text().isEmpty());
        QVERIFY(box->isVisible() && box->width() > 100 && box->height() > 20);
        // A field the eye can see: a fill or a frame that differs from nothing.
        QVERIFY(box->property("color").value<QColor>().alpha() > 0 || box->property("border").value<QObject *>());
        QVERIFY(display->property("contentWidth").toReal() > 0);
        QVERIFY2(inside(drawnText(display), sceneRect(box)), "the typed text is outside its field");
    }

    // A search without results says so once: by the toast, with nothing drawn in the results
    // area, in both languages and forms.
    void noResultsSaidOnce_data() { addLanguageAndFormRows(); }
    void noResultsSaidOnce() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        m_server->script(QStringLiteral("Index/sereachInfo"), testenv::reply(emptyList()));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QQuickItem *page = nullptr;
        SearchState *state = searchWithGrid(window, lang, television, &page);
        QVERIFY(state);
        QStringList toasts;
        int generation = LoadingService::instance()->generation();
        QObject listening;
        connect(LoadingService::instance(), &LoadingService::toastChanged, &listening, [&] {
            LoadingService *toast = LoadingService::instance();
            if (toast->isVisible() && toast->generation() != generation) {
                generation = toast->generation();
                toasts << toast->message();
            }
        });
        // Only this search's requests count: the earlier tests' pages may still retry theirs.
        const QByteArray sent = television ? QByteArrayLiteral("value=%D8%A8&") : QByteArrayLiteral("value=zzz&");
        const auto searches = [&] {
            int n = 0;
            for (const QByteArray &body : bodiesFor(QStringLiteral("Index/sereachInfo")))
                n += body.startsWith(sent) ? 1 : 0;
            return n;
        };
        if (television)
            state->pressKey(8);
        else
            state->fieldChanged(QStringLiteral("zzz"));
        QTRY_COMPARE_WITH_TIMEOUT(searches(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
        QTRY_COMPARE(toasts, QStringList{Translator::instance()->tr(QStringLiteral("munasiwatlikmazmunyok"))});
        // Nothing in the page says it a second time.
        const QString said = Translator::instance()->tr(QStringLiteral("munasiwatlikmazmunyok"));
        QList<QQuickItem *> items{page};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeLast();
            QVERIFY2(!(item->isVisible() && item->property("text").toString() == said),
                     qPrintable(QStringLiteral("said again by %1").arg(item->objectName())));
            items << item->childItems();
        }
        // The empty answer is the end: the empty grid, drawn and at rest, asks for no further page.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty() && testenv::animationsSettled(page), 30000);
        QCOMPARE(searches(), 1);
    }

    // Typing on to a text that finds nothing while the grid shows many results: the grid lets
    // go of its tiles without a warning (the suite fails on any), also when the window makes
    // tiles a piece at a time as the program's window does.
    void emptiedAfterManyResults_data() { addLanguageAndFormRows(); }
    void emptiedAfterManyResults() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QJsonArray titles;
        for (int id = 1; id <= 60; ++id)
            titles.append(QJsonObject{{"id", id}, {"title", QString::number(id)}, {"img", ""}});
        m_server->scriptSequence(QStringLiteral("Index/sereachInfo"),
                                 {testenv::reply(QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"list", titles}}}})
                                                     .toJson(QJsonDocument::Compact)),
                                  testenv::reply(emptyList())});
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QQuickItem *page = nullptr;
        SearchState *state = searchWithGrid(window, lang, television, &page);
        QVERIFY(state);
        // Objects asked for a piece at a time are made only when this test says so: the
        // program's window makes them between its frames.
        QQmlIncubationController pieceByPiece;
        m_engine->setIncubationController(&pieceByPiece);
        const auto restore = qScopeGuard([&] {
            while (pieceByPiece.incubatingObjectCount() > 0)
                pieceByPiece.incubateFor(100);
            m_engine->setIncubationController(nullptr);
        });
        if (television)
            state->pressKey(8);
        else
            state->fieldChanged(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("result0")), 20000);
        // A few frames: the grid has filled what it fills after its first one.
        for (int i = 0; i < 3; ++i) {
            QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
            window.update();
            QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(testenv::animationsSettled(page), 20000);
        if (television)
            state->pressKey(9);
        else
            state->fieldChanged(QStringLiteral("ab"));
        QTRY_VERIFY_WITH_TIMEOUT(state->results()->count() == 0 && !state->loading(), 20000);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 20000);
    }

    // Backspace takes the last character away wherever the focus is (the desktop field, the
    // on-screen keys, a result), and the page stays; Back (Escape) leaves it.
    void backspaceKey_data() { addLanguageAndFormRows(); }
    void backspaceKey() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        drawBackgrounds();
        // Every search finds three titles.
        QJsonArray titles;
        for (int id : {1201, 1202, 1203})
            titles.append(QJsonObject{{"id", id}, {"title", QString::number(id)},
                                      {"img", QStringLiteral("https://%1/posters/%2.png").arg(m_server->hostAndPort()).arg(id)}});
        m_server->script(QStringLiteral("Index/sereachInfo"),
                         testenv::reply(QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"list", titles}}}})
                                            .toJson(QJsonDocument::Compact)));
        // A page under the search, for Back to go to.
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QQuickItem *page = openSearch(window, lang, television);
        QVERIFY(page);
        auto *state = qobject_cast<SearchState *>(m_nav->stateAt(m_nav->depth() - 1));
        const int depth = m_nav->depth();
        QCOMPARE(depth, 2);
        QQuickItem *field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = findItem(page, QStringLiteral("searchField"))), 20000);
        if (television) {
            QQuickItem *key = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((key = findItem(page, QStringLiteral("key8"))), 20000);
            key->forceActiveFocus();
            state->pressKey(8);
            state->pressKey(9);
            state->pressKey(0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), 20000);
            for (const char c : QByteArrayLiteral("abc"))
                QTest::keyClick(&window, c);
        }
        const QString typed = state->text();
        QCOMPARE(typed.size(), 3);
        QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(state->text(), typed.left(2));
        QCOMPARE(m_nav->depth(), depth);
        // From a result tile: the text, and on the desktop the field with it, lose a character.
        QTRY_VERIFY_WITH_TIMEOUT(state->results()->count() > 0, 20000);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = findItem(page, QStringLiteral("result0"))), 20000);
        state->resultFocus()->requestFocus();
        QTRY_VERIFY(state->resultFocus()->hasFocus());
        QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(state->text(), typed.left(1));
        if (!television)
            QCOMPARE(field->property("text").toString(), typed.left(1));
        QTest::keyClick(&window, Qt::Key_Backspace);
        QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(state->text(), QString());
        QCOMPARE(m_nav->depth(), depth);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), depth - 1);
    }
};

QTEST_MAIN(SearchViewTest)
#include "tst_searchview.moc"
