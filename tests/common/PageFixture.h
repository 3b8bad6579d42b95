// Shared set-up for suites that open pages through the navigator against the local HTTPS
// server: a placeholder page, one server and global store for the suite, and a fresh
// preference file, QML engine and navigator for every test. A suite inherits it next to
// QObject and calls the four steps from its initTestCase, init, cleanup and cleanupTestCase.
#pragma once

#include "ApiServer.h"

#include "Utils/Controller.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"

#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QQuickItem;
class QQuickWindow;

class PageFixture {
protected:
    QTemporaryDir m_dir;
    QUrl m_pageUrl;   // an empty Item with routeArguments and pageState
    std::unique_ptr<apiserver::ApiServer> m_server;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Navigator> m_nav;

    // Isolates XDG, registers the QML types, writes the page and starts the server.
    void initSuite();
    // A new preference file, engine and navigator (with the real route table); the server's
    // scripts and requests cleared with its demo catalogue on; signed out; Uyghur.
    void initTest();
    void cleanupTest();
    void cleanupSuite();

    // A page whose state is a new State, pushed over whatever is open.
    template <typename State>
    State *openPage() {
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [](const QVariantMap &arguments) -> QObject * { return new State(arguments); }});
        return opened ? qobject_cast<State *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }

    // Ends the open pages while their window is still there, and lets its scene graph free
    // their textures: Qt 6.4's software scene graph frees the textures of pictures gone since
    // its last frame only when it syncs another one, not when the window goes. A test that
    // shows pages in a window of its own calls this before the window goes (a scope guard).
    void closePagesBefore(QQuickWindow &window);

    // Page backgrounds drawn as in the app: the blurred picture provider on the engine, and
    // the shared background naming a sample poster (it may still name one of another test).
    void drawBackgrounds();
    // The navigator's pages in window, a view of size filling it and holding the keys, the
    // screen scaler told the size; false when the window never became active.
    bool showPages(QQuickWindow &window, QSize size);

    // The bodies of the requests the server received for path, oldest first.
    QList<QByteArray> bodiesFor(const QString &path) const;
    // A placeholder page for each route, so that opening it can be seen.
    void buildRoutes(const QStringList &names);
    // A guest about to sign in on the page "/vip" opens: "/vip" adds its name to vipOpened each
    // time it opens (its guard still sends a guest to the real sign-in page, "/login"), and the
    // scan is answered at once for the demo member 1001. Returns the record of the title id as
    // the catalogue serves it to a guest (empty when none came).
    QVariantMap guestBeforeMemberSignIn(int titleId, QStringList &vipOpened);

    // The first item under root (root included) with the given objectName.
    static QQuickItem *findItem(QQuickItem *root, const QString &name);
    // The delegate a ListView (or other item view) shows for index, once it has brought that
    // index into view; null if none came. Views make only the delegates that fit.
    static QQuickItem *itemInView(QQuickItem *view, int index);
    // Whether no picture under root is still on its way.
    static bool picturesSettled(QQuickItem *root);
    // Whether every API request sent has had its reply handled.
    static bool repliesHandled();
    // A test's table of the two interface languages, as the column "lang".
    static void addLanguageRows();
    // The two languages on a desktop and on a television, as the columns "lang" and "television".
    static void addLanguageAndFormRows();
    // The two languages with the television players' speed labels for 1.0 and 1.5, as the
    // columns "lang", "normal" and "fast".
    static void addSpeedLabelRows();
    // The interface in lang, stored as the user's choice as the app stores it.
    static void useLanguage(const QString &lang);
};
