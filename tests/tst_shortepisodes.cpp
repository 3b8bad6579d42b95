// The short-drama players' shown episode list and time text: the growth steps of a real title
// walked with next and grid choices, expanding, clamping an opening index, and minutes:seconds.
#include "playback/rules/ShortEpisodes.h"

#include <QTest>

using namespace playback;

namespace {

// Episode i gets id 100 + i, so index 4 has id 104 as expandAndApply checks. Only the first
// episode is free (coin 0).
QVariantList episodes(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << QVariantMap{{QStringLiteral("id"), 100 + i}, {QStringLiteral("coin"), i == 0 ? 0 : 1}};
    return list;
}

// Lets a braced list be streamed into a QTest row as QList<int>.
QList<int> ints(std::initializer_list<int> v) { return QList<int>(v); }

}  // namespace

class TestShortEpisodes : public QObject {
    Q_OBJECT

private slots:
    // A walk of current indices (each a next or a grid choice) and the shown count after each.
    void growth_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<QList<int>>("shown");
        // By these rows the first shown count is min(5, total). A step adds five, capped at total,
        // when the chosen index is one of the last two shown; with 6 episodes, index 3 grows to 6
        // but index 2 stays at 5.
        QTest::newRow("empty") << 0 << 0 << ints({0}) << ints({0});
        QTest::newRow("one") << 1 << 1 << ints({0}) << ints({1});
        QTest::newRow("five never grows") << 5 << 5 << ints({1, 2, 3, 4}) << ints({5, 5, 5, 5});
        QTest::newRow("six, choose the fourth") << 6 << 5 << ints({3}) << ints({6});
        QTest::newRow("six, index 2 keeps five") << 6 << 5 << ints({2}) << ints({5});
        QTest::newRow("twelve by next") << 12 << 5 << ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
                                        << ints({5, 5, 10, 10, 10, 10, 10, 12, 12, 12, 12});
        QTest::newRow("twelve: 3 then 8") << 12 << 5 << ints({3, 8}) << ints({10, 12});
        // Index 9 of 30 from five shown reaches only 10. One growFor call adds at most five, even
        // though index 9 is then still among the last two shown.
        QTest::newRow("one call adds five at most") << 30 << 5 << ints({9}) << ints({10});
        QTest::newRow("twenty by next") << 20 << 5 << ints({3, 8, 13, 18}) << ints({10, 15, 20, 20});
    }
    void growth()
    {
        QFETCH(int, total);
        QFETCH(int, start);
        QFETCH(QList<int>, indices);
        QFETCH(QList<int>, shown);
        ShortEpisodeWindow window;
        window.reset(episodes(total));
        QCOMPARE(window.shownCount(), start);
        for (int k = 0; k < indices.size(); ++k) {
            window.growFor(indices[k]);
            QCOMPARE(window.shownCount(), shown[k]);
            QCOMPARE(window.shown().size(), shown[k]);
            // The pure step agrees with the window.
            QCOMPARE(ShortEpisodes::grownCount(k == 0 ? start : shown[k - 1], total, indices[k]), shown[k]);
        }
    }

    // Walking next from the first episode always finds a shown successor until the last one.
    void nextAlwaysHasASuccessor()
    {
        // Totals 1 to 23 cover counts below, at and between multiples of five.
        for (int total = 1; total <= 23; ++total) {
            ShortEpisodeWindow window;
            window.reset(episodes(total));
            for (int i = 0; i + 1 < total; ++i) {
                // Index i must not be the last shown one, so the successor i + 1 is already listed
                // before growFor(i + 1) runs.
                QVERIFY2(i < window.shownCount() - 1, qPrintable(QStringLiteral("%1 of %2").arg(i).arg(total)));
                window.growFor(i + 1);
            }
            QCOMPARE(window.shownCount(), total);
        }
    }

    // Expanding shows everything; the record keeps its other keys and the received list.
    void expandAndApply()
    {
        ShortEpisodeWindow window;
        window.reset(episodes(12));
        const QVariantMap record{{QStringLiteral("id"), 7}, {QStringLiteral("title"), QStringLiteral("t")},
                                 {QStringLiteral("qisim"), episodes(12)}};
        // apply returns a copy with qisim cut to the shown five and the other keys kept. The
        // record itself still holds all twelve, as checked further down.
        QVariantMap shown = window.apply(record);
        QCOMPARE(shown.value(QStringLiteral("qisim")).toList().size(), 5);
        QCOMPARE(shown.value(QStringLiteral("qisim")).toList().at(4).toMap().value(QStringLiteral("id")).toInt(), 104);
        QCOMPARE(shown.value(QStringLiteral("title")).toString(), QStringLiteral("t"));
        QCOMPARE(record.value(QStringLiteral("qisim")).toList().size(), 12);
        // showAll reports true only when it added episodes; the second call finds all shown and
        // returns false, as growFor(11) does afterwards.
        QVERIFY(window.showAll());
        QVERIFY(!window.showAll());
        QCOMPARE(window.apply(record).value(QStringLiteral("qisim")).toList().size(), 12);
        QVERIFY(!window.growFor(11));
        // A new title starts over at five.
        window.reset(episodes(8));
        QCOMPARE(window.shownCount(), 5);
    }

    // An opening index is clamped into the title and the shown list grows to hold it and the
    // episode after it.
    void containIndex_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<int>("shown");
        // containIndex clamps the index into 0..total-1, then grows until the episode after it is
        // shown. Index 3 needs 5 shown and keeps them; index 4 needs 6 and grows to 10; 27 of 40
        // needs 28 and grows to 30.
        QTest::newRow("inside") << 12 << 2 << 2 << 5;
        QTest::newRow("fourth of five keeps five") << 12 << 3 << 3 << 5;
        QTest::newRow("last shown grows") << 12 << 4 << 4 << 10;
        QTest::newRow("beyond the five") << 12 << 7 << 7 << 10;
        QTest::newRow("near the end") << 12 << 9 << 9 << 12;
        QTest::newRow("past the title") << 12 << 40 << 11 << 12;
        QTest::newRow("negative") << 12 << -3 << 0 << 5;
        QTest::newRow("empty title") << 0 << 5 << 0 << 0;
        QTest::newRow("three episodes") << 3 << 9 << 2 << 3;
        QTest::newRow("far into a long title") << 40 << 27 << 27 << 30;
    }
    void containIndex()
    {
        QFETCH(int, total);
        QFETCH(int, index);
        QFETCH(int, clamped);
        QFETCH(int, shown);
        ShortEpisodeWindow window;
        window.reset(episodes(total));
        QCOMPARE(window.containIndex(index), clamped);
        QCOMPARE(window.shownCount(), shown);
        // Whenever the title has episodes, the returned index is always among the shown ones.
        QVERIFY(clamped < window.shownCount() || total == 0);
    }

    void formatTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The time truncates to whole seconds and never wraps into hours. For example, 3 725 000
        // ms is 3725 s, which shows as 62:05, and 6 000 000 ms shows as 100:00. A negative time
        // shows as 00:00.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("fraction dropped") << qint64(59'999) << QStringLiteral("00:59");
        QTest::newRow("a minute") << qint64(60'000) << QStringLiteral("01:00");
        QTest::newRow("over an hour") << qint64(3'725'000) << QStringLiteral("62:05");
        QTest::newRow("hundred minutes") << qint64(6'000'000) << QStringLiteral("100:00");
        QTest::newRow("negative") << qint64(-5'000) << QStringLiteral("00:00");
    }
    void formatTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ShortEpisodes::formatTime(ms), text);
    }
};

QTEST_GUILESS_MAIN(TestShortEpisodes)
#include "tst_shortepisodes.moc"
