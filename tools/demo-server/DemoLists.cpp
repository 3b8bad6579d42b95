/*
 * Builds the JSON replies for the sample catalogue's lists from the static tables in CatalogueData
 * (titles, stars, compilations) and from user state that the caller owns and lends read-only. Each
 * public function reads the form fields, then picks title ids, either from the caller's favourites
 * or views map or by filtering the title table with titleIds. It pages them with pageOf, turns
 * each title into a card with movie (or userRecords for user lists) and wraps the result with
 * envelope. Nothing is kept between calls, and every picture URL is built from the origin passed
 * in.
 */
#include "DemoLists.h"

#include "CatalogueData.h"
#include "DemoReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace apiserver::lists {

namespace {

using data::Kind;

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

using demo::formFields;

// Every list answer is a success.
ScriptedReply envelope(const QJsonValue &payload) {
    return demo::envelope(200, QStringLiteral("ok"), payload);
}

// Missing, empty or non-numeric fields (after trimming) all give 0, so callers read 0 as "not
// sent": uid 0 is a guest and page 0 falls back to the first page.
qint64 number(const QHash<QString, QString> &fields, const QString &key) {
    bool ok = false;
    const qint64 value = fields.value(key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// Page n (1 for anything that is not a page number) of list.
template <typename T>
QList<T> pageOf(const QList<T> &list, const QHash<QString, QString> &fields, int pageSize) {
    // Page numbers below 1 become 1. With pageSize 15, page 3 gives from 30: a 35-entry list
    // yields entries 30 to 34, and a 20-entry list yields an empty page rather than an error.
    const qint64 page = std::max<qint64>(1, number(fields, QStringLiteral("page")));
    const qint64 from = (page - 1) * pageSize;
    return from >= list.size() ? QList<T>() : list.mid(from, pageSize);
}

// The poster is served at origin + "/posters/<id>.png" and the price goes under "pul". Short
// dramas carry their episode count as a string "total", other non-film kinds as a number
// "qisim_count", and films carry neither.
QJsonObject movie(const data::Title &t, const QString &origin) {
    QJsonObject item{{QStringLiteral("id"), t.id},
                     {QStringLiteral("img"), origin + QStringLiteral("/posters/%1.png").arg(t.id)},
                     {QStringLiteral("title"), text(t.title)},
                     {QStringLiteral("title_zh"), text(t.titleZh)},
                     {QStringLiteral("pul"), t.price}};
    if (t.kind == Kind::ShortDrama)
        item.insert(QStringLiteral("total"), QString::number(t.episodes));
    else if (t.kind != Kind::Film)
        item.insert(QStringLiteral("qisim_count"), t.episodes);
    return item;
}

// A favourite or history record: its own "id" (the record's) and the title's as "vid", so that a
// client opening the wrong one lands on another title.
QJsonArray userRecords(const QList<int> &titleIds, const QString &origin, qint64 recordBase) {
    QJsonArray list;
    for (const int id : titleIds) {
        const data::Title *t = data::findTitle(id);
        if (!t)
            continue;
        QJsonObject item = movie(*t, origin);
        item.insert(QStringLiteral("id"), recordBase + id);
        item.insert(QStringLiteral("vid"), t->id);
        list.append(item);
    }
    return list;
}

// Every title whose id passes keep, in the table's order.
template <typename Keep>
QList<int> titleIds(Keep keep) {
    QList<int> ids;
    for (const data::Title &t : data::titles())
        if (keep(t))
            ids << t.id;
    return ids;
}

}  // namespace

// With stars the pictures come from "/stars/<id>.png" and the list from data::stars(); otherwise
// they come from "/covers/<id>.png" and data::compilations(). The array is nested under "data"
// inside the envelope's payload.
ScriptedReply collections(bool stars, const QString &origin) {
    QJsonArray list;
    for (const data::Collection &c : stars ? data::stars() : data::compilations()) {
        const QString picture = origin + QStringLiteral("/%1/%2.png").arg(stars ? QStringLiteral("stars") : QStringLiteral("covers")).arg(c.id);
        list.append(QJsonObject{{QStringLiteral("id"), c.id},
                                {QStringLiteral("image"), picture},
                                {QStringLiteral("title"), text(c.title)},
                                {QStringLiteral("title_zh"), text(c.titleZh)}});
    }
    return envelope(QJsonObject{{QStringLiteral("data"), list}});
}

ScriptedReply userLikes(const ReceivedRequest &request, const QString &origin,
                        const QHash<qint64, QSet<int>> &favourites) {
    const auto fields = formFields(request);
    const qint64 uid = number(fields, QStringLiteral("uid"));
    QList<int> ids;
    // The QSet has no order, so the ids are sorted ascending before paging; a signed-in user
    // without favourites gets an empty list.
    if (uid > 0) {
        const QSet<int> set = favourites.value(uid);
        ids = QList<int>(set.cbegin(), set.cend());
        std::sort(ids.begin(), ids.end());
    } else {
        // A guest (uid absent or not positive) gets every odd-id title that is not a programme.
        ids = titleIds([](const data::Title &t) { return t.id % 2 == 1 && t.kind != Kind::Programme; });
    }
    return envelope(userRecords(pageOf(ids, fields, kUserListPage), origin, 500000));
}

ScriptedReply userViews(const ReceivedRequest &request, const QString &origin,
                        const QHash<qint64, QList<int>> &views) {
    const auto fields = formFields(request);
    const qint64 uid = number(fields, QStringLiteral("uid"));
    QList<int> ids;
    if (uid > 0) {
        const QList<int> watched = views.value(uid);
        // The stored list has the newest view last, so it is read backwards to put the newest
        // first.
        for (auto it = watched.crbegin(); it != watched.crend(); ++it)
            ids << *it;
        // Filler history follows: every title whose id is not a multiple of 3 and that is not
        // already listed, so even a user with no views gets pages. A guest skips this whole block
        // and gets an empty array.
        for (const int id : titleIds([](const data::Title &t) { return t.id % 3 != 0; }))
            if (!ids.contains(id))
                ids << id;
    }
    return envelope(userRecords(pageOf(ids, fields, kUserListPage), origin, 700000));
}

std::optional<ScriptedReply> home(const ReceivedRequest &request, const QString &origin) {
    const auto fields = formFields(request);
    // Without "topactiv" the reply is one page of the short dramas, kShortDramaPage per page,
    // under "kiska".
    if (!fields.contains(QStringLiteral("topactiv"))) {
        const QList<int> dramas = titleIds([](const data::Title &t) { return t.kind == Kind::ShortDrama; });
        QJsonArray kiska;
        for (const int id : pageOf(dramas, fields, kShortDramaPage))
            kiska.append(movie(*data::findTitle(id), origin));
        return envelope(QJsonObject{{QStringLiteral("kiska"), kiska}});
    }
    // Any other channel, including a non-numeric "topactiv" that parses to 0, yields nothing, so
    // the caller can answer the request some other way.
    if (number(fields, QStringLiteral("topactiv")) != kProgrammeChannel)
        return std::nullopt;

    // The programme channel: every programme in the carousel, and themed sections that share
    // titles (the all-titles chip keeps each occurrence).
    const bool firstPage = number(fields, QStringLiteral("page")) <= 1;
    QJsonArray cards;
    if (firstPage)
        for (const int id : titleIds([](const data::Title &t) { return t.kind == Kind::Programme; }))
            cards.append(movie(*data::findTitle(id), origin));
    struct Section {
        int id;
        const char *title;
        const char *titleZh;
        QList<int> titles;
    };
    // Each section keeps its own order rather than the table's, and titles repeat across sections:
    // 1601 appears in 71, 74 and 75.
    const Section sections[] = {
        {71, "ناخشا-ئۇسسۇل", "歌舞晚会", {1601, 1603, 1605}},
        {72, "كۈلكە سەھنىسى", "喜剧小品", {1604, 1602}},
        {73, "مۇسابىقىلەر", "竞赛节目", {1602, 1605, 1606}},
        {74, "ئائىلە پىروگراممىلىرى", "家庭节目", {1606, 1601}},
        {75, "بايرام كېچىلىكلىرى", "节日晚会", {1601, 1603}},
    };
    QJsonArray list;
    if (firstPage) {
        for (const Section &s : sections) {
            QJsonArray titles;
            for (const int id : s.titles)
                titles.append(movie(*data::findTitle(id), origin));
            list.append(QJsonObject{{QStringLiteral("id"), s.id},
                                    {QStringLiteral("title"), text(s.title)},
                                    {QStringLiteral("title_zh"), text(s.titleZh)},
                                    {QStringLiteral("list"), titles}});
        }
    }
    return envelope(QJsonObject{{QStringLiteral("tawsiya"), cards}, {QStringLiteral("list"), list}});
}

}  // namespace apiserver::lists
