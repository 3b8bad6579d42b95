// The content row: what each kind shows in each form (cells, the "more" tile, heading),
// its badges, what a selection opens, what a focused tile does; then the drawn row: the
// cells made, badges shown, the first tile's handle, Enter opening a page, cells made only
// near the visible part of a scroll view.
#include "FocusScene.h"
#include "TestEnv.h"
#include "Utils/BgImageManager.h"
#include "Utils/Helpers.h"
#include "Utils/ObservableValue.h"
#include "Utils/Translator.h"
#include "components/CachedPicture.h"
#include "components/CustomFocusWidget.h"
#include "components/PagedCarousel.h"
#include "components/Klist.h"
#include "components/RecordListModel.h"
#include "platform/FocusHandle.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/PictureImageProvider.h"
#include "Utils/Routes.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using focusscene::Scene;

namespace {

// The two locale codes the tests switch between. init sets kUg before every test, and the badge
// and caption checks pass both codes explicitly instead of reading the translator.
const QString kUg = QStringLiteral("ug");
const QString kZh = QStringLiteral("zh");

// Builds count entries whose ids start at 1000, so cell i of a row set up from them opens id 1000
// + i (cell 2 gives 1002). The index also appears in the picture address (/p/2.png) and in both
// titles. The picture sits under pictureKey, so each kind can be given the field it reads.
QVariantList entries(int count, const QString &pictureKey = QStringLiteral("img"))
{
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        list << QVariantMap{{QStringLiteral("id"), 1000 + i},
                            {pictureKey, QStringLiteral("https://127.0.0.1:9/p/%1.png").arg(i)},
                            {QStringLiteral("title"), QStringLiteral("كىنو %1").arg(i)},
                            {QStringLiteral("title_zh"), QStringLiteral("电影 %1").arg(i)}};
    }
    return list;
}

// Gives the entry field that holds the picture for a kind, matching picturesByKind_data. toplam,
// qolpan and qolpan2 give image, and remin gives cover. Every other kind, including movie, kiska,
// sanat and the upper-case Movie, gives img.
QString pictureKeyOf(const QString &kind)
{
    if (kind == QLatin1String("toplam") || kind == QLatin1String("qolpan") || kind == QLatin1String("qolpan2"))
        return QStringLiteral("image");
    return kind == QLatin1String("remin") ? QStringLiteral("cover") : QStringLiteral("img");
}

// Tests fill this positionally, as {kind, boxForm, ismore, count, columns, centertitle, title}, so
// reordering the fields silently changes what every brace list means.
struct RowSetUp {
    QString kind;
    bool boxForm = false;
    bool ismore = false;
    int count = 0;
    int columns = 5;
    bool centertitle = false;
    // The default title is not empty, so rows set up without a title still get a heading;
    // headingText shows that an empty title turns the heading into None.
    QString title = QStringLiteral("toplam");
};

// Applies every field, not only the ones a test names. A second setUp on the same KlistState, as
// in headingText and the focus test, therefore also clears an earlier setBoxForm(true).
void setUp(KlistState &row, const RowSetUp &s)
{
    row.setKind(s.kind);
    row.setBoxForm(s.boxForm);
    row.setIsmore(s.ismore);
    row.setColumns(s.columns);
    row.setCentertitle(s.centertitle);
    row.setTitle(s.title);
    // The entries are built with the picture key of the row's own kind; a count of 0 gives an
    // empty list.
    row.setItems(entries(s.count, pictureKeyOf(s.kind)));
}

// Collects from and all its visual descendants depth-first, from first. It follows childItems, not
// QObject children, so it finds exactly what the scene graph holds under the window's content
// item.
QList<QQuickItem *> visualTree(QQuickItem *from)
{
    QList<QQuickItem *> list{from};
    for (QQuickItem *child : from->childItems())
        list += visualTree(child);
    return list;
}

// A page that only declares routeArguments. initTestCase writes it to Page.qml, and tests register
// it for /detail so that a selection has something to push.
const char *kPageQml = "import QtQuick\nItem { property var routeArguments }\n";

}  // namespace

class TestKlist : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A file URL into m_dir; it is valid only while the temporary directory, owned by the same
    // test object, still exists.
    QUrl m_pageUrl;

private slots:
    void initTestCase()
    {
        testenv::isolateXdg();
        focusscene::setUpOnce();
        // The icon fonts are loaded once, before any scene draws tiles or badges.
        IconFonts::load();
        QFile page(m_dir.filePath(QStringLiteral("Page.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(kPageQml);
        page.close();
        // Every test that defines a page reuses this URL rather than writing its own file.
        m_pageUrl = QUrl::fromLocalFile(page.fileName());
    }

    // Resets the shared state that tests change, so each one starts from the same warnings list,
    // locale, carousel index and form factor.
    void init()
    {
        focusscene::warnings().clear();
        Translator::instance()->setLocale(kUg);
        // homesannatbg is shared by every KlistState and Klist; carouselOpensTheCurrentSlide and
        // carouselRow leave other values in it.
        Utils::homesannatbg()->setValue(0);
        // routes sets SARVEK_FORM_FACTOR to tv for one row; without this, every later test would
        // see the television form.
        qunsetenv("SARVEK_FORM_FACTOR");
    }

    // kind x form x "ismore" x entries: what the row shows.
    void shape_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("boxForm");
        QTest::addColumn<bool>("ismore");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("centertitle");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("heading");
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("moreTile");
        QTest::addColumn<bool>("moreButton");

        using H = KlistState::Heading;
        using G = KlistState::Grid;
        using M = KlistState::MoreTile;
        // The data columns hold plain ints, so the enums are turned into ints here and compared
        // the same way in shape.
        const int none = int(H::None), row = int(H::Row), centred = int(H::Centred);
        const int nothing = int(G::Nothing), posters = int(G::Posters), carousel = int(G::Carousel);
        const int noMore = int(M::NoMoreTile);
        // kind, box, ismore, n, centred | shown, heading, grid, cells, more tile, more button
        QTest::newRow("movie 13 +more") << "movie" << false << true << 13 << false << true << row << posters << 14 << int(M::Plain) << true;
        QTest::newRow("movie 14 +more") << "movie" << false << true << 14 << false << true << row << posters << 14 << noMore << true;
        QTest::newRow("movie 13") << "movie" << false << false << 13 << false << true << row << posters << 13 << noMore << false;
        QTest::newRow("movie centred") << "movie" << false << false << 7 << true << true << centred << posters << 7 << noMore << false;
        QTest::newRow("movie empty") << "movie" << false << true << 0 << false << false << none << nothing << 0 << noMore << false;
        // kiska tops out at 10 cells in the same way: 9 plus a tile, or 10 with none.
        QTest::newRow("kiska 9 +more") << "kiska" << false << true << 9 << false << true << row << posters << 10 << int(M::Plain) << true;
        QTest::newRow("kiska 10 +more") << "kiska" << false << true << 10 << false << true << row << posters << 10 << noMore << true;
        // toplam never gets a more tile, even with ismore set, but still shows the more button.
        QTest::newRow("toplam 7 +more") << "toplam" << false << true << 7 << false << true << row << posters << 7 << noMore << true;
        // qolpan adds a Circle tile at both 7 and 8 entries (8 and 9 cells). These rows show no
        // cap at 14 like the movie rows have.
        QTest::newRow("qolpan 7 +more") << "qolpan" << false << true << 7 << false << true << row << posters << 8 << int(M::Circle) << true;
        QTest::newRow("qolpan 8 +more") << "qolpan" << false << true << 8 << false << true << row << posters << 9 << int(M::Circle) << true;
        QTest::newRow("qolpan 7") << "qolpan" << false << false << 7 << false << true << row << posters << 7 << noMore << false;
        QTest::newRow("qolpan2 5 +more") << "qolpan2" << false << true << 5 << false << true << row << posters << 6 << int(M::Curved) << true;
        QTest::newRow("remin 4") << "remin" << false << true << 4 << false << true << row << posters << 4 << noMore << true;
        // The carousel kind makes no grid cells at all; its slides come from the strip.
        QTest::newRow("sanat 5") << "sanat" << false << true << 5 << false << true << row << carousel << 0 << noMore << true;
        // Kinds are matched case-sensitively: Movie shows a heading and more button but no grid.
        QTest::newRow("Movie (other case)") << "Movie" << false << true << 5 << false << true << row << nothing << 0 << noMore << true;
        // The box form caps movie rows at 10 cells instead of 14.
        QTest::newRow("box movie 9 +more") << "movie" << true << true << 9 << false << true << row << posters << 10 << int(M::Plain) << true;
        QTest::newRow("box movie 10 +more") << "movie" << true << true << 10 << false << true << row << posters << 10 << noMore << true;
        QTest::newRow("box movie 7 centred") << "movie" << true << false << 7 << true << true << centred << posters << 7 << noMore << false;
        // In the box form, kiska and empty rows are not shown at all.
        QTest::newRow("box kiska") << "kiska" << true << true << 9 << false << false << none << nothing << 0 << noMore << false;
        QTest::newRow("box movie empty") << "movie" << true << false << 0 << true << false << none << nothing << 0 << noMore << false;
        // Here centertitle is set, yet the heading stays Row.
        QTest::newRow("box toplam +more") << "toplam" << true << true << 4 << true << true << row << posters << 4 << noMore << true;
        QTest::newRow("box qolpan 5 +more") << "qolpan" << true << true << 5 << false << true << row << posters << 6 << int(M::Circle) << true;
        // qolpan2's tile is Curved in the row form but Picture in the box form.
        QTest::newRow("box qolpan2 5 +more") << "qolpan2" << true << true << 5 << false << true << row << posters << 6 << int(M::Picture) << true;
        // Here centertitle is false, yet the heading is still Centred.
        QTest::newRow("box remin not centred") << "remin" << true << false << 4 << false << true << centred << posters << 4 << noMore << false;
        QTest::newRow("box sanat") << "sanat" << true << false << 3 << false << true << row << carousel << 0 << noMore << false;
    }
    void shape()
    {
        QFETCH(QString, kind);
        QFETCH(bool, boxForm);
        QFETCH(bool, ismore);
        QFETCH(int, count);
        QFETCH(bool, centertitle);
        KlistState row;
        // The grid's model, checked through every change that setting up the row makes.
        QAbstractItemModelTester tester(row.cellModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        setUp(row, {kind, boxForm, ismore, count, 5, centertitle});
        QTEST(row.shown(), "shown");
        QTEST(int(row.heading()), "heading");
        QTEST(int(row.grid()), "grid");
        QTEST(row.cellCount(), "cells");
        QTEST(int(row.moreTile()), "moreTile");
        QTEST(row.moreButton(), "moreButton");
        // Every cell at or past count is a more cell. In "movie 13 +more" only cell 13 is one, and
        // with no tile no cell is.
        QCOMPARE(row.cells().size(), row.cellCount());
        for (int cell = 0; cell < row.cellCount(); ++cell)
            QCOMPARE(row.isMoreCell(cell), cell >= count);
        RecordListModel *cells = row.cellModel();
        QCOMPARE(cells->rowCount(), row.cellCount());
        // Roles are looked up by name, so the model must expose more, picture, vip and entry under
        // exactly those names for the accessors and the model to be compared.
        const QHash<int, QByteArray> roles = cells->roleNames();
        for (int cell = 0; cell < row.cellCount(); ++cell) {
            const QModelIndex index = cells->index(cell, 0);
            QCOMPARE(cells->data(index, roles.key("more")).toBool(), row.isMoreCell(cell));
            QCOMPARE(cells->data(index, roles.key("picture")).toString(), row.picture(cell));
            QCOMPARE(cells->data(index, roles.key("vip")).toBool(), row.vipBadge(cell));
            QCOMPARE(cells->data(index, roles.key("entry")).toMap(), row.item(cell));
        }
    }

    void headingText()
    {
        KlistState row;
        setUp(row, {QStringLiteral("movie"), false, false, 3, 5, false, QStringLiteral("fenlei")});
        // The title is a translation key, and the heading follows the translator's locale; a key
        // with no translation is shown as it stands.
        QCOMPARE(row.headingText(), QStringLiteral("تۈرلەر"));
        Translator::instance()->setLocale(kZh);
        QCOMPARE(row.headingText(), QStringLiteral("分类"));
        row.setTitle(QStringLiteral("no such key"));
        QCOMPARE(row.headingText(), QStringLiteral("no such key"));
        // The box form's programme row shows its title as given, even a key.
        setUp(row, {QStringLiteral("remin"), true, false, 3, 5, false, QStringLiteral("fenlei")});
        QCOMPARE(row.headingText(), QStringLiteral("fenlei"));
        row.setTitle(QString());
        QCOMPARE(int(row.heading()), int(KlistState::Heading::None));
    }

    void programmeRowsHaveFourColumns()
    {
        KlistState row;
        // remin uses 4 columns whatever columns says (7 here), while movie keeps the 7 it was
        // given.
        setUp(row, {QStringLiteral("remin"), false, false, 6, 7});
        QCOMPARE(row.gridColumns(), 4);
        setUp(row, {QStringLiteral("movie"), false, false, 6, 7});
        QCOMPARE(row.gridColumns(), 7);
    }

    void badges_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<bool>("vip");
        QTest::addColumn<QString>("episodesUg");
        QTest::addColumn<QString>("episodesZh");
        // The vip badge appears for 3 as a number, as text and as 3.0. It does not appear for 0,
        // for no pul, for letters, or for text "1.5".
        QTest::newRow("price 3") << QVariantMap{{"pul", 3}} << true << QString() << QString();
        QTest::newRow("price \"3\"") << QVariantMap{{"pul", "3"}} << true << QString() << QString();
        QTest::newRow("price 3.0") << QVariantMap{{"pul", 3.0}} << true << QString() << QString();
        QTest::newRow("price 0") << QVariantMap{{"pul", 0}} << false << QString() << QString();
        QTest::newRow("no price") << QVariantMap{} << false << QString() << QString();
        QTest::newRow("price letters") << QVariantMap{{"pul", "abc"}} << false << QString() << QString();
        QTest::newRow("price 1.5") << QVariantMap{{"pul", "1.5"}} << false << QString() << QString();
        // The episode badge reads qisim_count before total and still shows a count of 0. In the
        // last row it gives 12, not 20.
        QTest::newRow("total 20") << QVariantMap{{"total", 20}} << false << QStringLiteral("20 قىسىم") << QStringLiteral("20 集全");
        QTest::newRow("count 0") << QVariantMap{{"qisim_count", 0}} << false << QStringLiteral("0 قىسىم") << QStringLiteral("0 集全");
        QTest::newRow("count before total") << QVariantMap{{"qisim_count", "12"}, {"total", 20}} << false
                                            << QStringLiteral("12 قىسىم") << QStringLiteral("12 集全");
    }
    void badges()
    {
        QFETCH(QVariantMap, extra);
        QVariantMap entry = entries(1).first().toMap();
        // Entries from extra replace any field of the same name in the generated entry.
        entry.insert(extra);
        KlistState row;
        row.setKind(QStringLiteral("movie"));
        row.setItems({entry});
        QTEST(row.vipBadge(0), "vip");
        QTEST(row.episodeBadge(0, kUg), "episodesUg");
        QTEST(row.episodeBadge(0, kZh), "episodesZh");
        // Only the row form's film posters carry badges.
        row.setBoxForm(true);
        QVERIFY(!row.vipBadge(0));
        QVERIFY(row.episodeBadge(0, kUg).isEmpty());
        row.setBoxForm(false);
        row.setKind(QStringLiteral("kiska"));
        QVERIFY(!row.vipBadge(0));
        QVERIFY(row.episodeBadge(0, kUg).isEmpty());
    }

    void captionsFollowTheLocale()
    {
        KlistState row;
        setUp(row, {QStringLiteral("movie"), false, false, 2});
        // Captions read title for ug and title_zh for zh. An entry without title_zh gives an empty
        // zh caption rather than the ug title.
        QCOMPARE(row.caption(1, kUg), QStringLiteral("كىنو 1"));
        QCOMPARE(row.caption(1, kZh), QStringLiteral("电影 1"));
        row.setItems({QVariantMap{{"id", 1}, {"img", "x"}}});
        QCOMPARE(row.caption(0, kZh), QString());
    }

    void picturesByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::newRow("movie") << "movie" << "img";
        QTest::newRow("kiska") << "kiska" << "img";
        QTest::newRow("toplam") << "toplam" << "image";
        QTest::newRow("qolpan") << "qolpan" << "image";
        QTest::newRow("qolpan2") << "qolpan2" << "image";
        QTest::newRow("remin") << "remin" << "cover";
    }
    void picturesByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        KlistState row;
        row.setKind(kind);
        // The second entry holds a number under the picture key, which gives an empty address
        // instead of the number as text.
        row.setItems({QVariantMap{{key, "https://x/a.png"}}, QVariantMap{{key, 42}}});
        QCOMPARE(row.picture(0), QStringLiteral("https://x/a.png"));
        QCOMPARE(row.picture(1), QString());   // not a text: the error view
    }

    // What a selected cell opens.
    void routes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("boxForm");
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        // Cell i opens id 1000 + i. toplam, qolpan and qolpan2 also pass their kind as type.
        // kiska's route depends on SARVEK_FORM_FACTOR. remin and cell 5 of a five-entry row with
        // ismore (the more tile) have no route.
        QTest::newRow("movie") << "movie" << false << "" << 2 << "/detail" << QVariantMap{{"id", 1002}};
        QTest::newRow("box movie") << "movie" << true << "" << 0 << "/detail" << QVariantMap{{"id", 1000}};
        QTest::newRow("kiska desktop") << "kiska" << false << "" << 1 << "/windowsshortplayer" << QVariantMap{{"id", 1001}};
        QTest::newRow("kiska television") << "kiska" << false << "tv" << 1 << "/shortplayer" << QVariantMap{{"id", 1001}};
        QTest::newRow("toplam") << "toplam" << false << "" << 3 << "/qolpantoplamitem" << QVariantMap{{"id", 1003}, {"type", "toplam"}};
        QTest::newRow("qolpan") << "qolpan" << false << "" << 0 << "/qolpantoplamitem" << QVariantMap{{"id", 1000}, {"type", "qolpan"}};
        QTest::newRow("box qolpan2") << "qolpan2" << true << "" << 4 << "/qolpantoplamitem" << QVariantMap{{"id", 1004}, {"type", "qolpan2"}};
        QTest::newRow("remin") << "remin" << false << "" << 1 << "" << QVariantMap{};
        QTest::newRow("the more cell") << "movie" << false << "" << 5 << "" << QVariantMap{};
    }
    void routes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, boxForm);
        QFETCH(QString, formFactor);
        QFETCH(int, cell);
        // The variable is set before the row is made and route is read; init clears it for the
        // next row.
        if (!formFactor.isEmpty())
            qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        KlistState row;
        setUp(row, {kind, boxForm, true, 5});
        const QVariantMap route = row.route(cell);
        QTEST(route.value(QStringLiteral("name")).toString(), "route");
        QTEST(route.value(QStringLiteral("arguments")).toMap(), "arguments");
    }

    void carouselOpensTheCurrentSlide()
    {
        KlistState row;
        setUp(row, {QStringLiteral("sanat"), false, false, 5});
        // sanatIndex and route(0) follow the shared value: 3 opens the fourth entry, id 1003.
        Utils::homesannatbg()->setValue(3);
        QCOMPARE(row.sanatIndex(), 3);
        QCOMPARE(row.route(0).value(QStringLiteral("arguments")).toMap(), (QVariantMap{{"id", 1003}}));
        // An index left by a longer row starts again at the first entry.
        Utils::homesannatbg()->setValue(9);
        // With 5 entries, a stored 9 is out of range and reads as 0, so route(0) opens id 1000.
        QCOMPARE(row.sanatIndex(), 0);
        QCOMPARE(row.route(0).value(QStringLiteral("arguments")).toMap(), (QVariantMap{{"id", 1000}}));
        row.setSanatIndex(4);
        QCOMPARE(Utils::homesannatbg()->value().toInt(), 4);
        // setSanatIndex writes through to the shared value only for indexes inside the list; 7
        // leaves it at 4.
        row.setSanatIndex(7);   // outside the list: ignored
        QCOMPARE(Utils::homesannatbg()->value().toInt(), 4);
    }

    // Selections go through the navigator; a "more" cell asks the owner for the full list.
    void selectionOpensThePage()
    {
        QQmlEngine engine;
        Navigator navigator(&engine);
        navigator.setRoutes(Routes::routes());
        navigator.definePage(QStringLiteral("/detail"), PageSpec{m_pageUrl, {}});
        KlistState row;
        setUp(row, {QStringLiteral("movie"), false, true, 5});
        QSignalSpy more(&row, &KlistState::morepages);

        // A film cell pushes /detail with its id as the route arguments, and emits nothing on
        // morepages.
        QVERIFY(row.select(3, navigator));
        QCOMPARE(navigator.currentRouteName(), QStringLiteral("/detail"));
        QCOMPARE(navigator.currentRoute()->arguments, (QVariantMap{{"id", 1003}}));
        QCOMPARE(more.count(), 0);

        // Cell 5 is the more tile. Selecting it returns true and emits morepages once, but pushes
        // nothing, so the depth stays as the first selection left it.
        QVERIFY(row.select(5, navigator));
        QCOMPARE(more.count(), 1);
        QCOMPARE(navigator.depth(), 1);

        // A route without its page opens nothing.
        navigator.definePage(QStringLiteral("/qolpantoplamitem"), PageSpec{});
        setUp(row, {QStringLiteral("toplam"), false, false, 3});
        QVERIFY(!row.select(0, navigator));
        QCOMPARE(navigator.depth(), 1);
    }

    void focusSetsTheBackgroundInTheRowFormOnly()
    {
        KlistState row;
        setUp(row, {QStringLiteral("qolpan"), false, true, 3});
        QSignalSpy focused(&row, &KlistState::itemFocus);
        // In the row form, focusing an entry tile sets the shared background to that entry's
        // picture and emits itemFocus with the whole entry (id 1002 for tile 2).
        row.focusTile(2);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://127.0.0.1:9/p/2.png"));
        QCOMPARE(focused.count(), 1);
        QCOMPARE(focused.first().first().toMap().value("id").toInt(), 1002);
        row.focusTile(2);
        QCOMPARE(focused.count(), 2);   // every focus runs it

        // With 3 entries, index 3 is the more tile; focusing it neither emits nor changes the
        // background.
        row.focusTile(3);   // the "more" tile
        QCOMPARE(focused.count(), 2);

        // The background is set to a known address first, so the next check can see that the box
        // form leaves it alone.
        BgImageManager::instance()->updateBgImage(QStringLiteral("https://127.0.0.1:9/else.png"));
        row.setBoxForm(true);
        row.focusTile(1);
        QCOMPARE(focused.count(), 2);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://127.0.0.1:9/else.png"));

        // The pointer over a compilation tells the owner and leaves the background.
        setUp(row, {QStringLiteral("toplam"), false, false, 3});
        // Hovering emits itemFocus for toplam but not for qolpan, and neither kind changes the
        // background.
        row.hoverTile(1);
        QCOMPARE(focused.count(), 3);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://127.0.0.1:9/else.png"));
        setUp(row, {QStringLiteral("qolpan"), false, false, 3});
        row.hoverTile(1);
        QCOMPARE(focused.count(), 3);
    }

    // The drawn row: a cell per entry plus the "more" tile, badges where the entries ask for
    // them, the owner's handle on the first tile only, Enter opening the title.
    void drawnRow()
    {
        // Three entries with ismore set make cells 0 to 3, the last being the more tile. Only the
        // first entry has a usable pul, and the first two carry an episode count, so one vip badge
        // and two episode badges are expected.
        Scene scene(R"(
Item {
    width: 1280; height: 900
    property alias row: row
    FocusHandle { id: first; objectName: "first" }
    Klist {
        id: row
        width: parent.width
        kind: "movie"; columns: 7; ismore: true; title: "zuixindianying"
        firstItemFocusNode: first
        items: [
            { id: 1, img: "https:\/\/127.0.0.1:9/first.png", title: "a", title_zh: "甲", pul: 3, qisim_count: 12 },
            { id: 2, img: "", title: "b", title_zh: "乙", pul: "abc", total: 20 },
            { id: 3, img: "", title: "c", title_zh: "丙" }
        ]
    }
})", QSize(1280, 900));
        QVERIFY(scene.ready);
        QQmlEngine *engine = qmlEngine(scene.root.get());
        engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        Navigator *navigator = Navigator::forEngine(engine);
        navigator->setRoutes(Routes::routes());
        navigator->definePage(QStringLiteral("/detail"), PageSpec{m_pageUrl, {}});

        QCOMPARE(scene.item("cell3") != nullptr, true);
        QVERIFY(!scene.item("cell4"));
        QVERIFY(scene.item("moreTile"));
        // Deferred deletions are run first, so items already scheduled for deletion are not
        // counted in the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int vip = 0, episodes = 0, tiles = 0;
        for (QQuickItem *item : visualTree(scene.window.contentItem())) {
            if (item->objectName() == QLatin1String("vipBadge") && item->isVisible())
                ++vip;
            if (item->objectName() == QLatin1String("episodeBadge") && item->isVisible())
                ++episodes;
            if (item->objectName() == QLatin1String("tile"))
                ++tiles;
        }
        QCOMPARE(vip, 1);
        QCOMPARE(episodes, 2);
        // Only entry cells hold an item named tile; the more tile is not counted.
        QCOMPARE(tiles, 3);

        auto *first = scene.root->findChild<FocusHandle *>(QStringLiteral("first"));
        // firstItemFocusNode attaches the scene's FocusHandle to the first entry's focusable tile,
        // which must sit inside cell0.
        QVERIFY(first && first->isAttached());
        auto *firstTile = qobject_cast<CustomFocusWidget *>(first->item());
        QVERIFY(firstTile);
        QVERIFY(scene.item("cell0")->isAncestorOf(firstTile));

        QVERIFY(first->requestFocus());
        QTRY_VERIFY(first->hasFocus());
        // Focusing the first tile through the handle sets the background, because the row is in
        // row form.
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://127.0.0.1:9/first.png"));
        QTest::keyClick(&scene.window, Qt::Key_Return);
        // Return on the focused tile opens /detail with the first entry's id, 1.
        QCOMPARE(navigator->currentRouteName(), QStringLiteral("/detail"));
        QCOMPARE(navigator->currentRoute()->arguments, (QVariantMap{{"id", 1}}));
        // A QML warning from any step, such as a failed binding, fails the test here.
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }

    void carouselState()
    {
        PagedCarouselController controller;
        PagedCarouselState strip;
        QSignalSpy steps(&strip, &PagedCarouselState::stepRequested);
        strip.setController(&controller);
        // Automatic advance needs a count above one and a delay; with 5 slides and 3000 ms the
        // strip advances.
        strip.setCount(5);
        strip.setAutoplayDelay(3000);
        QVERIFY(strip.advancing());
        // The controller's next and previous reach the strip as steps of +1 and -1, in the order
        // they were called.
        controller.next();
        controller.previous();
        QCOMPARE(steps.count(), 2);
        QCOMPARE(steps.at(0).first().toInt(), 1);
        QCOMPARE(steps.at(1).first().toInt(), -1);
        strip.setPaused(true);   // a drag holds the automatic advance
        QVERIFY(!strip.advancing());
        strip.setPaused(false);
        QVERIFY(strip.advancing());
        // The index wraps modulo the count: 7 with 5 slides gives 2. stepped wraps both ways, so 0
        // - 1 gives 4 and 4 + 1 gives 0.
        strip.setCurrentIndex(7);
        QCOMPARE(strip.currentIndex(), 2);
        QCOMPARE(PagedCarouselState::stepped(0, -1, 5), 4);
        QCOMPARE(PagedCarouselState::stepped(4, 1, 5), 0);
        // With one slide the strip stops advancing, resets to index 0, and ignores the controller:
        // the step count stays at 2.
        strip.setCount(1);   // one slide: nothing to advance
        QVERIFY(!strip.advancing());
        QCOMPARE(strip.currentIndex(), 0);
        controller.next();
        QCOMPARE(steps.count(), 2);
    }

    // The carousel kind: the large picture shows the strip's slide, whose thumbnail and dot
    // are marked; Left on the large picture moves the strip on by one.
    void carouselRow()
    {
        // The shared index is set before the scene is made, so the strip must open on slide 3
        // rather than scroll there from 0.
        Utils::homesannatbg()->setValue(3);
        QVariantList list;
        for (int i = 0; i < 5; ++i)
            list << QVariantMap{{"id", 700 + i}, {"img", QStringLiteral("qrc:/assets/images/more.svg")}};
        Scene scene(R"(
Item {
    width: 1280; height: 720
    FocusHandle { id: first; objectName: "first" }
    Klist { width: parent.width; kind: "sanat"; items: sampleItems; firstItemFocusNode: first }
})", QSize(1280, 720), {{QStringLiteral("sampleItems"), list}});
        QVERIFY(scene.ready);
        QQuickItem *strip = scene.item(QStringLiteral("strip"));
        QVERIFY(strip);
        QTRY_COMPARE(strip->property("currentIndex").toInt(), 3);
        QQuickItem *activeDot = scene.item(QStringLiteral("pagination_3"));
        QVERIFY(activeDot);
        // The active pagination dot is drawn wider than the others; that is how the current slide
        // is marked.
        QVERIFY(activeDot->width() > scene.item(QStringLiteral("pagination_2"))->width());

        auto *first = scene.root->findChild<FocusHandle *>(QStringLiteral("first"));
        QVERIFY(first && first->requestFocus());
        QTRY_VERIFY(first->hasFocus());
        // Left on the large picture moves the strip and the shared index from 3 to 4, and Right
        // moves them back; focus stays on the large picture throughout.
        QTest::keyClick(&scene.window, Qt::Key_Left);
        QTRY_COMPARE(Utils::homesannatbg()->value().toInt(), 4);
        QTRY_COMPARE(strip->property("currentIndex").toInt(), 4);
        QTest::keyClick(&scene.window, Qt::Key_Right);
        QTRY_COMPARE(Utils::homesannatbg()->value().toInt(), 3);
        QCOMPARE(scene.focusedName(), QStringLiteral("largePicture"));
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }

    void pictureFits_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");
        using F = CachedPicture::Fit;
        // A 200×100 picture is placed in a 100×100 box. Cover crops the source to its centre
        // square (x 50). Contain and a large ScaleDown show the whole picture as 100×50 at y 25,
        // and Fill stretches it.
        const QSizeF wide(200, 100);
        QTest::newRow("cover") << int(F::Cover) << wide << QRectF(50, 0, 100, 100) << QRectF(0, 0, 100, 100);
        QTest::newRow("contain") << int(F::Contain) << wide << QRectF(0, 0, 200, 100) << QRectF(0, 25, 100, 50);
        QTest::newRow("fill") << int(F::Fill) << wide << QRectF(0, 0, 200, 100) << QRectF(0, 0, 100, 100);
        QTest::newRow("scale down, large") << int(F::ScaleDown) << wide << QRectF(0, 0, 200, 100) << QRectF(0, 25, 100, 50);
        // ScaleDown keeps a smaller picture at its own size and centres it: (100 - 40) / 2 = 30
        // and (100 - 20) / 2 = 40.
        QTest::newRow("scale down, small") << int(F::ScaleDown) << QSizeF(40, 20) << QRectF(0, 0, 40, 20) << QRectF(30, 40, 40, 20);
    }
    void pictureFits()
    {
        QFETCH(int, fit);
        QFETCH(QSizeF, picture);
        QRectF source, target;
        CachedPicture::place(picture, QSizeF(100, 100), CachedPicture::Fit(fit), &source, &target);
        QTEST(source, "source");
        QTEST(target, "target");
    }

    // A picture shows the placeholder until it is there, then itself; one that cannot be had
    // shows the error view.
    void cachedImageStates()
    {
        Scene scene(R"(
Row {
    width: 400; height: 200
    CachedImage { objectName: "good"; imageWidth: 100; imageHeight: 140; address: "qrc:/assets/images/avatar.svg" }
    CachedImage { objectName: "bad"; imageWidth: 100; imageHeight: 140; address: "ftp:\/\/x/y.png"
                  errorWidget: Component { ErrorIcon {} } }
    CachedImage { objectName: "missing"; imageWidth: 100; imageHeight: 140; address: "" }
    CachedImage { objectName: "hidden"; visible: false; imageWidth: 100; imageHeight: 140
                  address: "qrc:/assets/images/avatar.svg" }
})");
        QVERIFY(scene.ready);
        auto status = [&](const char *name) { return scene.item(QString::fromLatin1(name))->property("status").toInt(); };
        QTRY_COMPARE(status("good"), int(CachedPicture::Status::Ready));
        // An ftp address and an empty address both end in Error rather than staying on the
        // placeholder.
        QCOMPARE(status("bad"), int(CachedPicture::Status::Error));
        QCOMPARE(status("missing"), int(CachedPicture::Status::Error));
        // A hidden picture is not loaded, and says it is not on its way, until it is shown.
        QCOMPARE(status("hidden"), int(CachedPicture::Status::Null));
        scene.item(QStringLiteral("hidden"))->setVisible(true);
        QTRY_COMPARE(status("hidden"), int(CachedPicture::Status::Ready));
        QVERIFY(scene.item(QStringLiteral("bad"))->isAncestorOf(scene.item(QStringLiteral("errorIcon"))));
        // The CachedPicture is taken as the second visual child of the CachedImage item.
        auto *picture = qobject_cast<CachedPicture *>(scene.item(QStringLiteral("good"))->childItems().at(1));
        QVERIFY(picture);
        // The decode size is 1.5 times the 100×140 given by imageWidth and imageHeight: 150×210.
        QCOMPARE(picture->decodeSize(), QSize(150, 210));
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }

    // The "more" tile lays out its words without a binding loop, in every shape and size and
    // while it is resized, as rows of any column count give it.
    void moreTileWithoutBindingLoop_data()
    {
        QTest::addColumn<QString>("shape");
        // Each of the four shapes is checked separately, with the warnings cleared again at the
        // start of each row.
        for (const char *shape : {"plain", "circle", "curved", "picture"})
            QTest::newRow(shape) << QString::fromLatin1(shape);
    }
    void moreTileWithoutBindingLoop()
    {
        QFETCH(QString, shape);
        focusscene::warnings().clear();
        Scene scene("Item { width: 800; height: 600\n MoreTile { objectName: \"more\"; shape: \"" + shape.toUtf8()
                    + "\"; width: 150; height: 260 } }");
        QVERIFY(scene.ready);
        QQuickItem *more = scene.item(QStringLiteral("more"));
        QVERIFY(more);
        // The sizes go smaller, larger, square and back. After each resize, events are processed
        // so the tile lays out at that size, and any binding-loop warning is then collected.
        for (const QSizeF size : {QSizeF(90, 120), QSizeF(230, 400), QSizeF(60, 60), QSizeF(150, 260)}) {
            more->setSize(size);
            QTRY_VERIFY(scene.window.isExposed());
            QCoreApplication::processEvents();
        }
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }

    void emptyRowTakesNoSpace()
    {
        Scene scene(R"(
Column {
    width: 800; height: 600
    Klist { objectName: "row"; width: 800; kind: "movie"; title: "zuixindianying"; items: [] }
})");
        QVERIFY(scene.ready);
        QQuickItem *row = scene.item(QStringLiteral("row"));
        QVERIFY(row);
        // An empty row is hidden and reports zero implicit height, so a Column does not leave a
        // gap for it. Its heading is either not made or not visible.
        QVERIFY(!row->isVisible());
        QCOMPARE(row->implicitHeight(), 0.0);
        QVERIFY(!scene.item(QStringLiteral("heading")) || !scene.item(QStringLiteral("heading"))->isVisible());
    }

    // In a scroll view, cells far below the visible part are not made until it comes near.
    void cellsAreMadeNearTheViewport()
    {
        QVariantList list;
        // 60 entries in 5 columns make 12 grid rows, far taller than the 300-pixel Flickable.
        for (int i = 0; i < 60; ++i)
            list << QVariantMap{{"id", i}, {"img", ""}, {"title", QString::number(i)}};
        Scene scene(R"(
Flickable {
    id: flick
    width: 800; height: 300
    contentHeight: row.height
    Klist { id: row; width: 800; kind: "movie"; columns: 5; items: sampleItems; scrollView: flick }
})", QSize(800, 300), {{QStringLiteral("sampleItems"), list}});
        QVERIFY(scene.ready);
        // A cell counts as made when its item property holds an item; the cells exist even when
        // their items do not.
        auto made = [&] {
            int n = 0;
            for (int i = 0; i < 60; ++i) {
                auto *cell = scene.item(QStringLiteral("cell%1").arg(i));
                if (cell && cell->property("item").value<QQuickItem *>())
                    ++n;
            }
            return n;
        };
        const int atTop = made();
        // At the top, some cells but not all 60 are made, and the last one is not.
        QVERIFY(atTop > 0 && atTop < 60);
        QVERIFY(scene.item("cell59")->property("item").value<QQuickItem *>() == nullptr);
        auto *flick = qobject_cast<QQuickItem *>(scene.root.get());
        // Scrolling to the bottom (contentHeight - 300) must make the last cell and release the
        // items of cells near the top, such as cell 1.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - 300);
        QTRY_VERIFY(scene.item("cell59")->property("item").value<QQuickItem *>() != nullptr);
        QVERIFY(scene.item("cell1")->property("item").value<QQuickItem *>() == nullptr);
    }
};

QTEST_MAIN(TestKlist)
#include "tst_klist.moc"
